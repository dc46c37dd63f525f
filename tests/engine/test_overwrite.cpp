// The overwrite on real files. Blocks are counted through the cancellation check, which runs once
// at the start of every pass and once before every block written.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::ModeOf;
using testing::Bytes;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Shell;
using testing::TempDir;
using testing::WriteFilled;

constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint8_t kOriginal = 0xAA;

// What the overwrite told its progress view; the view itself is gone when the call returns.
struct ViewLog {
    int views = 0;
    bool estimateShown = false;
    bool shown = false;
    std::int64_t rangeLow = -1;
    std::int64_t rangeHigh = -1;
    std::vector<std::string> captions;
    std::vector<std::int64_t> positions;
    bool cancel = false;  // the view's Cancel button
};

class LoggingView : public ProgressView {
public:
    explicit LoggingView(ViewLog& log) : log_(log) {}
    void SetCaption(const std::string& caption) override { log_.captions.push_back(caption); }
    void SetEstimateShown(bool shown) override { log_.estimateShown = shown; }
    void Show() override { log_.shown = true; }
    void SetRangeLow64(std::int64_t value) override { log_.rangeLow = value; }
    void SetRangeHigh64(std::int64_t value) override { log_.rangeHigh = value; }
    std::int64_t RangeHigh64() const override { return log_.rangeHigh; }
    void SetPosition64(std::int64_t value) override { log_.positions.push_back(value); }
    bool CancelRequested() const override { return log_.cancel; }

private:
    ViewLog& log_;
};

std::uint64_t RoundUp(std::uint64_t size, std::uint64_t cluster) { return (size + cluster - 1) / cluster * cluster; }

// Where the bytes of `bytes` differ from kOriginal: [first, last) or an empty range.
std::pair<std::size_t, std::size_t> ChangedRange(const Bytes& bytes) {
    std::size_t first = bytes.size(), last = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != kOriginal) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::make_pair(first, last) : std::make_pair(std::size_t{0}, std::size_t{0});
}

bool AllEqual(const Bytes& bytes, std::size_t begin, std::size_t end, std::uint8_t value) {
    for (std::size_t i = begin; i < end; ++i)
        if (bytes[i] != value) return false;
    return true;
}

class Overwrite : public ::testing::Test {
protected:
    Overwrite() {
        shredder.ProgressFactory = [this] {
            ++view.views;
            return std::make_unique<LoggingView>(view);
        };
        shredder.OnStartingFileOverwritePass = [this](TShredder&, const std::string&, std::int32_t pass,
                                                      std::int32_t) {
            passes.push_back(pass);
            checks.push_back(0);
            pumps.push_back(0);
        };
        shredder.OnCheckForUserCancel = [this](TShredder&, bool& cancelled) {
            ++checks.back();
            cancelled = eventCancel;
        };
        shredder.ProcessMessages = [this] {
            ++pumps.back();
            if (onPump) onPump();
        };
    }

    TShredOutcome Run(const std::string& path, bool overwriteOnly = true, bool segmentOnly = false,
                      ProgressView* outer = nullptr, bool silent = true) {
        return shredder.OverwriteItem(path, segmentOnly, silent, outer, overwriteOnly);
    }

    // Blocks written in each pass: every check but the one at the pass's start.
    std::vector<int> BlocksPerPass() const {
        std::vector<int> blocks;
        for (int n : checks) blocks.push_back(n - 1);
        return blocks;
    }

    TempDir dir;
    const std::string file = dir / "item.bin";
    const std::uint32_t cluster = platform::ClusterSize(dir.Path());
    TShredder shredder;
    ViewLog view;
    std::vector<std::int32_t> passes;
    std::vector<int> checks;  // per pass
    std::vector<int> pumps;   // per pass
    bool eventCancel = false;
    std::function<void()> onPump;
};

// ---- sizes, blocks and rounding ---------------------------------------------------------------

