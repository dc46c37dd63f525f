// A file's data is overwritten where the file system keeps it, and its holes are left alone:
// writing a hole allocates it, so a virtual machine's sparse disk of 2 GiB on a nearly full file
// system could not be erased at all, and a kept file lost its holes. Preallocated (unwritten)
// extents are written: ext4's FALLOC_FL_ZERO_RANGE turns written blocks unwritten in place, and
// they keep what the file held.

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::LoopImage;
using testing::LoopImageOptions;
using testing::PathExists;

constexpr std::uint64_t K = 4096;
constexpr std::uint64_t MiB = 1 << 20;

struct Stretch {
    std::uint64_t start;
    std::uint64_t length;
    bool operator==(const Stretch&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stretch& s) { return out << "[" << s.start << ", +" << s.length << ")"; }

// The file's data as lseek finds it, read by the test itself.
std::vector<Stretch> DataMap(const std::string& path) {
    std::vector<Stretch> map;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return map;
    for (off_t at = 0;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        map.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
        at = hole;
    }
    close(fd);
    return map;
}

bool Covers(const std::vector<Stretch>& stretches, std::uint64_t at) {
    for (const Stretch& stretch : stretches)
        if (at >= stretch.start && at < stretch.start + stretch.length) return true;
    return false;
}

std::uint64_t Allocated(const std::string& path) { return static_cast<std::uint64_t>(testing::StatOf(path).st_blocks) * 512; }

struct FileSystemCase {
    const char* label;
    LoopImageOptions options;
    std::uint64_t megabytes;
    // An overwrite lands on the old blocks (so the raw image tells whether the data is gone), and
    // a zeroed range stays where it was, unwritten.
    bool inPlace;
    bool zeroRangeInPlace;
};

void PrintTo(const FileSystemCase& row, std::ostream* out) { *out << row.label; }

class SparseRawImage : public ::testing::TestWithParam<FileSystemCase> {};

INSTANTIATE_TEST_SUITE_P(FileSystems, SparseRawImage,
                         ::testing::Values(FileSystemCase{"ext4", {"ext4", "-b 4096", ""}, 128, true, true},
                                           FileSystemCase{"xfs", {"xfs", "", ""}, 320, true, false},
                                           // Copy-on-write: the old blocks are out of reach anyway.
                                           FileSystemCase{"btrfs", {"btrfs", "", ""}, 128, false, false}),
                         [](const ::testing::TestParamInfo<FileSystemCase>& row) { return std::string(row.param.label); });

// A 2 GiB disk image with 8 KiB of secret at each end, on a file system with about 1 MiB free:
// erased and kept alike, with no byte of the secret left and the holes never written.
TEST_P(SparseRawImage, TwoGiBWithSecretsAtBothEndsOnANearlyFullDisk) {
    LoopImage image(GetParam().megabytes, GetParam().options);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    constexpr std::uint64_t kSize = 2048 * MiB;
    constexpr std::uint64_t kSecret = 8192;
    struct Disk {
        const char* name;
        bool keep;
        std::string marker;
    };
    const std::vector<Disk> disks = {{"erased.img", false, "<vm-disk-secret-erased>"},
                                     {"kept.img", true, "<vm-disk-secret-kept>"}};
    for (const Disk& disk : disks) {
        const std::string path = image.MountPoint() + "/" + disk.name;
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const Bytes secret = testing::Repeated(disk.marker, kSecret);
        ASSERT_EQ(ftruncate(fd, kSize), 0);
        ASSERT_EQ(pwrite(fd, secret.data(), kSecret, 0), static_cast<ssize_t>(kSecret));
        ASSERT_EQ(pwrite(fd, secret.data(), kSecret, kSize - kSecret), static_cast<ssize_t>(kSecret));
        close(fd);
    }
    const std::string filler = image.MountPoint() + "/filler";
    testing::Shell("sync -f '" + image.MountPoint() + "'; dd if=/dev/zero of='" + filler +
                   "' bs=1M status=none 2>/dev/null; truncate -s -1M '" + filler + "'; sync -f '" +
                   image.MountPoint() + "'");
    platform::FreeSpace space;
    ASSERT_TRUE(platform::FreeSpaceOf(image.MountPoint(), space).ok());
    ASSERT_LT(space.availableBytes, 8 * MiB) << "the file system is not nearly full";
    for (const Disk& disk : disks) ASSERT_TRUE(image.ImageContains(AsBytes(disk.marker))) << "never reached the image";

    TShredder shredder;
    testing::ReportLog reports(shredder);
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.name);
        const std::string path = image.MountPoint() + "/" + disk.name;
        EXPECT_EQ(shredder.ShredItem(path, false, true, disk.keep), soDone) << reports.Listing();
        const TShredReport report = reports.One(path);
        EXPECT_EQ(report.Size, kSize);
        EXPECT_EQ(report.DataBytes, 2 * kSecret);
        EXPECT_EQ(report.BytesOverwritten, 2 * kSecret * static_cast<std::uint64_t>(shredder.PassTotal()));
        EXPECT_EQ(PathExists(path), disk.keep);
        if (!disk.keep) continue;
        EXPECT_EQ(testing::StatOf(path).st_size, static_cast<off_t>(kSize));
        EXPECT_EQ(DataMap(path), (std::vector<Stretch>{{0, kSecret}, {kSize - kSecret, kSecret}}));
        EXPECT_LE(Allocated(path), 64 * 1024u) << "holes were written";
    }
    image.Unmount();
    if (!GetParam().inPlace) return;
    for (const Disk& disk : disks) EXPECT_FALSE(image.ImageContains(AsBytes(disk.marker))) << disk.name;
}

