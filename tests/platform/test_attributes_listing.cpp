/*
 * Tests the platform layer's entry queries (KindOf, GetAttributes, FileExists), SetAttributes and
 * ListFolder against the entries the fixture makes in a fresh folder. Every test reads or changes
 * those same entries, so each case sees a regular file, a folder, links to both, a dangling link,
 * a FIFO, a socket and a dot-file. The cases pin down that no query acts on a link's target, that
 * read-only depends on owner write alone, that SetAttributes turns only faReadOnly into mode bits,
 * and that ListFolder appends in readdir order after filtering by mask.
 */
#include <dirent.h>

#include <algorithm>

#include "entries.h"
#include "platform/platform.h"

namespace vantor::platform::test {
namespace {

using vantor::testing::ReadFileBytes;
using vantor::testing::WriteFileText;

// One entry of every kind the tests can make without a device of their own.
class Entries : public PlatformTest {
protected:
    // Link targets are relative, so "link-file" and "link-dir" resolve inside the test folder;
    // "nowhere" is never created, which keeps "dangling" dangling.
    void SetUp() override {
        WriteFileText(At("file.txt"), "content");
        MakeFolder(At("sub"));
        MakeLink("file.txt", At("link-file"));
        MakeLink("sub", At("link-dir"));
        MakeLink("nowhere", At("dangling"));
        MakeFifo(At("fifo"));
        MakeSocket(At("sock"));
        WriteFileText(At(".hidden"), "h");
    }
};

TEST_F(Entries, KindAttributesAndExistenceNeverFollowALink) {
    // FileExists is false for folders but true for every link, even a dangling one, and for FIFOs,
    // sockets and devices. A trailing slash on "link-dir" still reports Symlink, so the slash does
    // not resolve the link. A path through a regular file and the empty path both read as Missing
    // with kInvalidAttributes.
    const struct {
        std::string path;
        EntryKind kind;
        std::uint32_t attributes;
        bool exists;
    } cases[] = {
        {At("file.txt"), EntryKind::Regular, 0, true},
        {At("sub"), EntryKind::Directory, faDirectory, false},
        {At("sub/"), EntryKind::Directory, faDirectory, false},
        {At("link-file"), EntryKind::Symlink, 0, true},
        {At("link-dir"), EntryKind::Symlink, 0, true},
        {At("link-dir/"), EntryKind::Symlink, 0, true},
        {At("link-dir//"), EntryKind::Symlink, 0, true},
        {At("dangling"), EntryKind::Symlink, 0, true},
        {At("fifo"), EntryKind::Fifo, 0, true},
        {At("sock"), EntryKind::Socket, 0, true},
        {At(".hidden"), EntryKind::Regular, faHidden, true},
        {At("sub/."), EntryKind::Directory, faDirectory, false},
        {At("sub/.."), EntryKind::Directory, faDirectory, false},
        {"/dev/null", EntryKind::CharDevice, 0, true},
        {At("missing"), EntryKind::Missing, kInvalidAttributes, false},
        {At("file.txt/x"), EntryKind::Missing, kInvalidAttributes, false},
        {"", EntryKind::Missing, kInvalidAttributes, false},
    };
    for (const auto& c : cases) {
        // Labels any failure in this iteration with the path being checked.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KindOf(c.path), c.kind);
        EXPECT_EQ(GetAttributes(c.path), c.attributes);
        EXPECT_EQ(FileExists(c.path), c.exists);
    }
}

TEST_F(Entries, DotAndDotDotAreNotHidden) {
    // Relative "." and ".." must resolve from the test folder, so the working directory moves
    // there first.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    for (const char* path : {".", "./", "..", "../"}) {
        SCOPED_TRACE(path);
        // A leading dot makes a name hidden, but "." and ".." are exempt with or without a
        // trailing slash.
        EXPECT_EQ(GetAttributes(path), faDirectory);
    }
    MakeFolder(At(".dotdir"));
    // The trailing slash is ignored when finding the last name, so ".dotdir/" still counts as
    // hidden.
    EXPECT_EQ(GetAttributes(".dotdir/"), faDirectory | faHidden);
    // Leaves the test folder again so later tests do not run with their working directory inside
    // it.
    EXPECT_EQ(chdir("/"), 0);
}

TEST_F(Entries, ReadOnlyMeansNoOwnerWriteForEveryKind) {
    // 0466 grants write to group and others but not to the owner, and still reads as faReadOnly.
    SetMode(At("file.txt"), 0466);
    SetMode(At("sub"), 0555);
    EXPECT_EQ(GetAttributes(At("file.txt")), faReadOnly);
    EXPECT_EQ(GetAttributes(At("sub")), faDirectory | faReadOnly);
    // 0200 is unreadable yet owner-writable, so it carries no attribute at all.
    SetMode(At("file.txt"), 0200);
    EXPECT_EQ(GetAttributes(At("file.txt")), 0u);
}

TEST_F(Entries, SetAttributesMapsOnlyReadOnly) {
    SetMode(At("file.txt"), 0666);
    ASSERT_TRUE(SetAttributes(At("file.txt"), faReadOnly).ok());
    // Setting read-only clears all three write bits: 0666 becomes 0444.
    EXPECT_EQ(ModeOf(At("file.txt")), 0444u);  // every write bit goes
    ASSERT_TRUE(SetAttributes(At("file.txt"), faHidden | faSystem).ok());
    // Clearing read-only restores owner write only (0444 becomes 0644); faHidden and faSystem have
    // no mode effect.
    EXPECT_EQ(ModeOf(At("file.txt")), 0644u);  // only the owner gets write back
    EXPECT_EQ(ReadFileBytes(At("file.txt")), Bytes({'c', 'o', 'n', 't', 'e', 'n', 't'}));

    SetMode(At("sub"), 0750);
    // A trailing slash is accepted, faDirectory in the input is ignored, and 0750 loses its write
    // bit to become 0550.
    ASSERT_TRUE(SetAttributes(At("sub/"), faReadOnly | faDirectory).ok());
    EXPECT_EQ(ModeOf(At("sub")), 0550u);
    ASSERT_TRUE(SetAttributes(At("sub"), 0).ok());
    EXPECT_EQ(ModeOf(At("sub")), 0750u);

    EXPECT_EQ(SetAttributes(At("missing"), 0).error, ENOENT);
}

TEST_F(Entries, SetAttributesLeavesLinksAndSpecialEntriesAlone) {
    // The targets start read-only, so a SetAttributes(…, 0) that followed a link would add owner
    // write and change 0444 or 0555.
    SetMode(At("file.txt"), 0444);
    SetMode(At("sub"), 0555);
    const mode_t fifoMode = ModeOf(At("fifo"));
    const mode_t socketMode = ModeOf(At("sock"));
    for (const char* name : {"link-file", "link-dir", "link-dir/", "dangling", "fifo", "sock"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SetAttributes(At(name), 0).ok());
        EXPECT_TRUE(SetAttributes(At(name), faReadOnly).ok());
    }
    EXPECT_EQ(ModeOf(At("file.txt")), 0444u);
    EXPECT_EQ(ModeOf(At("sub")), 0555u);
    EXPECT_EQ(ModeOf(At("fifo")), fifoMode);
    EXPECT_EQ(ModeOf(At("sock")), socketMode);
    EXPECT_EQ(ReadFileBytes(At("file.txt")), Bytes({'c', 'o', 'n', 't', 'e', 'n', 't'}));
}

// Reference order taken straight from readdir, without "." and "..". If opendir fails the loop
// never runs and the list is empty.
std::vector<std::string> ReaddirOrder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (dir) closedir(dir);
    return names;
}