TEST_F(Overwrite, EachPassCoversTheFileToItsLastClusterInBlocksOfTheBufferSize) {
    ASSERT_GT(cluster, 1u) << "the temporary folder's file system reports no block size";
    const std::vector<std::uint64_t> sizes = {0, 1, cluster - 1, cluster, 3 * cluster, 3 * cluster + 1,
                                              5 * kMiB, kMiB + 4096};
    shredder.IntMethod = smOnes;
    shredder.IntPasses = 2;
    for (std::uint64_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        WriteFilled(file, size, kOriginal);
        passes.clear();
        checks.clear();
        pumps.clear();

        ASSERT_EQ(Run(file), soDone);

        // Every pass reaches the end of the last cluster; the kept file is then cut back to its
        // own length, so that keeping a file never appends the slack's random bytes to it.
        const std::uint64_t rounded = RoundUp(size, cluster);
        const Bytes bytes = ReadFileBytes(file);
        EXPECT_EQ(bytes.size(), size);
        EXPECT_TRUE(AllEqual(bytes, 0, bytes.size(), 0xFF));
        EXPECT_EQ(view.rangeHigh, static_cast<std::int64_t>(rounded));
        // An empty file still runs every pass: caption, event, messages, cancellation check.
        EXPECT_EQ(passes, (std::vector<std::int32_t>{1, 2}));
        const int blocks = static_cast<int>((rounded + kMiB - 1) / kMiB);
        EXPECT_EQ(BlocksPerPass(), (std::vector<int>{blocks, blocks}));
        EXPECT_EQ(pumps, checks);
    }
}

TEST_F(Overwrite, ProgressViewNamesMethodPassAndItemAndFollowsEveryBlock) {
    // Two blocks of one cluster each keep 35 passes cheap.
    WriteFilled(file, 2 * cluster, kOriginal);
    shredder.IntFileBufferSize = static_cast<std::int32_t>(cluster);
    shredder.IntMethod = smGutmann;
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "shown");
        view = ViewLog();
        ASSERT_EQ(Run(file, true, false, nullptr, silent), soDone);

        EXPECT_EQ(view.views, 1);
        EXPECT_TRUE(view.estimateShown);
        EXPECT_EQ(view.shown, !silent);
        ASSERT_EQ(view.captions.size(), 35u);
        EXPECT_EQ(view.captions.front(), "Eraser Progress (Gutmann (35 pass) pass 1/35) " + file);
        EXPECT_EQ(view.captions.back(), "Eraser Progress (Gutmann (35 pass) pass 35/35) " + file);
        EXPECT_EQ(view.rangeLow, 0);
        EXPECT_EQ(view.rangeHigh, static_cast<std::int64_t>(2 * cluster));
        // Per pass: 0 at its start, then the bytes written so far before each block.
        const std::vector<std::int64_t> perPass = {0, 0, static_cast<std::int64_t>(cluster)};
        ASSERT_EQ(view.positions.size(), 35 * perPass.size());
        EXPECT_TRUE(std::equal(perPass.begin(), perPass.end(), view.positions.end() - 3));
    }
}

TEST_F(Overwrite, SegmentOnlyWritesTheSegmentOfTheRoundedItem) {
    struct Case {
        const char* name;
        std::uint64_t size, offset, length;
        std::uint64_t writtenBegin, writtenEnd;  // of the rounded item
    };
    const std::uint64_t c = cluster;
    const std::vector<Case> cases = {
        {"defaults on 10 MiB", 10 * kMiB, 0, kMiB, 0, kMiB},
        {"100 bytes, rounded size below the length", 100, 0, kMiB, 0, c},
        {"inside the file", 64 * 1024, 8192, 8192, 8192, 16384},
        {"offset at the rounded size", 100, c, kMiB, 0, 0},
        {"offset far beyond", 100, 1ull << 62, kMiB, 0, 0},
        {"huge length means to the end", 3 * c + 5, c, std::numeric_limits<std::uint64_t>::max(), c, 4 * c},
    };
    shredder.IntMethod = smOnes;
    shredder.IntPasses = 2;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteFilled(file, row.size, kOriginal);
        shredder.IntSegmentOffset = row.offset;
        shredder.IntSegmentLength = row.length;
        view = ViewLog();
        passes.clear();

        EXPECT_EQ(Run(file, true, true), soDone);

        // The segment is written up to the end of the rounded item; the file keeps its length.
        const Bytes bytes = ReadFileBytes(file);
        EXPECT_EQ(bytes.size(), row.size);
        const auto changed = ChangedRange(bytes);
        EXPECT_EQ(changed.first, std::min(row.writtenBegin, row.size));
        EXPECT_EQ(changed.second, std::min(row.writtenEnd, row.size));
        EXPECT_TRUE(AllEqual(bytes, changed.first, changed.second, 0xFF));
        EXPECT_EQ(view.rangeHigh, static_cast<std::int64_t>(row.writtenEnd - row.writtenBegin));
        EXPECT_EQ(passes, (std::vector<std::int32_t>{1, 2})) << "every pass runs, written or not";
    }
}

