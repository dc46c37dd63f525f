/*
 * Checks the pure string helpers for paths and masks against tables: splitting a path into folder
 * and name, stripping a trailing separator, joining with one separator, and wildcard matching.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace vantor::platform {
namespace {

// One row: a path, and the folder part, name part and stripped form expected of it.
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* stripped;
};

// ':' is an ordinary character here: "c:x" has no folder part.
const PathCase kPathCases[] = {
    {"/a/b", "/a/", "b", "/a/b"},
    {"/a/b/", "/a/b/", "", "/a/b"},
    {"/a/b//", "/a/b//", "", "/a/b/"},
    {"b", "", "b", "b"},
    {"", "", "", ""},
    {"/", "/", "", "/"},
    {"./", "./", "", "./"},
    {"a/", "a/", "", "a/"},
    {"ab/", "ab/", "", "ab"},
    {"c:x", "", "c:x", "c:x"},
    {"c:/x", "c:/", "x", "c:/x"},
    {"/dir/.hidden", "/dir/", ".hidden", "/dir/.hidden"},
    {"/two  spaces/n\nl", "/two  spaces/", "n\nl", "/two  spaces/n\nl"},
};

TEST(Paths, FolderNameAndStrip) {
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderPart(c.path), c.folder);
        EXPECT_EQ(NamePart(c.path), c.name);
        // By the table, a trailing separator is removed only when two or more characters precede
        // it: "ab/" becomes "ab", but "a/", "./" and "/" stay, and "/a/b//" loses just one.
        EXPECT_EQ(StripTrailingSeparator(c.path), c.stripped);
        // The split loses nothing: every separator goes to the folder part, so "/a/b//" splits
        // into "/a/b//" and "", and the two rejoin to the input.
        EXPECT_EQ(FolderPart(c.path) + NamePart(c.path), c.path);
    }
}

TEST(Paths, JoinAddsExactlyOneSeparator) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {"c:", "b", "c:/b"},
        {"/a", "", "/a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        // A separator is added only after a non-empty folder that lacks one, so "" joins to the
        // bare name, and "/a" with "" gives "/a/".
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined);
    }
}

TEST(Masks, WildcardsAsTheWindowsSearchKnowsThem) {
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"file.txt", "*", true},
        {"noext", "*", true},
        {".hidden", "*", true},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {"file.txt", "*.txt", true},
        {"file.txt.bak", "*.txt", false},
        {"file.TXT", "*.txt", false},
        {"txt", "*.txt", false},
        {".txt", "*.txt", true},
        {"ab", "?b", true},
        {"b", "?b", false},
        {"abb", "?b", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abcbcd", "a*bcd", true},
        {"abcbc", "a*bcd", false},
        {"aaaaab", "*a*b", true},
        {"x", "x**", true},
        {"", "*", true},
        {"", "?", false},
        {"exact", "exact", true},
        {"exact", "Exact", false},
        {"a*b", "a*b", true},
        {"any", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
        // Matching is case-sensitive; "*.*" also takes names without a dot, an empty mask takes
        // nothing, and "abcbcd" against "a*bcd" needs the star to retry past the first "bc".
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
    }
}

}  // namespace
}  // namespace vantor::platform