TEST_F(Entries, ListingKeepsTheFileSystemsOrderAndKinds) {
    // A pre-filled entry shows that ListFolder appends to the vector rather than replacing its
    // contents.
    std::vector<DirEntry> entries{DirEntry{"kept", EntryKind::Other, false}};
    // "*.*" must match names with no dot too, since "sub", "fifo" and "sock" are expected below.
    // The folder path here ends in a slash.
    ASSERT_TRUE(ListFolder(dir_.Path() + "/", "*.*", entries).ok());
    ASSERT_EQ(entries.front().name, "kept");  // appended, never cleared
    entries.erase(entries.begin());

    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.name);
    // Matching the raw readdir order shows that ListFolder does not sort.
    EXPECT_EQ(names, ReaddirOrder(dir_.Path()));

    const struct {
        const char* name;
        EntryKind kind;
        bool hidden;
    } expected[] = {
        {"file.txt", EntryKind::Regular, false}, {"sub", EntryKind::Directory, false},
        {"link-file", EntryKind::Symlink, false}, {"link-dir", EntryKind::Symlink, false},
        {"dangling", EntryKind::Symlink, false},  {"fifo", EntryKind::Fifo, false},
        {"sock", EntryKind::Socket, false},       {".hidden", EntryKind::Regular, true},
    };
    // Eight entries means nothing beyond the fixture's own entries was listed, and "." and ".."
    // were left out.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (const auto& want : expected) {
        SCOPED_TRACE(want.name);
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const DirEntry& e) { return e.name == want.name; });
        ASSERT_NE(found, entries.end());
        EXPECT_EQ(found->kind, want.kind);
        EXPECT_EQ(found->hidden, want.hidden);
    }
}

// "other.TXT" must not match "*.txt", so mask matching is case-sensitive; "*" still includes the
// dot-file.
TEST_F(Entries, ListingAppliesTheMask) {
    WriteFileText(At("noext"), "");
    WriteFileText(At("other.TXT"), "");
    const struct {
        const char* mask;
        std::vector<std::string> names;
    } cases[] = {
        {"*", {".hidden", "dangling", "fifo", "file.txt", "link-dir", "link-file", "noext", "other.TXT", "sock", "sub"}},
        {"*.txt", {"file.txt"}},
        {"?ub", {"sub"}},
        {"link-*", {"link-dir", "link-file"}},
        {"nothing*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<DirEntry> entries;
        ASSERT_TRUE(ListFolder(dir_.Path(), c.mask, entries).ok());
        std::vector<std::string> names;
        for (const DirEntry& e : entries) names.push_back(e.name);
        // Sorted before comparing, because the listing keeps the file system's order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

// Links to folders are refused with ENOTDIR even with a trailing slash, and a failed listing
// leaves the vector empty.
TEST_F(Entries, ListingRefusesWhatIsNotAFolder) {
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing", ENOENT}, {"file.txt", ENOTDIR}, {"fifo", ENOTDIR},
        {"link-dir", ENOTDIR}, {"link-dir/", ENOTDIR}, {"dangling", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirEntry> entries;
        EXPECT_EQ(ListFolder(At(c.name), "*", entries).error, c.error);
        EXPECT_TRUE(entries.empty());
    }
}

}  // namespace
}  // namespace vantor::platform::test
