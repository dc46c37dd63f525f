// The single-file erase on real files. The bytes it leaves are read through the BeforeDelete hook,
// which runs when the last pass is on the device and the file is closed: the state the erase
// promises, without reaching into how the bytes were written.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "engine/quick_erase.h"
#include "engine/random.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::LoopImage;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Shell;
using testing::TempDir;
using testing::WriteFilled;

constexpr std::uint32_t kSeed = 0x5EED1234;
constexpr std::uint8_t kOriginal = 0xEE;  // outside 10..129, so a leftover byte shows
constexpr std::int64_t kMessage = -1;     // stands for ProcessMessages in an event log

// What the erase told its host, in order, and what the file held before deletion.
struct Recorder {
    bool rangeSet = false;
    std::int64_t rangeLow = -1;
    std::int64_t rangeHigh = -1;
    std::vector<std::int64_t> events;  // positions, and kMessage for each message pump
    bool deleteReached = false;
    Bytes leftBehind;
    ino_t inodeLeftBehind = 0;

    QuickEraseProgress Progress() {
        return {[this](std::int64_t low, std::int64_t high) {
                    rangeSet = true;
                    rangeLow = low;
                    rangeHigh = high;
                },
                [this](std::int64_t position) { events.push_back(position); },
                [this] { events.push_back(kMessage); }};
    }
    QuickEraseHooks Hooks() {
        return {[] { return kSeed; },
                [this](const std::string& path) {
                    deleteReached = true;
                    leftBehind = ReadFileBytes(path);
                    struct stat st {};
                    if (stat(path.c_str(), &st) == 0) inodeLeftBehind = st.st_ino;
                }};
    }
    int Erase(const std::string& path, std::int32_t passes) {
        return QuickEraseFileData(path, passes, Progress(), Hooks());
    }
};

// A writer that draws and writes one byte at a time, as the window's routine once did: the
// events it would report and the bytes its last pass would leave.
struct ByteByByte {
    std::vector<std::int64_t> events;
    Bytes lastPass;

    ByteByByte(std::uint64_t size, std::int32_t passes) {
        SharedRandom& random = SharedRandom::Instance();
        random.Seed(kSeed);
        for (std::int32_t pass = 1; pass <= passes; ++pass) {
            lastPass.assign(size, 0);
            for (std::uint64_t i = 1; i <= size; ++i) {
                lastPass[i - 1] = static_cast<std::uint8_t>(10 + random.Below(120));
                if (i % 500 == 0) events.insert(events.end(), {pass * static_cast<std::int64_t>(i), kMessage});
            }
        }
    }
};

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(QuickErase, TwoPassesOf1200BytesShowTheByteByBytePositionsAndLeaveDrawnBytesInPlace) {
    TempDir dir;
    const std::string path = dir / "letter.doc";
    WriteFilled(path, 1200, kOriginal);
    const ino_t inode = InodeOf(path);
    const ByteByByte reference(1200, 2);

    Recorder log;
    ASSERT_EQ(log.Erase(path, 2), 0);
    EXPECT_EQ(log.rangeLow, 0);
    EXPECT_EQ(log.rangeHigh, 2400);
    EXPECT_EQ(log.events, (std::vector<std::int64_t>{500, kMessage, 1000, kMessage, 1000, kMessage, 2000, kMessage}));
    ASSERT_TRUE(log.deleteReached);
    EXPECT_EQ(log.inodeLeftBehind, inode);
    ASSERT_EQ(log.leftBehind.size(), 1200u);
    for (std::uint8_t byte : log.leftBehind) ASSERT_TRUE(byte >= 10 && byte <= 129) << int(byte);
    EXPECT_EQ(log.leftBehind, reference.lastPass);
    EXPECT_FALSE(PathExists(path));
}

