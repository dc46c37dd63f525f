// Storage facts read from real loop images: the mount line that statx's mount id finds, the
// device chain of a loop device, the extents a reflinked copy shares, and FITRIM's refusal.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace vantor::platform {
namespace {

using testing::LoopImage;
using testing::LoopImageOptions;

// A descriptor closed when the test leaves.
struct OpenFd {
    // open's -1 on failure is kept and the destructor closes only a real descriptor; the tests
    // then see the failure through the query's Status.
    explicit OpenFd(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFd() {
        if (fd >= 0) close(fd);
    }
    int fd;
};

// EXPECT rather than ASSERT, so a failed query still returns the default FileFacts and the
// caller's own checks report what is missing.
FileFacts FactsOfFile(const std::string& path) {
    OpenFd file(path);
    FileFacts facts;
    EXPECT_TRUE(QueryFileFacts(file.fd, facts).ok()) << path;
    return facts;
}

// Reads /sys/block/<device>/<attribute> and strips the trailing newlines, so "1" and the numbers
// compare and parse as written.
std::string Sysfs(const std::string& device, const std::string& attribute) {
    testing::Bytes bytes = testing::ReadFileBytes("/sys/block/" + device + "/" + attribute);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(StorageFacts, MountLineFoundByMountIdCarriesTheSuperOptions) {
    // data=journal is passed as a mount option so that the test can find it among the super
    // options read back.
    LoopImage image(32, LoopImageOptions{"ext4", "", "data=journal"});
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    testing::WriteFileText(image.MountPoint() + "/file", "contents");

    OpenFd file(image.MountPoint() + "/file");
    FileSystemFacts facts;
    ASSERT_TRUE(QueryFileSystemFacts(file.fd, facts).ok());
    EXPECT_EQ(facts.magic, 0xEF53u);
    EXPECT_NE(facts.mountId, 0u);
    ASSERT_TRUE(facts.mountFound);
    EXPECT_EQ(facts.mount.mountId, facts.mountId);
    EXPECT_EQ(facts.mount.fsType, "ext4");
    EXPECT_EQ(facts.mount.source, image.Device());
    EXPECT_EQ(facts.mount.mountPoint, image.MountPoint());
    EXPECT_TRUE(facts.mount.HasOption("data=journal")) << facts.mount.superOptions;
    // The absent data=ordered shows that HasOption matches a whole option, not just the "data="
    // key.
    EXPECT_FALSE(facts.mount.HasOption("data=ordered"));

    // The key is the same from the path as from the descriptor.
    std::uint64_t mountId = 0, device = 0;
    // The key taken from the path must agree with the descriptor's facts, so either route names
    // the same file system.
    ASSERT_TRUE(FileSystemKeyOf(image.MountPoint() + "/file", mountId, device).ok());
    EXPECT_EQ(mountId, facts.mountId);
    EXPECT_EQ(device, facts.device);
}

TEST(StorageFacts, MountPointWithBlanksAndBackslashesIsReadBack) {
    testing::TempDir dir;
    // A blank, a backslash and a tab are characters the kernel writes escaped in its mount table,
    // so reading the name back shows they are decoded.
    const std::string mnt = dir / "a b\\c\td";
    testing::TmpfsMount tmpfs("size=1m,mode=0700", mnt, "my source");
    if (!tmpfs.Available()) GTEST_SKIP() << tmpfs.Reason();
    OpenFd root(mnt);
    FileSystemFacts facts;
    const Status status = QueryFileSystemFacts(root.fd, facts);
    ASSERT_TRUE(status.ok());
    ASSERT_TRUE(facts.mountFound);
    EXPECT_EQ(facts.mount.mountPoint, mnt);
    EXPECT_EQ(facts.mount.source, "my source");
    EXPECT_EQ(facts.mount.fsType, "tmpfs");
    // Given as mode=0700, the option comes back in the form the kernel lists it, mode=700.
    EXPECT_TRUE(facts.mount.HasOption("mode=700")) << facts.mount.superOptions;
    // tmpfs sits on no block device, so its device chain is empty.
    EXPECT_TRUE(facts.devices.empty());
}

TEST(StorageFacts, LoopDeviceChainNamesItsBackingFileAndQueue) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    struct stat st {};
    ASSERT_EQ(stat(image.Device().c_str(), &st), 0);

    std::vector<BlockDeviceFacts> chain;
    // The loop device's own number is in st_rdev of its node; st_dev would be the file system that
    // holds /dev.
    ASSERT_TRUE(ReadBlockDeviceChain(major(st.st_rdev), minor(st.st_rdev), chain).ok());
    // The chain holds only the loop device itself; its backing file appears as a field, not as a
    // further entry.
    ASSERT_EQ(chain.size(), 1u);
    const BlockDeviceFacts& loop = chain[0];
    const std::string name = image.Device().substr(image.Device().rfind('/') + 1);
    EXPECT_EQ(loop.name, name);
    EXPECT_TRUE(loop.loop);
    EXPECT_FALSE(loop.partition || loop.dm || loop.md || loop.dmCrypt);
    EXPECT_EQ(loop.backingFile, image.ImagePath());
    EXPECT_EQ(loop.rotational, Sysfs(name, "queue/rotational") == "1");
    // Both flags are compared with sysfs as it reads now, so the test holds on rotating and flash
    // hosts alike; discard counts as supported when discard_max_bytes is above zero.
    EXPECT_EQ(loop.discard, std::strtoull(Sysfs(name, "queue/discard_max_bytes").c_str(), nullptr, 10) > 0);

    // The file system on it starts its chain at the same device.
    OpenFd root(image.MountPoint());
    FileSystemFacts facts;
    ASSERT_TRUE(QueryFileSystemFacts(root.fd, facts).ok());
    ASSERT_FALSE(facts.devices.empty());
    EXPECT_EQ(facts.devices[0].name, name);

    // Device 0:0 names no block device.
    EXPECT_EQ(ReadBlockDeviceChain(0, 0, chain).error, ENOENT);
}

TEST(StorageFacts, ReflinkedCopySharesItsExtentsAndTheOriginalDidNotBefore) {
    LoopImage image(320, LoopImageOptions{"xfs", "-m reflink=1", ""});
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string original = image.MountPoint() + "/original";
    testing::WriteFilled(original, 256 * 1024, 0x5A);
    // Syncing first gets the extents allocated, so the query below sees them and none of them
    // delayed.
    ASSERT_TRUE(image.Sync());

    const FileFacts before = FactsOfFile(original);
    ASSERT_TRUE(before.extentsStatus.ok());
    EXPECT_GT(before.extents, 0u);
    EXPECT_FALSE(before.shared || before.encoded || before.inlined || before.delayed);

    // --reflink=always fails rather than copying when it cannot share blocks, so a zero exit means
    // the copy shares its extents with the original.
    ASSERT_EQ(testing::Shell("cp --reflink=always '" + original + "' '" + image.MountPoint() + "/copy'"), 0);
    EXPECT_TRUE(FactsOfFile(original).shared);
    EXPECT_TRUE(FactsOfFile(image.MountPoint() + "/copy").shared);
}

TEST(StorageFacts, FileFlagsShowTheJournalDataFlag) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string path = image.MountPoint() + "/journalled";
    testing::WriteFileText(path, "contents");
    EXPECT_FALSE(FactsOfFile(path).flags & kFlagJournalData);
    // Setting the flag can be refused without privilege; the test then skips instead of failing.
    if (testing::Shell("chattr +j '" + path + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "chattr +j was refused: setting the journal-data flag needs CAP_SYS_RESOURCE";
    const FileFacts facts = FactsOfFile(path);
    ASSERT_TRUE(facts.flagsStatus.ok());
    EXPECT_TRUE(facts.flags & kFlagJournalData);
}

TEST(StorageFacts, TrimIsRefusedWithoutRootAndDoneWithIt) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    std::uint64_t trimmed = 0;
    const Status asRoot = TrimFileSystem(image.MountPoint(), trimmed);
    EXPECT_TRUE(asRoot.ok()) << asRoot.error;

    // The ordinary user must reach the mount point, so that the refusal is FITRIM's own.
    ASSERT_EQ(chmod(FolderPart(image.MountPoint()).c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first because after setuid the child could no longer change it;
        // _exit keeps the child from running the parent's test teardown, and the status 2, 1 or 0
        // tells the parent whether the drop failed, another error came, or EPERM came.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::uint64_t bytes = 0;
        _exit(TrimFileSystem(image.MountPoint(), bytes).error == EPERM ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an ordinary user's FITRIM was not EPERM";

    EXPECT_EQ(TrimFileSystem(image.MountPoint() + "/missing", trimmed).error, ENOENT);
}

}  // namespace
}  // namespace vantor::platform
