/*
 * Tests TVelFileIterator, which yields the entries below a start folder (files, links and, on
 * request, folder names), by draining NextFile until an empty string. Most tests share a tree with
 * a hidden file, a hidden folder, links to a file and to a folder, and nested subfolders. The
 * cases set RecurseSubDirs, IncludeDirNames and IncludeHiddenDirs before or after SetDirectory and
 * compare with expected paths, sorted unless order is the subject. Other tests cover CountFiles
 * and Restart, OmitStartDirPrefix, a mask that carries a folder part, sorting through case
 * folding, NameLess and the C locale, and folders that cannot be listed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fsiter/file_iterator.h"
#include "fsiter/walk_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Drain;
using testing::MakeDirs;
using testing::Sorted;
using testing::TempDir;
using testing::WriteFileText;

// All the entries NextFile yields for an iterator that is already set up, in the order it gives
// them.
std::vector<std::string> Walk(TVelFileIterator& it) {
    return Drain([&] { return it.NextFile(); });
}

// "$" in an expected path stands for the folder the test built.
std::vector<std::string> Expand(const std::string& folder, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    // Only the first '$' is replaced; each expected path here holds at most one.
    for (std::string p : paths) {
        if (const auto at = p.find('$'); at != std::string::npos) p.replace(at, 1, folder);
        out.push_back(p);
    }
    return out;
}

// S: f1, .hf, lf -> f1, ld -> sub, sub/{f2, deeper/f3, empty/}, .h/f4
class FileIteratorTree : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDirs(tmp_ / "sub/deeper");
        MakeDirs(tmp_ / "sub/empty");
        MakeDirs(tmp_ / ".h");
        for (const char* file : {"f1", ".hf", "sub/f2", "sub/deeper/f3", ".h/f4"}) WriteFileText(tmp_ / file, "x");
        // The links are relative, so they resolve inside the temporary folder. ld names a real
        // folder, which shows that a link is yielded as an entry and is not followed.
        ASSERT_EQ(symlink("f1", (tmp_ / "lf").c_str()), 0);
        ASSERT_EQ(symlink("sub", (tmp_ / "ld").c_str()), 0);
    }
    const std::string& S() const { return tmp_.Path(); }

    TempDir tmp_;
};

TEST_F(FileIteratorTree, WhatEachCallerGets) {
    struct Case {
        const char* who;
        bool recurse, includeDirNames, includeHidden;
        std::vector<std::string> expected;  // sorted
    };
    // Hidden files such as .hf are always yielded. IncludeHiddenDirs decides only whether .h is
    // entered, so with IncludeDirNames set the name .h still comes out. The folder sub/empty
    // appears only as a folder name.
    const Case cases[] = {
        // Links are entries like files: yielded, never entered.
        {"folder shredder", true, false, false, {"$/.hf", "$/f1", "$/ld", "$/lf", "$/sub/deeper/f3", "$/sub/f2"}},
        {"folder shredder, hidden folders too", true, false, true,
         {"$/.h/f4", "$/.hf", "$/f1", "$/ld", "$/lf", "$/sub/deeper/f3", "$/sub/f2"}},
        {"scrub and delete", false, true, false, {"$/.h", "$/.hf", "$/f1", "$/ld", "$/lf", "$/sub"}},
        {"everything with folder names", true, true, false,
         {"$/.h", "$/.hf", "$/f1", "$/ld", "$/lf", "$/sub", "$/sub/deeper", "$/sub/deeper/f3", "$/sub/empty", "$/sub/f2"}},
        {"start folder only", false, false, false, {"$/.hf", "$/f1", "$/ld", "$/lf"}},
    };
    // The settings hold whether they are made before or after the start folder is named.
    for (const bool folderFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.who) + (folderFirst ? ", folder named first" : ""));
            TVelFileIterator it;
            if (folderFirst) it.SetDirectory(S());
            it.RecurseSubDirs = c.recurse;
            it.IncludeDirNames = c.includeDirNames;
            it.IncludeHiddenDirs = c.includeHidden;
            if (!folderFirst) it.SetDirectory(S());
            const std::vector<std::string> walked = Walk(it);
            EXPECT_EQ(Sorted(walked), Expand(S(), c.expected));
            // CountFiles counts folder names too when IncludeDirNames is set: ten entries in the
            // "everything with folder names" case.
            EXPECT_EQ(it.CountFiles(), static_cast<std::int32_t>(c.expected.size()));
        }
    }
}

// A folder's entries come in the file system's order, all of them before any entry of a
// subfolder, and a subfolder's before those of its own subfolders.
TEST_F(FileIteratorTree, EntriesComeFolderByFolderInListingOrder) {
    TVelFileIterator it;
    it.IncludeDirNames = true;
    it.SetDirectory(S());
    std::vector<std::string> expected;
    // Without recursion, the walk is exactly the start folder's listing, so the expectation comes
    // straight from ReaddirOrder.
    for (const std::string& name : testing::ReaddirOrder(S())) expected.push_back(S() + "/" + name);
    EXPECT_EQ(Walk(it), expected);

    it.RecurseSubDirs = true;
    it.IncludeDirNames = false;
    it.Restart();
    const std::vector<std::string> walked = Walk(it);
    // The position of an entry in walked, or walked.size() when it is absent.
    const auto at = [&](const std::string& p) { return std::find(walked.begin(), walked.end(), S() + p) - walked.begin(); };
    EXPECT_LT(at("/f1"), at("/sub/f2"));
    EXPECT_LT(at("/ld"), at("/sub/f2"));
    EXPECT_LT(at("/sub/f2"), at("/sub/deeper/f3"));
}

// The main window counts before it erases: files at every depth, hidden files included, nothing
// in or below a hidden folder, folders themselves not counted. The count leaves it rewound.
TEST_F(FileIteratorTree, MainWindowCountLeavesTheIteratorRewound) {
    TVelFileIterator it;
    // f1, .hf, lf, ld, sub/f2 and sub/deeper/f3 make six; .h/f4 sits inside a hidden folder.
    it.SetFileMask("*.*");
    it.SetSorted(false);
    it.RecurseSubDirs = true;
    it.SetDirectory(S());
    const std::vector<std::string> full = Walk(it);
    it.Restart();
    // Two entries are taken before counting. The count is still the full six, and the next walk is
    // the whole list, so CountFiles must rewind.
    it.NextFile();
    it.NextFile();
    EXPECT_EQ(it.CountFiles(), 6);
    EXPECT_EQ(Walk(it), full);
}

// The walk reads names before it yields them, so a caller may delete what it has just received.
TEST_F(FileIteratorTree, EntriesMayBeDeletedAsTheyAreYielded) {
    TVelFileIterator it;
    it.RecurseSubDirs = true;
    it.SetDirectory(S());
    int deleted = 0;
    for (std::string path = it.NextFile(); !path.empty(); path = it.NextFile()) {
        // Unlinking ld removes only the link, and sub keeps its folders.
        ASSERT_EQ(unlink(path.c_str()), 0) << path;
        ++deleted;
    }
    EXPECT_EQ(deleted, 6);
    // The files are gone, but the folders stay: .h was never entered, and sub lost only the files
    // inside it.
    EXPECT_EQ(testing::ListNames(S()), (std::vector<std::string>{".h", "sub"}));
}

TEST_F(FileIteratorTree, RewindsAfterTheEnd) {
    TVelFileIterator it;
    it.RecurseSubDirs = true;
    it.SetDirectory(S());
    const std::vector<std::string> first = Walk(it);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(it.NextFile(), "");
    EXPECT_EQ(it.NextFile(), "");
    it.Restart();
    EXPECT_EQ(Walk(it), first);
}

TEST(FileIterator, PathFormsAndOmitStartDirPrefix) {
    TempDir tmp;
    const std::string p = tmp.Path();
    MakeDirs(p + "/sub");
    for (const char* file : {"x", "a.txt", "sub/b.txt"}) WriteFileText(p + "/" + file, "x");
    testing::ScopedWorkingDir cwd(p);

    struct Case {
        std::string directory;
        bool omit;
        std::vector<std::string> expected;  // sorted
    };
    // A Directory without a trailing separator is cut as if it had one, since "." and p give bare
    // names too. With p + "//", two characters beyond p are cut: p + "/a.txt" becomes ".txt", p +
    // "/sub/b.txt" becomes "ub/b.txt", and p + "/x" is cut away entirely, becoming "ZZZZ".
    const Case cases[] = {
        {p, false, {"$/a.txt", "$/sub/b.txt", "$/x"}},
        {p + "/", false, {"$/a.txt", "$/sub/b.txt", "$/x"}},
        {".", false, {"./a.txt", "./sub/b.txt", "./x"}},
        {p, true, {"a.txt", "sub/b.txt", "x"}},
        {p + "/", true, {"a.txt", "sub/b.txt", "x"}},
        {".", true, {"a.txt", "sub/b.txt", "x"}},
        {"./", true, {"a.txt", "sub/b.txt", "x"}},
        // The prefix is cut by the length of Directory as given, and a path cut to nothing
        // becomes "ZZZZ".
        {p + "//", true, {".txt", "ZZZZ", "ub/b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Directory = '" + c.directory + "'" + (c.omit ? " omitting it" : ""));
        TVelFileIterator it;
        it.RecurseSubDirs = true;
        it.OmitStartDirPrefix = c.omit;
        it.SetDirectory(c.directory);
        EXPECT_EQ(Sorted(Walk(it)), Expand(p, c.expected));
    }
}

TEST(FileIterator, MaskWithFolderPartSetsDirectoryAndStillEntersEverySubfolder) {
    TempDir tmp;
    const std::string p = tmp.Path();
    MakeDirs(p + "/sub/deeper");
    MakeDirs(p + "/.h");
    for (const char* file : {"a.txt", "b.dat", "sub/c.txt", "sub/deeper/d.txt", ".h/e.txt", ".f.txt"})
        WriteFileText(p + "/" + file, "x");

    TVelFileIterator it;
    it.RecurseSubDirs = true;
    // The folder part goes to Directory (with a trailing separator) and the rest to FileMask.
    it.SetFileMask(p + "/*.txt");
    EXPECT_EQ(it.Directory(), p + "/");
    EXPECT_EQ(it.FileMask(), "*.txt");
    // The mask filters files only. sub and sub/deeper are entered although their names fail
    // "*.txt", the hidden file .f.txt is yielded, and .h/e.txt is not, because .h is a hidden
    // folder.
    EXPECT_EQ(Sorted(Walk(it)), Expand(p, {"$/.f.txt", "$/a.txt", "$/sub/c.txt", "$/sub/deeper/d.txt"}));

    // Changing the mask rewinds, so the next walk starts again from the top of p.
    it.SetFileMask("b*");  // no folder part: Directory stays
    EXPECT_EQ(it.Directory(), p + "/");
    EXPECT_EQ(Walk(it), Expand(p, {"$/b.dat"}));
}

TEST(FileIterator, NothingToYield) {
    TempDir tmp;
    MakeDirs(tmp / "empty");
    MakeDirs(tmp / "onlydirs/a/b");
    WriteFileText(tmp / "file", "x");
    MakeDirs(tmp / "real/inner");
    WriteFileText(tmp / "real/inner/f", "x");
    ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "link").c_str()), 0);

    // Nothing is yielded for an empty path, a missing folder, a regular file, an empty folder, a
    // tree of folders only, or a link to a folder given as the start, with or without a trailing
    // separator.
    for (const std::string& directory : {std::string(), tmp / "missing", tmp / "file", tmp / "empty",
                                         tmp / "onlydirs", tmp / "link", tmp / "link/"}) {
        for (bool recurse : {false, true}) {
            SCOPED_TRACE("Directory = '" + directory + "'" + (recurse ? " recursing" : ""));
            TVelFileIterator it;
            it.RecurseSubDirs = recurse;
            it.SetDirectory(directory);
            EXPECT_EQ(it.NextFile(), "");
            EXPECT_EQ(it.CountFiles(), 0);
        }
    }
}

TEST(FileIterator, IdleUntilRewound) {
    TVelFileIterator it;
    // A Directory is set by default, yet NextFile yields nothing until a walk has been started.
    EXPECT_EQ(it.Directory(), ".");
    EXPECT_EQ(it.FileMask(), "*.*");
    EXPECT_FALSE(it.Sorted());
    EXPECT_EQ(it.NextFile(), "");
}

class SortedNames : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : names_) WriteFileText(tmp_ / name, "x");
    }
    std::vector<std::string> WalkSorted(TVelFileIterator& it) {
        it.SetDirectory(tmp_.Path());
        it.SetSorted(true);
        std::vector<std::string> out;
        for (const std::string& path : Walk(it)) out.push_back(path.substr(tmp_.Path().size() + 1));
        return out;
    }

    TempDir tmp_;
    // Mixed case, digits and dots, to exercise case folding and ties.
    std::vector<const char*> names_ = {"b", "A", "c", "a2", "B1", "a.txt", "A.txt"};
};

// Case-insensitive; names that differ only in case are both kept, in byte order.
TEST_F(SortedNames, IgnoreCaseAndApplyToTheNamesInHand) {
    TVelFileIterator it;
    // Folded, "A" is a prefix of "a.txt" and so comes first. "A.txt" and "a.txt" fold equal and
    // keep byte order, so "A" (0x41) comes before "a" (0x61). "b" comes before "B1" for the same
    // reason as "A" comes before "A.txt".
    const std::vector<std::string> expected = {"A", "A.txt", "a.txt", "a2", "b", "B1", "c"};
    EXPECT_EQ(WalkSorted(it), expected);

    // Switched on with a folder's names in hand, it sorts them at once.
    it.SetSorted(false);
    it.Restart();
    it.SetSorted(true);
    EXPECT_EQ(Walk(it).size(), expected.size());
    it.Restart();
    // The count is seven whether or not the names are sorted.
    EXPECT_EQ(it.CountFiles(), 7);
}

TEST_F(SortedNames, NameLessSeamDecidesTheOrder) {
    TVelFileIterator it;
    // NameLess replaces the comparison entirely: a > b gives plain descending byte order without
    // case folding, so "c" comes first and "A" last.
    it.NameLess = [](const std::string& a, const std::string& b) { return a > b; };
    EXPECT_EQ(WalkSorted(it), (std::vector<std::string>{"c", "b", "a2", "a.txt", "B1", "A.txt", "A"}));
}

// Folding and collation come from the C library's locale, which the application takes from the
// user: in a UTF-8 locale "É" folds to "é", which the byte order would put elsewhere.
TEST(FileIterator, SortedFoldsCaseByTheLocale) {
    // setlocale changes state for the whole process, so the name is kept and restored before the
    // expectation is checked, where later tests see the usual locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "C.utf8")) GTEST_SKIP() << "no UTF-8 locale";
    TempDir tmp;
    for (const char* name : {"\xC3\xA9" "a", "\xC3\x89" "b", "eb"}) WriteFileText(tmp / name, "x");
    TVelFileIterator it;
    it.SetDirectory(tmp.Path());
    it.SetSorted(true);
    const std::vector<std::string> walked = Walk(it);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(walked, Expand(tmp.Path(), {"$/eb", "$/\xC3\xA9" "a", "$/\xC3\x89" "b"}));
}

TEST(FileIterator, FolderThatCannotBeListedContributesNothing) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root to drop to uid 65534";
    TempDir tmp;
    MakeDirs(tmp / "locked");
    MakeDirs(tmp / "open");
    for (const char* file : {"f1", "locked/f2", "open/f3"}) WriteFileText(tmp / file, "x");
    // Uid 65534 may enter tmp but cannot list locked.
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp / "locked").c_str(), 0700), 0);

    const auto lines = testing::WalkAsNobody([&] {
        TVelFileIterator it;
        it.RecurseSubDirs = true;
        it.SetDirectory(tmp.Path());
        std::vector<std::string> out = Sorted(Walk(it));
        // Named as the start folder, locked cannot be listed, so CountFiles gives 0.
        it.SetDirectory(tmp / "locked");
        out.push_back(std::to_string(it.CountFiles()));
        return out;
    });
    ASSERT_TRUE(lines) << "the child could not run as uid 65534";
    // locked/f2 is missing, and locked itself is not yielded because folder names are off.
    EXPECT_EQ(*lines, Expand(tmp.Path(), {"$/f1", "$/open/f3", "0"}));
}

}  // namespace
}  // namespace vantor