// Writing in blocks must not change what a byte-by-byte writer shows or leaves: sizes around the
// 500-byte step, and one past the 1 MiB block whose end is no multiple of 500.
TEST(QuickErase, BlocksGiveTheSameBytesAndPositionsAsByteByByteWriting) {
    struct Case {
        std::uint64_t size;
        std::int32_t passes;
    };
    const std::vector<Case> cases = {
        {0, 3}, {1, 1}, {499, 3}, {500, 1}, {501, 2}, {1048576 + 1700, 2}, {700, 0}, {700, -4},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("size " + std::to_string(row.size) + ", passes " + std::to_string(row.passes));
        TempDir dir;
        const std::string path = dir / "data.bin";
        WriteFilled(path, row.size, kOriginal);
        const ByteByByte reference(row.size, row.passes);

        Recorder log;
        ASSERT_EQ(log.Erase(path, row.passes), 0);
        EXPECT_TRUE(log.rangeSet);
        EXPECT_EQ(log.rangeLow, 0);
        EXPECT_EQ(log.rangeHigh, row.passes > 0 ? row.passes * static_cast<std::int64_t>(row.size) : 0);
        EXPECT_EQ(log.events, reference.events);
        ASSERT_TRUE(log.deleteReached);
        // No pass: the file goes as it was, which is what the command has always done then.
        EXPECT_EQ(log.leftBehind, row.passes > 0 ? reference.lastPass : Bytes(row.size, kOriginal));
        EXPECT_FALSE(PathExists(path));
    }
}

// Refusals happen before anything is written: the entry stays as it was, and the bar is not set.
TEST(QuickErase, EntriesThatCannotBeErasedAreLeftUntouchedWithTheirMessage) {
    enum class Make { Nothing, File, ReadOnlyFile, LockedFile, Folder, LinkToFile, Fifo };
    struct Case {
        const char* name;
        Make make;
        std::string entry;  // relative to the temporary folder; "" for an empty path
        std::string text;
    };
    const std::vector<Case> cases = {
        {"missing file", Make::Nothing, "absent.txt", "File not found"},
        {"empty path", Make::Nothing, "", "Invalid filename"},
        {"path through a file", Make::File, "target.txt/inner.txt", "Invalid filename"},
        {"name too long", Make::Nothing, std::string(300, 'n'), "Invalid filename"},
        {"read-only file", Make::ReadOnlyFile, "target.txt", "File access denied"},
        {"folder", Make::Folder, "folder", "File access denied"},
        {"folder named with a trailing separator", Make::Folder, "folder/", "File access denied"},
        {"file named with a trailing separator", Make::File, "target.txt/", "Invalid filename"},
        {"file locked by another holder", Make::LockedFile, "target.txt", "I/O error 16"},
        {"link to a file", Make::LinkToFile, "link", "I/O error 40"},
        {"FIFO", Make::Fifo, "pipe", "I/O error 22"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string target = dir / "target.txt";
        if (row.make != Make::Nothing && row.make != Make::Folder && row.make != Make::Fifo)
            WriteFilled(target, 2000, kOriginal);
        int lockFd = -1;
        switch (row.make) {
            case Make::ReadOnlyFile: ASSERT_EQ(chmod(target.c_str(), 0444), 0); break;
            case Make::LockedFile:
                lockFd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(lockFd, LOCK_EX | LOCK_NB), 0);
                break;
            case Make::Folder: ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0); break;
            case Make::LinkToFile: ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0); break;
            case Make::Fifo: ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0); break;
            default: break;
        }
        const std::string path = row.entry.empty() ? "" : dir / row.entry;

        Recorder log;
        EXPECT_EQ(QuickEraseErrorText(log.Erase(path, 2)), row.text);
        if (lockFd >= 0) close(lockFd);
        EXPECT_FALSE(log.rangeSet);
        EXPECT_FALSE(log.deleteReached);
        if (row.make != Make::Nothing && row.make != Make::File) {
            EXPECT_TRUE(PathExists(dir / row.entry));
        }
        if (PathExists(target)) {
            EXPECT_EQ(ReadFileBytes(target), Bytes(2000, kOriginal));
        }
    }
}

