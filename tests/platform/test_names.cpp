/*
 * Exercises the platform's name operations (rename without replacing, delete, folder removal,
 * folder sync and cluster size) against real entries on disk. Before each test the Names fixture's
 * SetUp fills the test folder with one entry of each kind, so every test starts from the same
 * names. Results are Status values, checked through ok() and the errno held in error.
 */
#include <sys/file.h>
#include <sys/statvfs.h>

#include "entries.h"
#include "platform/platform.h"

namespace vantor::platform::test {
namespace {

using vantor::testing::ListNames;
using vantor::testing::PathExists;
using vantor::testing::ReadFileBytes;
using vantor::testing::WriteFileText;

// Turns text into Bytes so that it compares directly with what ReadFileBytes returns.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    // readlink does not end the buffer with a NUL, so the returned length bounds the string; a
    // failure, as on a name that is no link, gives an empty string.
    ssize_t length = readlink(path.c_str(), buffer, sizeof(buffer));
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// A regular file, a folder, a link to each, a dangling link and a FIFO.
class Names : public PlatformTest {
protected:
    // The links hold relative targets, so they resolve against the test folder; "nowhere" is never
    // created, which leaves "dangling" pointing at nothing.
    void SetUp() override {
        WriteFileText(At("file"), "file");
        WriteFileText(At("other"), "other");
        MakeFolder(At("folder"));
        MakeLink("file", At("link-file"));
        MakeLink("folder", At("link-dir"));
        MakeLink("nowhere", At("dangling"));
        MakeFifo(At("fifo"));
    }

    // Holds an flock on `name` through a descriptor of its own, as another program would.
    int Lock(const std::string& name, int operation) {
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; a failed open still hands its -1 back.
        int fd = open(At(name).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, operation), 0);
        return fd;
    }
};

TEST_F(Names, RenameMovesEveryKindAndNeverFollows) {
    SetMode(At("other"), 0444);  // read-only entries may be renamed
    // Every kind must move under its own name; the ASSERT stops at the first refusal, so later
    // checks don't report its fallout.
    for (const char* name : {"file", "other", "folder", "link-file", "link-dir", "dangling", "fifo"}) {
        SCOPED_TRACE(name);
        const std::string renamed = std::string(name) + ".renamed";
        ASSERT_TRUE(RenameNoReplace(At(name), At(renamed)).ok());
        EXPECT_FALSE(PathExists(At(name)));
        EXPECT_TRUE(PathExists(At(renamed)));
    }
    EXPECT_EQ(ReadFileBytes(At("file.renamed")), Text("file"));
    // The renamed link still holds the text "file", and the next line still sees a link, not the
    // folder: the rename acted on the names, never on their targets.
    EXPECT_EQ(LinkTarget(At("link-file.renamed")), "file");
    EXPECT_EQ(KindOf(At("link-dir.renamed")), EntryKind::Symlink);
    EXPECT_EQ(KindOf(At("folder.renamed")), EntryKind::Directory);
}

TEST_F(Names, RenameNeverReplacesAnExistingEntry) {
    // Five targets times three sources make fifteen attempts, each expected to fail with EEXIST,
    // including onto the dangling link, which exists as a name though its target does not.
    for (const char* target : {"other", "folder", "link-file", "dangling", "fifo"}) {
        for (const char* source : {"file", "folder", "link-dir"}) {
            SCOPED_TRACE(std::string(source) + " -> " + target);
            EXPECT_EQ(RenameNoReplace(At(source), At(target)).error, EEXIST);
        }
    }
    EXPECT_EQ(ReadFileBytes(At("file")), Text("file"));
    EXPECT_EQ(ReadFileBytes(At("other")), Text("other"));
    EXPECT_EQ(LinkTarget(At("dangling")), "nowhere");
    EXPECT_EQ(KindOf(At("fifo")), EntryKind::Fifo);
    EXPECT_EQ(RenameNoReplace(At("missing"), At("new")).error, ENOENT);
}

TEST_F(Names, ALockedFileIsNeitherRenamedNorDeleted) {
    for (int operation : {LOCK_EX, LOCK_SH}) {
        int holder = Lock("file", operation);
        // flock is advisory and the kernel's rename and unlink do not consult it, so this EBUSY
        // can only come from the platform functions checking for a lock themselves.
        EXPECT_EQ(RenameNoReplace(At("file"), At("moved")).error, EBUSY);
        EXPECT_EQ(DeleteFile(At("file")).error, EBUSY);
        close(holder);
    }
    EXPECT_EQ(ReadFileBytes(At("file")), Text("file"));
    EXPECT_FALSE(PathExists(At("moved")));
    // A lock on the target of a link does not hold the link back.
    int holder = Lock("file", LOCK_EX);
    // The lock is on the file behind link-file; the link, a name of its own, still moves and is
    // deleted.
    EXPECT_TRUE(RenameNoReplace(At("link-file"), At("moved")).ok());
    EXPECT_TRUE(DeleteFile(At("moved")).ok());
    close(holder);
    EXPECT_TRUE(DeleteFile(At("file")).ok());
}

TEST_F(Names, DeleteRemovesOnlyTheNameGiven) {
    // Deleting the links to the file must leave it untouched; its mode, set here, is checked again
    // at the end.
    SetMode(At("file"), 0640);
    for (const char* name : {"link-file", "link-dir", "dangling", "fifo", "other"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(DeleteFile(At(name)).ok());
    }
    EXPECT_EQ(ListNames(dir_.Path()), (std::vector<std::string>{"file", "folder"}));
    EXPECT_EQ(ReadFileBytes(At("file")), Text("file"));
    EXPECT_EQ(ModeOf(At("file")), 0640u);
}

TEST_F(Names, DeleteRefusals) {
    WriteFileText(At("readonly"), "ro");
    // The owner bits are read-only while the group and other bits allow writing; the case below
    // expects EACCES for this file.
    SetMode(At("readonly"), 0466);
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"readonly", EACCES}, {"folder", EISDIR},     {"link-dir/", EISDIR},
        {"file/", ENOTDIR},   {"missing", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeleteFile(At(c.name)).error, c.error);
    }
    EXPECT_EQ(ListNames(dir_.Path()), (std::vector<std::string>{"dangling", "fifo", "file", "folder", "link-dir",
                                                               "link-file", "other", "readonly"}));
}

