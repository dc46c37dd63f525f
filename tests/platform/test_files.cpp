/*
 * Tests File and OpenExclusive across the write-through modes: writing past the end, syncing,
 * truncating and setting times on an open file, and the lock that makes a second open fail with
 * EBUSY. Read-only files, links, folders and special entries are refused, and an inotify watch
 * shows they were never opened. BlockDeviceSize and block-device opens are checked on loop
 * devices, and those tests skip when a loop device cannot be set up.
 */
#include <sys/file.h>
#include <sys/inotify.h>

#include <cstdlib>
#include <memory>

#include "entries.h"
#include "platform/platform.h"

namespace vantor::platform::test {
namespace {

using vantor::testing::IsRoot;
using vantor::testing::ReadFileBytes;
using vantor::testing::Shell;
using vantor::testing::WriteFilled;
using vantor::testing::WriteFileText;

class Files : public PlatformTest {};

TEST_F(Files, WritesSyncsTruncatesAndRedatesAnOpenFile) {
    // Each mode starts from a freshly rewritten 10000-byte file, so the size checks do not depend
    // on the previous iteration.
    for (WriteThrough mode : {WriteThrough::None, WriteThrough::DataSync}) {
        WriteFilled(At("f"), 10000, 'a');
        File file;
        ASSERT_TRUE(OpenExclusive(At("f"), file, mode).ok());
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsBlockDevice());
        std::uint64_t size = 0;
        ASSERT_TRUE(file.Size(size).ok());
        EXPECT_EQ(size, 10000u);

        std::size_t written = 0;
        // Three bytes at offset 9998 run one byte past the end, so the size grows from 10000 to
        // 10001.
        ASSERT_TRUE(file.WriteAt(9998, "xyz", 3, written).ok());
        EXPECT_EQ(written, 3u);
        EXPECT_TRUE(file.SyncData().ok());
        ASSERT_TRUE(file.Size(size).ok());
        EXPECT_EQ(size, 10001u);
        ASSERT_TRUE(file.Truncate(5).ok());
        // SetTimes sets both modification and access time to whole seconds, with nanoseconds zero
        // as checked below.
        ASSERT_TRUE(file.SetTimes(315532800).ok());
        EXPECT_TRUE(file.Close().ok());
        EXPECT_FALSE(file.IsOpen());
        // Closing an already closed File still reports success.
        EXPECT_TRUE(file.Close().ok());

        struct stat st {};
        ASSERT_EQ(stat(At("f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 315532800);
        EXPECT_EQ(st.st_mtim.tv_nsec, 0);
        EXPECT_EQ(st.st_atim.tv_sec, 315532800);
        EXPECT_EQ(ReadFileBytes(At("f")), Bytes(5, 'a'));
    }
}

TEST_F(Files, DirectWritesGoThroughWithAnAlignedBlock) {
    WriteFilled(At("f"), 8192, 'a');
    File file;
    Status opened = OpenExclusive(At("f"), file, WriteThrough::Direct);
    // An EINVAL from the open means O_DIRECT is unsupported on the test folder's file system, not
    // that the code under test failed.
    if (opened.error == EINVAL) GTEST_SKIP() << "the test folder's file system refuses O_DIRECT";
    ASSERT_TRUE(opened.ok());
    // Direct I/O needs the buffer, offset and length aligned, and 4096 serves for all three.
    std::unique_ptr<void, decltype(&std::free)> block(std::aligned_alloc(4096, 4096), &std::free);
    std::memset(block.get(), 'z', 4096);
    std::size_t written = 0;
    ASSERT_TRUE(file.WriteAt(4096, block.get(), 4096, written).ok());
    EXPECT_EQ(written, 4096u);
    file.Close();
    Bytes expected(4096, 'a');
    expected.resize(8192, 'z');
    // Only the second 4096 bytes are replaced, so the first half keeps its 'a's.
    EXPECT_EQ(ReadFileBytes(At("f")), expected);
}

TEST_F(Files, AFileLockedByAnotherHolderIsNotOpened) {
    WriteFilled(At("f"), 100, 'a');
    // A shared lock held elsewhere also blocks the open, so the lock OpenExclusive needs conflicts
    // even with readers.
    for (int lock : {LOCK_EX, LOCK_SH}) {
        int holder = open(At("f").c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, lock), 0);
        File file;
        EXPECT_EQ(OpenExclusive(At("f"), file).error, EBUSY);
        EXPECT_FALSE(file.IsOpen());
        close(holder);
        EXPECT_TRUE(OpenExclusive(At("f"), file).ok());
    }
    // An open File is itself such a holder, until it goes.
    auto first = std::make_unique<File>();
    ASSERT_TRUE(OpenExclusive(At("f"), *first).ok());
    // The move hands the lock to "moved"; destroying the emptied original does not release it, as
    // the EBUSY below shows.
    File moved(std::move(*first));
    EXPECT_FALSE(first->IsOpen());
    first.reset();
    File second;
    EXPECT_EQ(OpenExclusive(At("f"), second).error, EBUSY);
    // Assigning an empty File closes the old one and releases its lock, so the next open succeeds.
    moved = File();
    EXPECT_TRUE(OpenExclusive(At("f"), second).ok());
    EXPECT_EQ(ReadFileBytes(At("f")), Bytes(100, 'a'));
}

TEST_F(Files, AReadOnlyFileIsRefusedEvenToRoot) {
    // Refusal depends on the owner write bit, not on open's permission check, so root gets EACCES
    // too, even for 0466.
    for (mode_t mode : {0444, 0466, 0000}) {
        WriteFilled(At("ro"), 100, 'a');
        SetMode(At("ro"), mode);
        File file;
        EXPECT_EQ(OpenExclusive(At("ro"), file).error, EACCES) << std::oct << mode;
        EXPECT_FALSE(file.IsOpen());
        // The mode goes back to 0644 before reading, so even the 0000 file can be read and its
        // contents checked.
        SetMode(At("ro"), 0644);
        EXPECT_EQ(ReadFileBytes(At("ro")), Bytes(100, 'a'));
    }
}

// Every open, change or write inside the test folder, as inotify reports it.
class FolderWatch {
public:
    // The watch is non-blocking, so Touched stops reading as soon as the event queue is empty
    // instead of waiting for more.
    explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MODIFY | IN_ATTRIB), 0);
    }
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    std::vector<std::string> Touched() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        // A read can return several events at once; each is a fixed header followed by len bytes
        // of name.
        while ((length = read(fd_, buffer, sizeof(buffer))) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                // A zero len marks an event on the watched folder itself rather than on an entry
                // inside it.
                names.push_back(event->len ? event->name : "(folder)");
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

TEST_F(Files, OtherKindsAreRefusedWithoutBeingOpened) {
    WriteFileText(At("target"), "target");
    SetMode(At("target"), 0640);
    MakeFolder(At("folder"));
    MakeLink("target", At("link-file"));
    MakeLink("folder", At("link-dir"));
    MakeLink("nowhere", At("dangling"));
    MakeFifo(At("fifo"));
    MakeSocket(At("sock"));
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {At("link-file"), ELOOP}, {At("link-dir"), ELOOP}, {At("dangling"), ELOOP},
        {At("folder"), EISDIR},   {At("link-dir/"), EISDIR}, {At("fifo"), EINVAL},
        {At("sock"), EINVAL},     {"/dev/null", EINVAL},    {At("missing"), ENOENT},
        {At("target/"), ENOTDIR},
    };
    // The watch starts after the entries are made, so an empty event list proves no refused path,
    // nor any link's target, was opened or changed.
    FolderWatch watch(dir_.Path());
    for (const auto& c : cases) {
        for (WriteThrough mode : {WriteThrough::None, WriteThrough::DataSync, WriteThrough::Direct}) {
            SCOPED_TRACE(c.path);
            File file;
            // Links give ELOOP even when dangling, while "link-dir/" resolves through the slash
            // and gives EISDIR. FIFOs, sockets and character devices give EINVAL, and "target/"
            // gives ENOTDIR.
            EXPECT_EQ(OpenExclusive(c.path, file, mode).error, c.error);
            EXPECT_FALSE(file.IsOpen());
        }
    }
    EXPECT_EQ(watch.Touched(), std::vector<std::string>());
    EXPECT_EQ(ReadFileBytes(At("target")), Bytes({'t', 'a', 'r', 'g', 'e', 't'}));
    // An unchanged mode shows the refusals did no chmod on the link target.
    EXPECT_EQ(ModeOf(At("target")), 0640u);
}

TEST_F(Files, BlockDeviceSizeWantsABlockDevice) {
    WriteFilled(At("f"), 100, 'a');
    MakeFifo(At("fifo"));
    std::uint64_t size = 7;
    EXPECT_EQ(BlockDeviceSize(At("f"), size).error, ENOTBLK);
    EXPECT_EQ(BlockDeviceSize(At("fifo"), size).error, ENOTBLK);
    EXPECT_EQ(BlockDeviceSize("/dev/null", size).error, ENOTBLK);
    EXPECT_EQ(BlockDeviceSize(At("missing"), size).error, ENOENT);
    // Every failure leaves the output untouched, so the 7 set before the calls survives.
    EXPECT_EQ(size, 7u);
}

// A second OpenExclusive on an already open device gives EBUSY, and a two-byte write at offset 0
// reaches image bytes 0 and 1 while byte 2 stays 'a'.
TEST_F(Files, ABlockDeviceIsOpenedWholeAndOnlyOnce) {
    if (!IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
    WriteFilled(At("disk.img"), 3 << 20, 'a');
    vantor::testing::LoopDevice loop(At("disk.img"));
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();

    std::uint64_t size = 0;
    ASSERT_TRUE(BlockDeviceSize(loop.Device(), size).ok());
    EXPECT_EQ(size, 3u << 20);
    File file;
    ASSERT_TRUE(OpenExclusive(loop.Device(), file, WriteThrough::DataSync).ok());
    EXPECT_TRUE(file.IsBlockDevice());
    ASSERT_TRUE(file.Size(size).ok());
    EXPECT_EQ(size, 3u << 20);
    File second;
    EXPECT_EQ(OpenExclusive(loop.Device(), second).error, EBUSY);
    std::size_t written = 0;
    ASSERT_TRUE(file.WriteAt(0, "zz", 2, written).ok());
    EXPECT_EQ(written, 2u);
    ASSERT_TRUE(file.SyncData().ok());
    file.Close();
    Bytes image = ReadFileBytes(At("disk.img"));
    EXPECT_EQ(image[0], 'z');
    EXPECT_EQ(image[2], 'a');
}

TEST_F(Files, AMountedBlockDeviceIsRefused) {
    vantor::testing::LoopImage image(8);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    std::uint64_t size = 0;
    ASSERT_TRUE(BlockDeviceSize(image.Device(), size).ok());
    EXPECT_EQ(size, 8u << 20);
    File file;
    // Its size can still be read, but a device with a mounted file system cannot be opened
    // exclusively.
    EXPECT_EQ(OpenExclusive(image.Device(), file).error, EBUSY);
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace vantor::platform::test