// What a file holds, piece by piece, and what one pass must write over it.
enum class Piece {
    Data,             // written with a marker
    Preallocated,     // fallocate inside the file's length: unwritten, reads as zeros
    Zeroed,           // written with a marker, then FALLOC_FL_ZERO_RANGE
    PreallocatedPast  // fallocate with FALLOC_FL_KEEP_SIZE past the file's end
};

struct Layout {
    const char* name;
    std::uint64_t size;
    std::vector<std::pair<Piece, Stretch>> pieces;
    std::vector<Stretch> written;  // what the pass must write, in whole 4 KiB blocks
    bool segment = false;
    Stretch segmentAsked{0, 0};
};

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"data, hole, data, short tail",
         MiB + 100,
         {{Piece::Data, {0, 2 * K}}, {Piece::Data, {512 * 1024, 2 * K}}, {Piece::Data, {MiB, 100}}},
         {{0, 2 * K}, {512 * 1024, 2 * K}, {MiB, K}}},
        {"a hole first, data on no block boundary",
         3 * MiB,
         {{Piece::Data, {2 * MiB + 5000, 4000}}},
         {{2 * MiB + K, 2 * K}}},
        {"preallocated inside",
         MiB,
         {{Piece::Data, {0, K}}, {Piece::Preallocated, {256 * 1024, 256 * 1024}}},
         {{0, K}, {256 * 1024, 256 * 1024}}},
        {"zeroed range",
         512 * 1024,
         {{Piece::Zeroed, {0, 256 * 1024}}, {Piece::Data, {256 * 1024, 256 * 1024}}},
         {{0, 512 * 1024}}},
        {"preallocated past the end", 64 * 1024, {{Piece::Data, {0, 64 * 1024}}, {Piece::PreallocatedPast, {64 * 1024, MiB}}},
         {{0, 64 * 1024}}},
        {"segment across a hole",
         2 * MiB,
         {{Piece::Data, {0, 4 * K}}, {Piece::Data, {512 * 1024, 4 * K}}, {Piece::Data, {3 * MiB / 2, 4 * K}}},
         {{2 * K, 2 * K}, {512 * 1024, 4 * K}},
         true,
         {2 * K, MiB}},
    };
    return layouts;
}

std::string MarkerOf(std::size_t layout, std::size_t piece) {
    return "<sparse-" + std::to_string(layout) + "-" + std::to_string(piece) + ">";
}

// Lays the pieces out: the length first, so that no write extends the file (XFS would keep
// speculative preallocation past each extending write, inside the file once it grows).
void Make(const std::string& path, std::size_t index, const Layout& layout) {
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(layout.size)), 0);
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const auto& [piece, at] = layout.pieces[i];
        if (piece == Piece::Data || piece == Piece::Zeroed) {
            const Bytes bytes = testing::Repeated(MarkerOf(index, i), at.length);
            ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at.start)), static_cast<ssize_t>(at.length));
            ASSERT_EQ(fsync(fd), 0);
        }
        const int mode = piece == Piece::Zeroed ? FALLOC_FL_ZERO_RANGE
                         : piece == Piece::PreallocatedPast ? FALLOC_FL_KEEP_SIZE
                                                            : 0;
        if (piece != Piece::Data) {
            ASSERT_EQ(fallocate(fd, mode, static_cast<off_t>(at.start), static_cast<off_t>(at.length)), 0) << std::strerror(errno);
        }
    }
    ASSERT_EQ(fsync(fd), 0);
    close(fd);
}

