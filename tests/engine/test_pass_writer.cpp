// The pass writer: past the page cache in large aligned pieces where the file system allows it,
// through the cache otherwise and for the tail. Whichever way, the bytes of the range are the
// source's bytes in order, the source is asked for blocks of the same sizes as a read-back asks
// (so that verification compares like with like), and nothing outside the range is written.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/pass_data.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::TempDir;

// Block n holds bytes that say where in the stream they are, so that a block written at the
// wrong place or twice shows.
class CountingSource : public PassSource {
public:
    const std::uint8_t* Next(std::size_t length) override {
        lengths.push_back(length);
        block_.resize(length);
        for (std::size_t i = 0; i < length; ++i) block_[i] = Byte(handedOut_ + i);
        handedOut_ += length;
        return block_.data();
    }
    static std::uint8_t Byte(std::uint64_t at) { return static_cast<std::uint8_t>((at * 131 + (at >> 12) * 7) & 0xFF); }
    std::vector<std::size_t> lengths;

private:
    std::vector<std::uint8_t> block_;
    std::uint64_t handedOut_ = 0;
};

struct Case {
    const char* name;
    std::uint64_t start;
    std::uint64_t length;
    std::size_t blockSize;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Files on the test folder's file system (ext4 here: direct writes) and on a tmpfs (refused or
// taken by older and newer kernels alike); a pass either way must come out the same.
class PassWriterTest : public ::testing::TestWithParam<Case> {};

void CheckPass(const std::string& folder, const Case& c, bool direct) {
    const std::string path = folder + "/item";
    const std::uint64_t fileSize = c.start + c.length + 5000;
    testing::WriteFileBytes(path, Bytes(fileSize, 0xEE));
    platform::File file;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    file.Adopt(fd, false);

    CountingSource source;
    std::uint64_t lastDone = 0;
    bool backwards = false;
    PassCallbacks callbacks;
    callbacks.TryDirect = direct;
    callbacks.Written = [&](std::uint64_t done) {
        backwards = backwards || done < lastDone;
        lastDone = done;
    };
    const StepResult result = WritePass(file, PassRange{c.start, c.length}, c.blockSize, source, callbacks);
    ASSERT_TRUE(result.ok()) << result.reason << " " << std::strerror(result.error);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(lastDone, c.length);

    // The sizes a read-back asks for: whole blocks, then what is left.
    std::vector<std::size_t> expected;
    for (std::uint64_t at = 0; at < c.length; at += c.blockSize)
        expected.push_back(static_cast<std::size_t>(std::min<std::uint64_t>(c.blockSize, c.length - at)));
    EXPECT_EQ(source.lengths, expected);

    const Bytes after = testing::ReadFileBytes(path);
    ASSERT_EQ(after.size(), fileSize);
    std::uint64_t wrong = 0;
    std::uint64_t firstWrong = UINT64_MAX;
    for (std::uint64_t at = 0; at < fileSize; ++at) {
        const bool inRange = at >= c.start && at < c.start + c.length;
        const std::uint8_t want = inRange ? CountingSource::Byte(at - c.start) : 0xEE;
        if (after[at] != want) {
            ++wrong;
            firstWrong = std::min(firstWrong, at);
        }
    }
    EXPECT_EQ(wrong, 0u) << "first at " << firstWrong;
    // Direct writes are switched off again: what follows (truncation, times) needs no alignment.
    EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_DIRECT, 0);
}

TEST_P(PassWriterTest, WritesTheSourceInOrderOverTheRangeAlone) {
    TempDir dir;
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct where allowed" : "through the page cache");
        CheckPass(dir.Path(), GetParam(), direct);
    }
    testing::TmpfsMount tmpfs("size=64m");
    if (!tmpfs.Available()) GTEST_SKIP() << tmpfs.Reason();
    SCOPED_TRACE("tmpfs");
    CheckPass(tmpfs.Path(), GetParam(), true);
}

// A cancel is thrown from the callback before a block while a piece may be on its way: it reaches
// the caller, every byte reported written is the source's, and the file is no longer in direct
// mode for the steps that follow (a read-back, the item's restore).
TEST(PassWriterCancel, ReachesTheCallerWithTheFileAsFound) {
    TempDir dir;
    const std::string path = dir / "item";
    const std::uint64_t length = 4 * kDirectPiece;
    testing::WriteFileBytes(path, Bytes(length, 0xEE));
    platform::File file;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    file.Adopt(fd, false);
    struct Cancelled {};
    CountingSource source;
    std::uint64_t reported = 0;
    PassCallbacks callbacks;
    callbacks.TryDirect = true;
    callbacks.BeforeBlock = [](std::uint64_t done) {
        if (done >= kDirectPiece) throw Cancelled{};
    };
    callbacks.Written = [&](std::uint64_t done) { reported = done; };
    EXPECT_THROW((void)WritePass(file, PassRange{0, length}, 1u << 20, source, callbacks), Cancelled);
    EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_DIRECT, 0);
    ASSERT_GE(reported, kDirectPiece);
    ASSERT_LT(reported, length);
    const Bytes after = testing::ReadFileBytes(path);
    std::uint64_t wrong = 0;
    for (std::uint64_t at = 0; at < reported; ++at) wrong += after[at] != CountingSource::Byte(at);
    EXPECT_EQ(wrong, 0u);
}

constexpr std::uint64_t kPiece = kDirectPiece;

INSTANTIATE_TEST_SUITE_P(
    Ranges, PassWriterTest,
    ::testing::Values(
        // Whole direct pieces, blocks that divide them.
        Case{"ExactPieces", 0, 2 * kPiece, 1u << 20},
        // Blocks that straddle the pieces, and a tail shorter than the alignment.
        Case{"OddBlocksAndTail", 0, 2 * kPiece + (1u << 20) + 4096 * 3 + 777, 1000003},
        // A block larger than a piece; the body ends inside it and the tail takes its rest.
        Case{"BlockLargerThanAPiece", 0, kPiece + (1u << 20) + 100, kPiece + (2u << 20)},
        // A segment that starts off the alignment: through the page cache all along.
        Case{"UnalignedStart", 512, kPiece + (2u << 20), 1u << 20},
        // A segment that starts aligned, after the file's beginning.
        Case{"AlignedSegment", 1u << 20, kPiece + 4096, 65536},
        // Less than a piece: too small to gain from direct writes.
        Case{"SmallerThanAPiece", 0, 12345, 4096}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace vantor