TEST_F(Names, RemoveFolderTakesOnlyAnEmptyRealFolder) {
    WriteFileText(At("folder/inside"), "x");
    EXPECT_EQ(RemoveFolder(At("folder")).error, ENOTEMPTY);
    // RemoveFolder never follows a link, even one written with a trailing slash, and the KindOf
    // check shows link-dir is still a link afterwards.
    EXPECT_EQ(RemoveFolder(At("link-dir")).error, ENOTDIR);
    EXPECT_EQ(RemoveFolder(At("link-dir/")).error, ENOTDIR);
    EXPECT_EQ(RemoveFolder(At("file")).error, ENOTDIR);
    EXPECT_EQ(RemoveFolder(At("missing")).error, ENOENT);
    EXPECT_EQ(KindOf(At("link-dir")), EntryKind::Symlink);
    EXPECT_TRUE(DeleteFile(At("folder/inside")).ok());
    EXPECT_TRUE(RemoveFolder(At("folder/")).ok());
    EXPECT_FALSE(PathExists(At("folder")));
}

TEST_F(Names, SyncFolder) {
    EXPECT_TRUE(SyncFolder(dir_.Path()).ok());
    EXPECT_TRUE(SyncFolder(At("folder/")).ok());
    // A FIFO is refused with ENOTDIR just like a file, and the call must return rather than wait
    // on it.
    EXPECT_EQ(SyncFolder(At("file")).error, ENOTDIR);
    EXPECT_EQ(SyncFolder(At("fifo")).error, ENOTDIR);
    EXPECT_EQ(SyncFolder(At("missing")).error, ENOENT);
}

TEST_F(Names, ClusterSizeComesFromTheFileSystemOfAnAbsolutePath) {
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(dir_.Path().c_str(), &vfs), 0);
    // The real fragment size must exceed 1, so that it cannot be confused with the 1 returned for
    // every path below that has no file system to ask.
    ASSERT_GT(vfs.f_frsize, 1u);
    const struct {
        std::string path;
        std::uint32_t size;
    } cases[] = {
        {dir_.Path(), static_cast<std::uint32_t>(vfs.f_frsize)},
        {At("file"), static_cast<std::uint32_t>(vfs.f_frsize)},
        {At("missing/file"), 1},
        {"relative/file", 1},
        {"C:\\file", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClusterSize(c.path), c.size);
    }

    // A file system made with 1024-byte blocks shows that the answer is read from the mount under
    // the path.
    vantor::testing::LoopImage image(8, "-b 1024");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    EXPECT_EQ(ClusterSize(image.MountPoint()), 1024u);
}

}  // namespace
}  // namespace vantor::platform::test