// Each layout kept after one pass of ones, the same pass read back, with the method's data and
// with a custom handler's (read back by hashes of its blocks, counted over the whole pass).
TEST_P(SparseRawImage, APassWritesTheDataAndThePreallocatedAndLeavesTheHoles) {
    LoopImage image(GetParam().megabytes, GetParam().options);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    for (const bool custom : {false, true}) {
        for (std::size_t index = 0; index < Layouts().size(); ++index) {
            const Layout& layout = Layouts()[index];
            SCOPED_TRACE(std::string(layout.name) + (custom ? ", custom data" : ""));
            const std::string path = image.MountPoint() + "/item-" + std::to_string(index) + (custom ? "-custom" : "");
            Make(path, index, layout);
            const std::vector<Stretch> before = DataMap(path);
            TShredder shredder;
            shredder.IntMethod = smOnes;
            shredder.IntVerify = vmAllPasses;
            shredder.IntSegmentOffset = layout.segmentAsked.start;
            shredder.IntSegmentLength = layout.segmentAsked.length;
            if (custom) {
                shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t, bool& ok, TShredBlock& block) {
                    std::fill(block.begin(), block.end(), 0xFF);
                    ok = true;
                };
            }
            testing::ReportLog reports(shredder);

            EXPECT_EQ(shredder.ShredItem(path, layout.segment, true, !layout.segment), soDone) << reports.Listing();

            std::uint64_t expected = 0;
            for (const Stretch& stretch : layout.written) expected += stretch.length;
            const TShredReport report = reports.One(path);
            EXPECT_EQ(report.DataBytes, expected);
            EXPECT_EQ(report.BytesOverwritten, expected);
            EXPECT_TRUE(report.Verified) << report.Reason;
            // Holes stay holes: every block that holds data now held data before, or was written.
            for (const Stretch& data : DataMap(path)) {
                for (std::uint64_t block = data.start; block < data.start + data.length; block += K)
                    EXPECT_TRUE(Covers(before, block) || Covers(layout.written, block)) << "a hole at " << block << " was written";
            }
            const Bytes after = testing::ReadFileBytes(path);
            ASSERT_EQ(after.size(), layout.size);
            std::uint64_t wrong = 0;
            std::uint64_t firstWrong = 0;
            for (std::uint64_t at = 0; at < after.size(); ++at) {
                const bool written = Covers(layout.written, at);
                bool data = false;  // what the file held there: a marker, or zeros
                for (const auto& [piece, stretch] : layout.pieces)
                    data = data || (piece == Piece::Data && at >= stretch.start && at < stretch.start + stretch.length);
                const bool ok = written ? after[at] == 0xFF : data ? after[at] != 0xFF : after[at] == 0;
                if (!ok && wrong++ == 0) firstWrong = at;
            }
            EXPECT_EQ(wrong, 0u) << "first at " << firstWrong;
        }
    }
    image.Unmount();
    if (!GetParam().inPlace) return;
    // No marker the pass was to reach is left: the zeroed range's too where it stayed in place.
    std::vector<std::string> left;
    for (std::size_t index = 0; index < Layouts().size(); ++index) {
        const Layout& layout = Layouts()[index];
        for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
            const auto& [piece, at] = layout.pieces[i];
            bool reached = false;
            for (const Stretch& stretch : layout.written)
                reached = reached || (at.start >= stretch.start && at.start + at.length <= stretch.start + stretch.length);
            if (!reached || (piece == Piece::Zeroed && !GetParam().zeroRangeInPlace)) continue;
            if (image.ImageContains(AsBytes(MarkerOf(index, i)))) left.push_back(MarkerOf(index, i));
        }
    }
    EXPECT_TRUE(left.empty()) << left.size() << " markers left, the first " << left.front();
}

// A byte that did not land in the second stretch of data is found at its own offset, the hole
// before it not counted.
TEST(SparseVerify, AByteThatDidNotLandInALaterStretchIsFoundWhereItIs) {
    testing::TempDir dir;
    const std::string path = dir / "sparse.bin";
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "custom data" : "built-in data");
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const Bytes data(8 * K, 'd');
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(2 * MiB)), 0);
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), MiB), static_cast<ssize_t>(data.size()));
        close(fd);
        if (DataMap(path).size() != 2) GTEST_SKIP() << "the test folder's file system keeps no holes";
        TShredder shredder;
        shredder.IntMethod = smOnes;
        shredder.IntVerify = vmLastPass;
        if (custom) {
            shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t, bool& ok, TShredBlock& block) {
                std::fill(block.begin(), block.end(), 0x5A);
                ok = true;
            };
        }
        shredder.OnStartingVerify = [&](TShredder&, const std::string& item, std::int32_t, std::int32_t) {
            const int out = open(item.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(out, 0);
            ASSERT_EQ(pwrite(out, "X", 1, MiB + 77), 1);
            fsync(out);
            close(out);
        };
        testing::ReportLog reports(shredder);
        EXPECT_EQ(shredder.ShredItem(path, false, true, false), soFailed);
        ASSERT_TRUE(PathExists(path));
        const TShredReport report = reports.One(path);
        EXPECT_EQ(report.Step, ssVerify);
        // Built-in data is made again byte for byte; a custom handler's block is known by its hash.
        EXPECT_EQ(report.FirstBadOffset, custom ? MiB : MiB + 77);
        EXPECT_EQ(report.BadBytes, custom ? 8 * K : 1u);
    }
}

}  // namespace
}  // namespace vantor