// No pass would destroy nothing, yet the file would go: refused, the file kept as it was.
TEST_F(Overwrite, NoPassesIsRefusedAndTheFileStays) {
    shredder.IntMethod = smZeros;
    for (const std::int32_t count : {0, -3}) {
        shredder.IntPasses = count;
        WriteFilled(file, 5000, kOriginal);
        for (const bool overwriteOnly : {true, false}) {
            EXPECT_EQ(Run(file, overwriteOnly), soFailed) << count;
            EXPECT_EQ(ReadFileBytes(file), Bytes(5000, kOriginal)) << count;
        }
        EXPECT_TRUE(passes.empty());
    }
}

// ---- custom data and cancellation ---------------------------------------------------------------

// Storage that deduplicates or compresses would keep one copy of a block repeated over the
// item and leave the old cells alone: a pseudorandom pass has no two blocks, and no two 512-byte
// sectors, alike; and two passes differ too.
TEST_F(Overwrite, PseudorandomPassesRepeatNoBlockAndNoSector) {
    shredder.IntMethod = smPseudorandom;
    shredder.IntPasses = 2;
    WriteFilled(file, 4 * kMiB, kOriginal);
    Bytes afterFirst;
    const TNotifyStartingFileOverwritePass recordPasses = shredder.OnStartingFileOverwritePass;
    shredder.OnStartingFileOverwritePass = [&](TShredder& sender, const std::string& item, std::int32_t pass,
                                               std::int32_t total) {
        recordPasses(sender, item, pass, total);
        if (pass == 2) afterFirst = ReadFileBytes(file);
    };
    ASSERT_EQ(Run(file), soDone);
    const Bytes bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 4 * kMiB);
    EXPECT_NE(bytes, afterFirst);
    std::set<std::string> sectors;
    for (std::size_t at = 0; at < bytes.size(); at += 512)
        sectors.insert(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 512)));
    EXPECT_EQ(sectors.size(), bytes.size() / 512);
}

TEST_F(Overwrite, CustomDataIsAskedBeforeEveryWriteAndTitledCustom) {
    WriteFilled(file, 2 * kMiB + 4096, kOriginal);
    shredder.IntMethod = smGutmann;  // still decides the pass count
    std::vector<std::uint32_t> requests;
    shredder.OnOverwriteDataReq = [&](TShredder&, std::int32_t pass, std::uint32_t bytesRequired, bool& ok,
                                      TShredBlock& block) {
        requests.push_back(bytesRequired);
        std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(pass));
        ok = true;
    };
    ASSERT_EQ(Run(file), soDone);

    EXPECT_EQ(requests, std::vector<std::uint32_t>(35 * 3, kMiB));
    EXPECT_EQ(view.captions.front(), "Eraser Progress (Custom pass 1/35) " + file);
    const Bytes bytes = ReadFileBytes(file);
    EXPECT_TRUE(AllEqual(bytes, 0, bytes.size(), 35));
}

