/*
 * Tests TVelDirIterator's walk over folders against real temporary trees: the order of normal and
 * reverse walks, the forms of the start folder, hidden folders, links, the mask, rewinding, and
 * folders that cannot be listed. Each test builds a tree with the fixtures and sets ReverseFormat,
 * IncludeHiddenDirs and the mask before SetDirectory, as WalkOf does. It then reads NextDir until
 * it returns an empty string, which marks the end of the walk. Where sibling order matters, the
 * expectation is chosen from ReaddirOrder. Elsewhere the results are sorted before they are
 * compared.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fsiter/dir_iterator.h"
#include "fsiter/walk_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Drain;
using testing::MakeDirs;
using testing::ReaddirOrder;
using testing::Sorted;
using testing::TempDir;
using testing::WriteFileText;

// All the folders NextDir yields for an iterator that is already set up, in the order it gives
// them.
std::vector<std::string> Walk(TVelDirIterator& it) {
    return Drain([&] { return it.NextDir(); });
}

// The settings are applied before SetDirectory, so the walk starts with them in force; "*.*" is
// the mask a new iterator already has.
std::vector<std::string> WalkOf(const std::string& start, bool reverse = false, bool hidden = false,
                                 const std::string& mask = "*.*") {
    TVelDirIterator it;
    it.ReverseFormat = reverse;
    it.IncludeHiddenDirs = hidden;
    it.SetDirMask(mask);
    it.SetDirectory(start);
    return Walk(it);
}

// Turns suffixes such as "/A" into full paths; the suffix "" gives the prefix itself, which is the
// start folder.
std::vector<std::string> Prefixed(const std::string& prefix, const std::vector<std::string>& suffixes) {
    std::vector<std::string> out;
    for (const std::string& s : suffixes) out.push_back(prefix + s);
    return out;
}

// S holds A and B (and a file), B holds C. Siblings come in the order the file system lists
// them, so the expectation is picked by where readdir puts A relative to B.
TEST(DirIterator, NormalAndReverseOrdersFollowTheListing) {
    TempDir tmp;
    MakeDirs(tmp / "A");
    MakeDirs(tmp / "B/C");
    WriteFileText(tmp / "f", "x");
    WriteFileText(tmp / "B/g", "x");
    const std::vector<std::string> listed = ReaddirOrder(tmp.Path());
    // True when readdir lists A before B; both names are present, so neither find returns the end
    // iterator.
    const bool aFirst = std::find(listed.begin(), listed.end(), "A") < std::find(listed.begin(), listed.end(), "B");

    struct Case {
        bool reverse;
        std::vector<std::string> aFirst, bFirst;
    };
    // Siblings keep listing order in both forms. Normal order puts each folder before its own
    // subfolders. Reverse puts each subtree's folders before its root and the start folder last.
    // It is not the normal order backwards: with A first, normal gives "", A, B, B/C and reverse
    // gives A, B/C, B, "".
    const Case cases[] = {
        {false, {"", "/A", "/B", "/B/C"}, {"", "/B", "/B/C", "/A"}},
        {true, {"/A", "/B/C", "/B", ""}, {"/B/C", "/B", "/A", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reverse ? "reverse" : "normal");
        EXPECT_EQ(WalkOf(tmp.Path(), c.reverse), Prefixed(tmp.Path(), aFirst ? c.aFirst : c.bFirst));
    }
}

TEST(DirIterator, StartFolderForms) {
    TempDir tmp;
    MakeDirs(tmp / "S/sub");
    WriteFileText(tmp / "file", "x");
    const std::string s = tmp / "S";
    // Gives "." and "./" the meaning S for the relative cases.
    testing::ScopedWorkingDir cwd(s);

    struct Case {
        std::string directory;
        std::vector<std::string> normal;  // the reverse order yields the same, backwards
    };
    // A trailing separator on an absolute start folder is dropped, but "." becomes "./". An empty
    // Directory yields nothing. A missing folder or a regular file is yielded once, exactly as
    // given.
    const Case cases[] = {
        {s, {s, s + "/sub"}},
        {s + "/", {s, s + "/sub"}},
        {".", {"./", "./sub"}},
        {"./", {"./", "./sub"}},
        {"", {}},
        {tmp / "missing", {tmp / "missing"}},  // yielded once although it cannot be listed
        {tmp / "file", {tmp / "file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Directory = '" + c.directory + "'");
        EXPECT_EQ(WalkOf(c.directory), c.normal);
        // Reversing the normal list is a valid expectation here only because each case has at most
        // one subfolder.
        EXPECT_EQ(WalkOf(c.directory, true), std::vector<std::string>(c.normal.rbegin(), c.normal.rend()));
    }
}

// "/" is yielded unchanged, and the paths below it start with a single separator, not "//".
TEST(DirIterator, RootFolderKeepsItsSeparator) {
    TVelDirIterator it;
    it.SetDirectory("/");
    EXPECT_EQ(it.NextDir(), "/");
    const std::string first = it.NextDir();
    ASSERT_GT(first.size(), 1u);
    EXPECT_EQ(first[0], '/');
    EXPECT_NE(first[1], '/');
}

TEST(DirIterator, HiddenSubfoldersOnlyWithIncludeHiddenDirs) {
    TempDir tmp;
    MakeDirs(tmp / "A");
    MakeDirs(tmp / ".h/D");
    MakeDirs(tmp / "A/.g");
    const std::string s = tmp.Path();

    struct Case {
        std::string start;
        bool includeHidden;
        std::vector<std::string> expected;  // sorted
    };
    // A name that starts with a dot is hidden. Without IncludeHiddenDirs, both .h with everything
    // below it and A/.g are left out.
    const Case cases[] = {
        {s, false, {s, s + "/A"}},
        {s, true, {s, s + "/.h", s + "/.h/D", s + "/A", s + "/A/.g"}},
        {s + "/.h", false, {s + "/.h", s + "/.h/D"}},  // the start folder is walked whatever its name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + (c.includeHidden ? " with hidden" : ""));
        EXPECT_EQ(Sorted(WalkOf(c.start, false, c.includeHidden)), c.expected);
        EXPECT_EQ(Sorted(WalkOf(c.start, true, c.includeHidden)), c.expected);
    }
}

TEST(DirIterator, LinkedFoldersAreNeitherEnteredNorYielded) {
    TempDir tmp, outside;
    MakeDirs(tmp / "A/X");
    MakeDirs(outside / "Y");
    ASSERT_EQ(symlink((tmp / "A").c_str(), (tmp / "toA").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp / "out").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);

    // None of the three links (to a folder inside, to one outside, and a dangling one) is yielded
    // or entered, and IncludeHiddenDirs makes no difference to them.
    for (bool hidden : {false, true})
        EXPECT_EQ(Sorted(WalkOf(tmp.Path(), false, hidden)), Prefixed(tmp.Path(), {"", "/A", "/A/X"}));
    // Named as the start folder, a link is yielded as given but not walked into.
    EXPECT_EQ(WalkOf(tmp / "out"), std::vector<std::string>{tmp / "out"});
    // The trailing separator is dropped here as it is for an ordinary folder.
    EXPECT_EQ(WalkOf(tmp / "out/"), std::vector<std::string>{tmp / "out"});
}

TEST(DirIterator, MaskStopsTheDescentAtEveryDepth) {
    TempDir tmp;
    MakeDirs(tmp / "ab/ac");
    MakeDirs(tmp / "ab/b2/a3");
    MakeDirs(tmp / "b/a4");
    MakeDirs(tmp / "Ab");
    // The mask is case-sensitive, so "Ab" is left out. A folder that fails the mask is not
    // entered: a4 and a3 match but are never reached under b and b2. The start folder is yielded
    // whatever the mask.
    EXPECT_EQ(Sorted(WalkOf(tmp.Path(), false, false, "a*")), Prefixed(tmp.Path(), {"", "/ab", "/ab/ac"}));
    EXPECT_EQ(Sorted(WalkOf(tmp.Path(), true, false, "a*")), Prefixed(tmp.Path(), {"", "/ab", "/ab/ac"}));
}

TEST(DirIterator, RewindsAfterTheEndAndOnEveryWrite) {
    TempDir tmp;
    MakeDirs(tmp / "A");
    MakeDirs(tmp / "B/C");
    TVelDirIterator it;
    it.SetDirectory(tmp.Path());
    const std::vector<std::string> first = Walk(it);
    // The start folder, A, B and B/C.
    ASSERT_EQ(first.size(), 4u);
    // Once the walk has ended, NextDir keeps returning empty until Restart.
    EXPECT_EQ(it.NextDir(), "");
    EXPECT_EQ(it.NextDir(), "");
    it.Restart();
    EXPECT_EQ(Walk(it), first);

    it.Restart();
    it.NextDir();
    it.NextDir();
    // Setting the mask partway through rewinds the walk; "*" matches every name here, so the new
    // walk equals the first.
    it.SetDirMask("*");
    EXPECT_EQ(Walk(it), first);
    it.NextDir();
    // SetDirectory partway through also starts a fresh walk, from the new folder.
    it.SetDirectory(tmp / "B");
    EXPECT_EQ(Walk(it), Prefixed(tmp.Path(), {"/B", "/B/C"}));
}

TEST(DirIterator, IdleUntilDirectoryIsSet) {
    TVelDirIterator it;
    EXPECT_EQ(it.DirMask(), "*.*");
    // Without SetDirectory there is nothing to walk, so NextDir returns empty at once.
    EXPECT_EQ(it.NextDir(), "");
}

// What the folder shredder relies on: in reverse order each folder may be removed as soon as it
// is received.
TEST(DirIterator, ReverseOrderLetsEachFolderBeRemovedOnReceipt) {
    TempDir tmp;
    const std::string s = tmp / "S";
    // S, A, A/X, A/X/Y, B, B/C and D: seven folders in all.
    MakeDirs(s + "/A/X/Y");
    MakeDirs(s + "/B/C");
    MakeDirs(s + "/D");
    TVelDirIterator it;
    it.ReverseFormat = true;
    it.SetDirectory(s);
    std::size_t removed = 0;
    for (std::string dir = it.NextDir(); !dir.empty(); dir = it.NextDir()) {
        // rmdir succeeds only on an empty folder, so each success shows that every subfolder of
        // dir was received before dir itself.
        ASSERT_EQ(rmdir(dir.c_str()), 0) << dir;
        ++removed;
    }
    EXPECT_EQ(removed, 7u);
    EXPECT_FALSE(testing::PathExists(s));
}

TEST(DirIterator, FolderThatCannotBeListedIsYieldedWithNothingBelow) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root to drop to uid 65534";
    TempDir tmp;
    MakeDirs(tmp / "locked/inner");
    MakeDirs(tmp / "open/inner");
    // Uid 65534 may enter tmp but cannot list locked, whose owner is root.
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp / "locked").c_str(), 0700), 0);

    // Both walks run in a child as uid 65534, and their lines come back together; the assertion
    // message below reports when the child could not become that user.
    const auto lines = testing::WalkAsNobody([&] {
        std::vector<std::string> out = Sorted(WalkOf(tmp.Path()));
        // Separates the sorted walk of tmp from the reverse walk that starts at locked.
        out.push_back("--");
        for (const std::string& dir : WalkOf(tmp / "locked", true)) out.push_back(dir);
        return out;
    });
    ASSERT_TRUE(lines) << "the child could not run as uid 65534";
    // locked is yielded, but locked/inner is not; a walk that starts at locked yields only locked.
    std::vector<std::string> expected = Prefixed(tmp.Path(), {"", "/locked", "/open", "/open/inner"});
    expected.push_back("--");
    expected.push_back(tmp / "locked");
    EXPECT_EQ(*lines, expected);
}

}  // namespace
}  // namespace vantor