// Between the last pass and the deletion someone renames things under the erase. It acts on the
// folder it opened and the file it overwrote, never on what the path names by then: a file put in
// the overwritten one's place survives and the erase fails; a folder put in the place of the
// file's folder is not touched, and the overwritten file goes from the folder it was moved with.
TEST(QuickErase, ANameSwappedBeforeTheDeletionLeavesTheNewcomerAlone) {
    enum class Swap { File, Folder };
    struct Case {
        const char* name;
        Swap swap;
        int code;
    };
    const std::vector<Case> cases = {
        {"the file swapped for another", Swap::File, ESTALE},
        {"its folder swapped for another", Swap::Folder, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string folder = dir / "docs";
        const std::string path = folder + "/letter.doc";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFilled(path, 3000, kOriginal);
        const std::string moved = row.swap == Swap::File ? folder + "/letter.moved" : dir / "docs.moved";
        Recorder log;
        QuickEraseHooks hooks = log.Hooks();
        hooks.BeforeDelete = [&](const std::string& named) {
            ASSERT_EQ(rename((row.swap == Swap::File ? named : folder).c_str(), moved.c_str()), 0);
            if (row.swap == Swap::Folder) {
                ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            }
            WriteFilled(named, 100, 0x42);
        };

        const int code = QuickEraseFileData(path, 1, log.Progress(), hooks);

        EXPECT_EQ(code, row.code) << QuickEraseErrorText(code);
        EXPECT_EQ(ReadFileBytes(path), Bytes(100, 0x42)) << "the newcomer was touched";
        const std::string overwritten = row.swap == Swap::File ? moved : moved + "/letter.doc";
        // A failure leaves the overwritten file under its new name; a success leaves nothing of it.
        EXPECT_EQ(PathExists(overwritten), row.code != 0);
        if (PathExists(overwritten)) {
            for (std::uint8_t byte : ReadFileBytes(overwritten)) ASSERT_TRUE(byte >= 10 && byte <= 129) << int(byte);
        }
    }
}

// passes x size beyond a signed 64-bit count cannot be shown nor counted: refused before writing.
TEST(QuickErase, ARangeBeyond64BitsIsRefusedBeforeWriting) {
    TempDir dir;
    const std::string path = dir / "huge.img";
    const off_t size = off_t{1} << 40;  // sparse: no block is allocated
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    Recorder log;
    EXPECT_EQ(QuickEraseErrorText(log.Erase(path, INT32_MAX)), "I/O error " + std::to_string(EOVERFLOW));
    EXPECT_FALSE(log.rangeSet);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(st.st_blocks, 0);
}

// A deletion that fails is a failure: the window must not say the file was erased. The folder is
// made immutable (root ignores permission bits); the file inside can still be written.
TEST(QuickErase, AFailedDeletionIsReportedAndTheFileKeepsOnlyDrawnBytes) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string folder = image.MountPoint() + "/kept";
    const std::string path = folder + "/letter.doc";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFilled(path, 5000, kOriginal);
    ASSERT_EQ(Shell("chattr +i '" + folder + "'"), 0);
    const ByteByByte reference(5000, 1);

    Recorder log;
    const int code = log.Erase(path, 1);
    Shell("chattr -i '" + folder + "'");
    EXPECT_EQ(code, EPERM);
    EXPECT_EQ(QuickEraseErrorText(code), "File access denied");
    ASSERT_TRUE(PathExists(path));
    EXPECT_EQ(ReadFileBytes(path), reference.lastPass);
}

// Overwriting in place allocates nothing, except where a file has holes: a sparse file on a full
// file system cannot be written, and that is "Disk full", not success.
TEST(QuickErase, AFullFileSystemIsDiskFullAndTheFileStays) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string path = image.MountPoint() + "/sparse.bin";
    ASSERT_EQ(Shell("truncate -s 4M '" + path + "'"), 0);
    Shell("dd if=/dev/zero of='" + image.MountPoint() + "/filler' bs=1M >/dev/null 2>&1; sync");

    Recorder log;
    EXPECT_EQ(QuickEraseErrorText(log.Erase(path, 1)), "Disk full");
    EXPECT_FALSE(log.deleteReached);
    EXPECT_TRUE(PathExists(path));
}

TEST(QuickErase, ErrorTexts) {
    struct Case {
        int code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, ""},
        {ENOENT, "File not found"},
        {ENOTDIR, "Invalid filename"},
        {ENAMETOOLONG, "Invalid filename"},
        {kQuickEraseEmptyPath, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EISDIR, "File access denied"},
        {EROFS, "File access denied"},
        {kQuickEraseShortWrite, "Disk full"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        {EBUSY, "I/O error 16"},
        {EIO, "I/O error 5"},
        {EOVERFLOW, "I/O error 75"},
        {12345, "I/O error 12345"},
    };
    for (const Case& row : cases) EXPECT_EQ(QuickEraseErrorText(row.code), row.text) << row.code;
}

}  // namespace
}  // namespace vantor