// The Cancel button is pressed while the application processes messages, just before the second
// block of pass 2 of 3; each pass writes its own number.
TEST_F(Overwrite, CancelDuringPassTwoStopsBeforeTheNextByte) {
    enum Source { kDialog, kOuterView, kEvent };
    struct Case {
        const char* name;
        Source source;
        bool overwriteOnly;
    };
    const std::vector<Case> cases = {{"dialog", kDialog, true},       {"outer view", kOuterView, true},
                                     {"event", kEvent, true},         {"dialog, then scrubbed", kDialog, false},
                                     {"outer view, then scrubbed", kOuterView, false}};
    shredder.IntMethod = smRCMP;
    int requestsAfterCancel = 0;
    bool cancelled = false;
    shredder.OnOverwriteDataReq = [&](TShredder&, std::int32_t pass, std::uint32_t, bool&, TShredBlock& block) {
        if (cancelled) ++requestsAfterCancel;
        std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(pass));
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteFilled(file, 3 * kMiB, kOriginal);
        UnseenProgressView outer;
        view = ViewLog();
        passes.clear();
        checks.clear();
        pumps.clear();
        eventCancel = cancelled = false;
        requestsAfterCancel = 0;
        onPump = [&] {
            if (passes.size() != 2 || pumps.back() != 3) return;
            cancelled = true;
            if (row.source == kDialog) view.cancel = true;
            if (row.source == kOuterView) outer.CancelFlag = true;
            if (row.source == kEvent) eventCancel = true;
        };

        EXPECT_EQ(Run(file, row.overwriteOnly, false, &outer), soInterrupted);

        EXPECT_EQ(requestsAfterCancel, 0);
        EXPECT_EQ(passes, (std::vector<std::int32_t>{1, 2}));
        // Scrubbed or not, a cancelled item stays under its own name with its length, so it can
        // be erased again; what the passes reached is theirs.
        const Bytes bytes = ReadFileBytes(file);
        ASSERT_EQ(bytes.size(), 3 * kMiB);
        EXPECT_TRUE(AllEqual(bytes, 0, kMiB, 2));
        EXPECT_TRUE(AllEqual(bytes, kMiB, bytes.size(), 1));
        EXPECT_EQ(testing::ListNames(dir.Path()), std::vector<std::string>{"item.bin"});
    }
}

// ---- what cannot be overwritten -----------------------------------------------------------------

// Nothing may loop without progress or read past the block; the item keeps its bytes.
TEST_F(Overwrite, FaultsOfDataOrBufferWriteNothing) {
    struct Case {
        const char* name;
        std::int32_t bufferSize;
        TGenerateOverwriteDataEvent handler;
        TShredOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"buffer size 0", 0, nullptr, soFailed},
        {"negative buffer size", -1, nullptr, soFailed},
        {"handler shortens the block", 1048576,
         [](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock& block) { block.resize(10); }, soFailed},
        {"handler empties the block", 1048576,
         [](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock& block) { block.clear(); }, soFailed},
        {"handler reports failure", 1048576,
         [](TShredder&, std::int32_t, std::uint32_t, bool& ok, TShredBlock&) { ok = false; }, soFailed},
        // Only the user's cancel reads as an interruption; any other exception is a failure.
        {"handler throws", 1048576,
         [](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock&) { throw std::runtime_error("no data"); },
         soFailed},
    };
    shredder.IntPasses = 3;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteFilled(file, 3 * cluster, kOriginal);
        shredder.IntFileBufferSize = row.bufferSize;
        shredder.OnOverwriteDataReq = row.handler;
        passes.clear();

        EXPECT_EQ(Run(file), row.outcome);
        EXPECT_EQ(ReadFileBytes(file), Bytes(3 * cluster, kOriginal));
        EXPECT_LE(passes.size(), 1u) << "a failure ends the passes";
    }
}

TEST_F(Overwrite, LockedFileIsNeitherOverwrittenNorRemoved) {
    WriteFilled(file, 5000, kOriginal);
    const int holder = open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    EXPECT_EQ(Run(file, false), soFailed);
    close(holder);

    EXPECT_EQ(ReadFileBytes(file), Bytes(5000, kOriginal));
}

