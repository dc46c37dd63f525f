/*
 * Tests the engine's general helpers: SetAllFileTimes, ShortPathIfExists, DriveDevicePath and the
 * partition queries. LocalZone pins the process time zone for one test and puts the old one back
 * when it goes out of scope. DosDateTime packs the DOS fields that SetAllFileTimes is given.
 * UtcSeconds gives a reference that does not depend on the zone, so the expected moment is that
 * reference minus kZoneOffset.
 */
#include "engine/general.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::TempDir;

// Three hours east of Greenwich, no daylight saving: local times differ visibly from UTC.
class LocalZone {
public:
    LocalZone() {
        // The value is copied into old_ before setenv runs, because setenv may reuse the storage
        // that the returned pointer refers to.
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", "XYZ-3", 1);
        // tzset makes the C library read TZ again; without it, local-time conversions may keep
        // using the previous zone.
        tzset();
    }
    ~LocalZone() {
        // A TZ that was absent before is unset rather than set to an empty string, so later tests
        // see the process's original zone.
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// The zone is three hours ahead of UTC, so a local reading is 10800 seconds later than the same
// reading in UTC.
constexpr std::int64_t kZoneOffset = 3 * 3600;

// The date goes in the high 16 bits: years since 1980 from bit 9, the month from bit 5 and the day
// in bits 0 to 4. Example: 1980-01-01 gives (0<<9)|(1<<5)|1 = 33, so midnight packs to 33<<16.
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    // The time field stores seconds halved, so an odd second is lost; every valid case here uses
    // an even second.
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, which makes this the zone-free reference.
    return static_cast<std::int64_t>(timegm(&fields));
}

TEST(SetAllFileTimes, DecodesTheDosFieldsAsLocalTime) {
    LocalZone zone;
    TempDir dir;
    const std::string path = dir / "f";
    testing::WriteFilled(path, 10, 1);
    struct Case {
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0},        // the scrub date
        {2024, 2, 29, 13, 45, 30},    // every field in use, a leap day
        {2107, 12, 31, 23, 59, 58},   // the largest DOS date-time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        platform::File file;
        ASSERT_TRUE(platform::OpenExclusive(path, file).ok());
        EXPECT_EQ(SetAllFileTimes(file, DosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second)), 0u);
        file.Close();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Example: local 2024-02-29 13:45:30 in this zone is 10:45:30 UTC, so the expected value
        // is the UTC reading minus 10800.
        const std::int64_t expected = UtcSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second) - kZoneOffset;
        EXPECT_EQ(st.st_mtime, expected);
        EXPECT_EQ(st.st_atime, expected);
    }
    EXPECT_EQ(kScrubDosDateTime, DosDateTime(1980, 1, 1, 0, 0, 0));
}

TEST(SetAllFileTimes, RefusesDateTimesThatNameNoMomentAndLeavesTheFileAlone) {
    TempDir dir;
    const std::string path = dir / "f";
    testing::WriteFilled(path, 10, 1);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::uint32_t invalid[] = {
        DosDateTime(2000, 0, 1, 0, 0, 0),    // month 0
        DosDateTime(2000, 13, 1, 0, 0, 0),   // month 13
        DosDateTime(2000, 1, 0, 0, 0, 0),    // day 0
        DosDateTime(2001, 2, 29, 0, 0, 0),   // no leap day that year
        DosDateTime(2000, 1, 1, 24, 0, 0),   // hour 24
        DosDateTime(2000, 1, 1, 0, 60, 0),   // minute 60
        DosDateTime(2000, 1, 1, 0, 0, 60),   // seconds field 30
    };
    platform::File file;
    ASSERT_TRUE(platform::OpenExclusive(path, file).ok());
    // Each value must be refused with EINVAL, and the unchanged mtime below shows that no time was
    // written before the check failed.
    for (std::uint32_t value : invalid) EXPECT_EQ(SetAllFileTimes(file, value), static_cast<std::uint32_t>(EINVAL)) << std::hex << value;
    file.Close();
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);

    platform::File closed;
    // A File that was never opened must give a nonzero error rather than 0.
    EXPECT_NE(SetAllFileTimes(closed, kScrubDosDateTime), 0u);
}

TEST(ShortPathIfExists, IsThePathForAnyExistingEntryAndEmptyOtherwise) {
    TempDir dir;
    testing::WriteFilled(dir / "file", 1, 0);
    testing::MakeDirs(dir / "folder");
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    // A dangling symlink counts as existing, so the entry itself is checked, not what the link
    // points at.
    for (const char* name : {"file", "folder", "dangling"}) EXPECT_EQ(ShortPathIfExists(dir / name), dir / name);
    EXPECT_EQ(ShortPathIfExists(dir / "missing"), "");
    EXPECT_EQ(ShortPathIfExists(""), "");
}

TEST(DriveDevicePath, UpperCasesLettersOnly) {
    EXPECT_EQ(DriveDevicePath('c'), "\\\\.\\C:");
    EXPECT_EQ(DriveDevicePath('Z'), "\\\\.\\Z:");
    // Only letters are upper-cased; '1' passes through unchanged into the \\.\X: form.
    EXPECT_EQ(DriveDevicePath('1'), "\\\\.\\1:");
}

TEST(PartitionInfo, OnlyABlockDeviceFillsTheRecord) {
    TempDir dir;
    testing::WriteFilled(dir / "file", 4096, 0);
    TPartitionInformation info;
    // The value 7 is a sentinel: each call that fails must leave the record as it was.
    info.PartitionNumber = 7;
    // The Windows device path names nothing here, and a regular file has no partition.
    EXPECT_FALSE(PartitionInfoOfDrive('c', info));
    EXPECT_FALSE(PartitionInfoOfDevice(dir / "file", info));
    EXPECT_FALSE(PartitionInfoOfDevice(dir / "missing", info));
    EXPECT_EQ(info.PartitionNumber, 7u);

    testing::LoopImage image(8);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    ASSERT_TRUE(PartitionInfoOfDevice(image.Device(), info));
    // The 8 MiB image is 8388608 bytes, seen whole from offset 0 with partition number 0.
    EXPECT_EQ(info.PartitionLength, 8 << 20);
    EXPECT_EQ(info.StartingOffset, 0);
    EXPECT_EQ(info.PartitionNumber, 0u);
}

}  // namespace
}  // namespace vantor
