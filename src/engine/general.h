#pragma once
// Small drive, device, path and time functions that the engine and the window share.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vantor {

// The partition record of a raw device. On POSIX only PartitionLength is known; the other
// members are 0.
struct TPartitionInformation {
    std::int64_t StartingOffset = 0;
    std::int64_t PartitionLength = 0;
    std::uint32_t HiddenSectors = 0;
    std::uint32_t PartitionNumber = 0;
    std::uint8_t PartitionType = 0;
    bool BootIndicator = false;
    bool RecognizedPartition = false;
    bool RewritePartition = false;
};

// 00:00:00 on 1 January 1980 as a DOS date-time (date in the high 16 bits), local time.
constexpr std::uint32_t kScrubDosDateTime = 0x00210000u;

// The path itself when it names an existing entry, else the empty string (there are no short
// names on POSIX).
std::string ShortPathIfExists(const std::string& path);

// Sets the last access and last write time of an open file to a DOS date-time taken as local
// time. 0 on success, else the system's error code.
std::uint32_t SetAllFileTimes(platform::File& file, std::uint32_t dosDateTime);
// The moment a DOS date-time names, taken as local time, in seconds since the epoch. 0 on
// success, else the system's error code (EINVAL for a date-time that names no moment).
std::uint32_t DosDateTimeSeconds(std::uint32_t dosDateTime, std::int64_t& seconds);

// "\\.\" followed by the upper-cased letter and ":" (a Windows raw-device path; on POSIX it names
// nothing, so the partition queries below find nothing for it).
std::string DriveDevicePath(char letter);
bool PartitionInfoOfDrive(char letter, TPartitionInformation& info);
// Fills `info` from the block device at `path`; false when it cannot be opened or queried.
bool PartitionInfoOfDevice(const std::string& path, TPartitionInformation& info);

}  // namespace vantor