TEST_F(Overwrite, ReadOnlyFileIsClearedAndOverwritten) {
    shredder.IntMethod = smZeros;
    const std::string second = dir / "second.bin";
    for (const std::string& path : {file, second}) {
        WriteFilled(path, 5000, kOriginal);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    EXPECT_EQ(Run(file, true), soDone);
    EXPECT_EQ(ReadFileBytes(file), Bytes(5000, 0));

    EXPECT_EQ(Run(second, false), soDone);
    EXPECT_FALSE(PathExists(second));
}

// Device nodes and the entries that go as names are in test_entry_points, beside the other entry
// points.
TEST_F(Overwrite, FoldersAndMissingPathsFail) {
    const std::string folder = dir / "folder";
    testing::MakeDirs(folder);
    WriteFilled(folder + "/inside.txt", 100, kOriginal);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(Run(folder, false), soFailed);
    EXPECT_EQ(ReadFileBytes(folder + "/inside.txt"), Bytes(100, kOriginal));
    EXPECT_EQ(ModeOf(folder) & 07777, 0555u) << "a folder given here is not touched at all";

    EXPECT_EQ(Run(dir / "missing", false), soFailed);
    EXPECT_TRUE(passes.empty());
}

TEST_F(Overwrite, FullFileSystemFails) {
    // Copy-on-write: every overwritten block needs a new one, and the file system has none left
    // to give. (Holes are no way to fill a disk: they are never written.)
    testing::LoopImage image(120, "", "btrfs");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string item = image.MountPoint() + "/item.bin";
    WriteFilled(item, 4 << 20, kOriginal);
    Shell("sync -f '" + image.MountPoint() + "'; dd if=/dev/zero of='" + image.MountPoint() +
          "/filler' bs=64k status=none 2>/dev/null; sync -f '" + image.MountPoint() + "'");

    EXPECT_EQ(Run(item, true), soFailed);
    EXPECT_EQ(Run(item, false), soFailed);
    EXPECT_TRUE(PathExists(item)) << "an item whose overwrite failed stays, to be erased again";
}

// ---- block devices ----------------------------------------------------------------------------

TEST_F(Overwrite, BlockDeviceIsOverwrittenWholeAndItsNodeStays) {
    if (!testing::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
    shredder.IntMethod = smOnes;
    // Sizes of whole blocks, and ones that end part-way through a block.
    for (std::uint64_t size : {4 * kMiB, 4 * kMiB + 512, std::uint64_t{3 * 4096 + 1024}}) {
        SCOPED_TRACE("size " + std::to_string(size));
        WriteFilled(dir / "device.img", size, kOriginal);
        testing::LoopDevice loop(dir / "device.img");
        if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();

        EXPECT_EQ(Run(loop.Device(), false), soDone);

        EXPECT_TRUE(S_ISBLK(ModeOf(loop.Device())));
        EXPECT_EQ(view.rangeHigh, static_cast<std::int64_t>(size)) << "a device is not rounded";
        const Bytes bytes = ReadFileBytes(loop.Image());
        ASSERT_EQ(bytes.size(), size);
        EXPECT_TRUE(AllEqual(bytes, 0, size, 0xFF));
    }
}

TEST_F(Overwrite, MountedBlockDeviceIsRefused) {
    testing::LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string inside = image.MountPoint() + "/kept.txt";
    WriteFilled(inside, 5000, kOriginal);

    EXPECT_EQ(Run(image.Device(), false), soFailed);

    EXPECT_TRUE(S_ISBLK(ModeOf(image.Device())));
    EXPECT_EQ(ReadFileBytes(inside), Bytes(5000, kOriginal));
    EXPECT_TRUE(passes.empty());
}

// A device of no bytes (here a loop device over an empty image; a drive without its medium is the
// same to the erase): erasing it erased nothing. The device is attached by this test, since a
// free node found by name may be handed to a test running beside it before it is opened.
TEST_F(Overwrite, DeviceWithoutDataFails) {
    if (!testing::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
    testing::WriteFileBytes(dir / "empty.img", {});
    testing::LoopDevice loop(dir / "empty.img");
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();
    const std::string node = loop.Device();
    std::vector<TShredReport> reports;
    shredder.OnItemReport = [&](TShredder&, const TShredReport& report) { reports.push_back(report); };

    EXPECT_EQ(Run(node, false), soFailed);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Step, ssSize);
    EXPECT_EQ(reports[0].Error, ENOMEDIUM);
    EXPECT_TRUE(S_ISBLK(ModeOf(node)));
}

// ---- the drive and device functions ------------------------------------------------------------

TEST(OverwritePaths, RawDevicePathsAndClusterSizes) {
    const TShredder shredder;
    struct Case {
        std::string path;
        bool raw;
        char letter;
    };
    const std::vector<Case> cases = {{"\\\\.\\C:", true, 'C'},   {"\\\\.\\", true, '\0'},
                                     {"x\\\\.\\d:", true, '\\'},  {"/dev/sda", false, '\0'},
                                     {"C:\\file", false, '\0'},  {"", false, '\0'}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(shredder.IsRawDevicePath(row.path), row.raw);
        EXPECT_EQ(shredder.DeviceDriveLetter(row.path), row.letter);
    }
    TempDir dir;
    EXPECT_EQ(shredder.ClusterSizeOfPath(dir.Path()), platform::ClusterSize(dir.Path()));
    EXPECT_EQ(shredder.ClusterSizeOfPath("relative/file"), 1u);
    EXPECT_EQ(shredder.ClusterSizeOfPath(dir / "missing"), 1u);
}

}  // namespace
}  // namespace vantor
