/*
 * Converts DOS date-times to seconds since the epoch and stamps them on open files, and turns
 * drive letters or device paths into partition records, of which only the length is filled in,
 * from the block device's size.
 */
#include "engine/general.h"

#include <cerrno>
#include <ctime>

namespace vantor {

std::string ShortPathIfExists(const std::string& path) {
    return platform::KindOf(path) == platform::EntryKind::Missing ? std::string() : path;
}

// The date's bits 0-4 are the day, 5-8 the month and 9-15 the years since 1980; the time holds
// halved seconds, minutes and hours. For kScrubDosDateTime 0x00210000 the date is 0x0021: day 1,
// month 1, year 80, which is 1 January 1980 at 00:00:00.
std::uint32_t DosDateTimeSeconds(std::uint32_t dosDateTime, std::int64_t& seconds) {
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFFu;
    std::tm local{};
    local.tm_mday = static_cast<int>(date & 0x1Fu);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0Fu) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_sec = static_cast<int>(time & 0x1Fu) * 2;
    local.tm_min = static_cast<int>((time >> 5) & 0x3Fu);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_isdst = -1;
    // A DOS date-time with a field out of range names no moment; mktime would quietly move it to
    // a neighbouring day instead of refusing it.
    if (local.tm_mday < 1 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return EINVAL;
    const int day = local.tm_mday;
    // mktime also returns -1 for one second before the epoch, so only a set errno marks a failure.
    errno = 0;
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1) && errno != 0) return static_cast<std::uint32_t>(errno);
    if (local.tm_mday != day) return EINVAL;  // 30 February and the like
    seconds = static_cast<std::int64_t>(moment);
    return 0;
}

std::uint32_t SetAllFileTimes(platform::File& file, std::uint32_t dosDateTime) {
    std::int64_t seconds = 0;
    if (const std::uint32_t error = DosDateTimeSeconds(dosDateTime, seconds); error != 0) return error;
    return static_cast<std::uint32_t>(file.SetTimes(seconds).error);
}

std::string DriveDevicePath(char letter) {
    // Only a-z are upper-cased; any other character goes through as it is.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return std::string("\\\\.\\") + letter + ":";
}

bool PartitionInfoOfDrive(char letter, TPartitionInformation& info) {
    return PartitionInfoOfDevice(DriveDevicePath(letter), info);
}

bool PartitionInfoOfDevice(const std::string& path, TPartitionInformation& info) {
    std::uint64_t size = 0;
    if (!platform::BlockDeviceSize(path, size).ok()) return false;
    // Reset first so that no earlier values stay in the record.
    info = TPartitionInformation{};
    info.PartitionLength = static_cast<std::int64_t>(size);
    return true;
}

}  // namespace vantor
