// Names are observed through inotify on the folder: every rename and deletion the scrub makes
// shows up there in order, without a hook in the engine.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/random.h"
#include "engine/shredder.h"
#include "shred_test_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::StatOf;
using testing::Bytes;
using testing::FolderWatch;
using testing::ListNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Shell;
using testing::TempDir;
using testing::WriteFilled;
using Names = std::vector<std::string>;

const std::string kLongName = std::string(245, 'a') + ".aaa";

// The shape of the long name (its letters are random) as it appears in a folder whose path (with its separator) has `folderLength`
// characters: whole up to a 260-character path, else the path is cut to 259 keeping its last.
std::string LongNameIn(std::size_t folderLength) {
    if (folderLength + kLongName.size() <= 260) return kLongName;
    return kLongName.substr(0, 258 - folderLength) + "a";
}

Names Renames(const Names& events) {
    Names renames;
    for (const std::string& event : events)
        if (event.rfind("moved ", 0) == 0 || event.rfind("deleted ", 0) == 0) renames.push_back(event);
    return renames;
}

// True when `name` has the shape of a random rename of `original`: same length, the last dot in
// place, capital letters everywhere else.
bool IsRandomNameOf(const std::string& name, const std::string& original) {
    if (name.size() != original.size()) return false;
    const std::size_t dot = original.rfind('.');
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool ok = i == dot ? name[i] == '.' : (name[i] >= 'A' && name[i] <= 'Z');
        if (!ok) return false;
    }
    return true;
}

void MakeFiles(const std::string& folder, const Names& names) {
    for (const std::string& name : names) WriteFilled(folder + "/" + name, 1, 0);
}

Names Letters(char first) {
    Names letters;
    for (char c = first; c < first + 26; ++c) letters.push_back(std::string(1, c));
    return letters;
}

// Mounts on `where`; unmounts whatever is mounted under `root` when it goes, since the scrub may
// have renamed the folders above the mount.
class Mounted {
public:
    Mounted(const std::string& command, const std::string& where, const std::string& root) : root_(root) {
        ok_ = Shell(command + " '" + where + "' 2>/dev/null") == 0;
    }
    ~Mounted() {
        Shell("awk '{print $5}' /proc/self/mountinfo | grep '^" + root_ + "/' | sort -r | xargs -r -n1 umount -l");
    }
    bool ok() const { return ok_; }

private:
    std::string root_;
    bool ok_ = false;
};

class Scrub : public ::testing::Test {
protected:
    TShredder shredder;
    TempDir dir;
};

// ---- random names -----------------------------------------------------------------------------

TEST_F(Scrub, RandomNameKeepsLengthAndLastDotAndDrawsFromTheEnd) {
    const Names names = {"report.final.txt", "README", ".profile", "x.", ".", "a.b.c"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SharedRandom::Instance().Seed(1234);
        std::vector<std::uint32_t> draws;
        for (std::size_t i = 0; i < name.size(); ++i) draws.push_back(SharedRandom::Instance().Below(26));
        SharedRandom::Instance().Seed(1234);
        const std::string scrubbed = shredder.RandomFileName(dir.Path() + "/", name);
        ASSERT_TRUE(IsRandomNameOf(scrubbed, name)) << scrubbed;
        // One draw per character, the last character taking the first draw.
        std::size_t next = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            if (i == name.rfind('.')) continue;
            EXPECT_EQ(scrubbed[i], static_cast<char>('A' + draws[next++])) << i;
        }
    }
    EXPECT_EQ(shredder.RandomFileName(dir.Path() + "/", ""), "");
}

TEST_F(Scrub, RandomNameRetriesOnATakenNameAndGivesUpAfterFive) {
    const std::string folder = dir.Path() + "/";
    SharedRandom::Instance().Seed(99);
    const std::string first = shredder.RandomFileName(folder, "ab.c");
    const std::string second = shredder.RandomFileName(folder, "ab.c");
    WriteFilled(folder + first, 1, 0);
    SharedRandom::Instance().Seed(99);
    EXPECT_EQ(shredder.RandomFileName(folder, "ab.c"), second) << "the second attempt continues the draws";

    MakeFiles(dir.Path(), Letters('A'));
    EXPECT_EQ(shredder.RandomFileName(folder, "q"), "");
}

// ---- the renames ------------------------------------------------------------------------------

TEST_F(Scrub, RenamesToRandomThenLongThenFirstFreeLetter) {
    struct Case {
        const char* what;
        Names files;
        Names folders;
        std::string item;
        Names expected;  // "R" stands for the random name, "L" for the long name
    };
    const Case cases[] = {
        {"a and b taken", {"a", "b"}, {}, "report.final.txt",
         {"moved R", "moved L", "moved c", "deleted c"}},
        {"all 26 letters taken", Letters('a'), {}, "item.txt",
         {"moved R", "moved L", "moved R", "deleted R"}},
        {"a one-letter name colliding five times", Letters('A'), {}, "q",
         {"moved L", "moved a", "deleted a"}},
        {"a folder named a looks free, and the item stays long", {}, {"a"}, "f",
         {"moved R", "moved L", "deleted L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        MakeFiles(folder.Path(), c.files);
        for (const std::string& sub : c.folders) MakeDirs(folder / sub);
        WriteFilled(folder / c.item, 4096, 0x5A);
        FolderWatch watch(folder.Path());

        EXPECT_EQ(shredder.ScrubAndDelete(folder / c.item), soDone);

        const Names renames = Renames(watch.Events());
        ASSERT_EQ(renames.size(), c.expected.size()) << ::testing::PrintToString(renames);
        std::string random;
        for (std::size_t i = 0; i < renames.size(); ++i) {
            std::string expected = c.expected[i];
            const std::string verb = expected.substr(0, expected.find(' ') + 1);
            std::string name = expected.substr(verb.size());
            if (name == "R") {
                if (random.empty()) {
                    random = renames[i].substr(verb.size());
                    EXPECT_TRUE(IsRandomNameOf(random, c.item)) << random;
                }
                name = random;
            } else if (name == "L") {
                // The long name's letters are drawn afresh for every item. Tested on the expected
                // text: a one-letter item's random name may itself be "L".
                name = renames[i].substr(verb.size());
                EXPECT_TRUE(IsRandomNameOf(name, LongNameIn(folder.Path().size() + 1))) << name;
            }
            EXPECT_EQ(renames[i], verb + name);
        }
        Names left = c.files;
        left.insert(left.end(), c.folders.begin(), c.folders.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(ListNames(folder.Path()), left) << "nothing but the item is touched";
    }
}

// Files erased side by side in one folder each go through all three renames: none is left
// under its first random name because another took the long name or the letter it wanted.
TEST_F(Scrub, FilesScrubbedAtOnceInOneFolderEachGetEveryRename) {
    constexpr int kFiles = 16;
    for (int i = 0; i < kFiles; ++i) WriteFilled(dir / ("file" + std::to_string(i) + ".txt"), 4096, 0x5A);
    FolderWatch watch(dir.Path());
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    for (int i = 0; i < kFiles; ++i) {
        workers.emplace_back([&, i] {
            TShredder own;
            ++ready;
            while (ready < kFiles) std::this_thread::yield();
            EXPECT_EQ(own.ScrubAndDelete(dir / ("file" + std::to_string(i) + ".txt")), soDone);
        });
    }
    for (std::thread& worker : workers) worker.join();

    int longNames = 0, letters = 0;
    for (const std::string& event : Renames(watch.Events())) {
        if (event.rfind("moved ", 0) != 0) continue;
        const std::string name = event.substr(6);
        if (IsRandomNameOf(name, LongNameIn(dir.Path().size() + 1))) ++longNames;
        else if (name.size() == 1) ++letters;
    }
    EXPECT_EQ(longNames, kFiles);
    EXPECT_EQ(letters, kFiles);
    EXPECT_EQ(ListNames(dir.Path()), Names{});
}

// The long path is cut to 259 characters past 260, but never into the folder part. A relative
// path is made absolute first, so the folder part counted is the absolute one.
TEST_F(Scrub, LongNameIsCutOnlyWhereTheFolderStaysWhole) {
    const std::string base = dir.Path() + "/";
    for (const std::size_t folderLength : {base.size(), base.size() + 11, std::size_t{100}, std::size_t{257},
                                           std::size_t{258}, std::size_t{400}}) {
        SCOPED_TRACE(folderLength);
        std::string folder = base;
        while (folder.size() < folderLength) {
            const std::size_t part = std::min<std::size_t>(200, folderLength - folder.size() - 1);
            folder += std::string(part, static_cast<char>('a' + folderLength % 26)) + "/";
        }
        if (folder.size() > base.size()) MakeDirs(folder.substr(0, folder.size() - 1));
        ASSERT_EQ(folder.size(), folderLength);
        WriteFilled(folder + "file", 10, 1);
        FolderWatch watch(folder);

        {
            // Named relative to the folder: the same absolute folder part decides.
            testing::CurrentDirGuard here(folder);
            EXPECT_EQ(shredder.ScrubAndDelete("file"), soDone);
        }

        const Names renames = Renames(watch.Events());
        if (folderLength >= 258) {
            // No long rename, and so no one-letter rename after it.
            ASSERT_EQ(renames.size(), 2u) << ::testing::PrintToString(renames);
            EXPECT_EQ(renames[1], "deleted " + renames[0].substr(6));
        } else {
            ASSERT_EQ(renames.size(), 4u) << ::testing::PrintToString(renames);
            EXPECT_TRUE(IsRandomNameOf(renames[1].substr(6), LongNameIn(folderLength))) << renames[1];
            EXPECT_EQ(renames[2], "moved a");
        }
        EXPECT_EQ(ListNames(folder), Names{});
        if (folder.size() > base.size()) Shell("rm -rf '" + base + std::string(1, folder[base.size()]) + "'*");
    }
}

// ---- files ------------------------------------------------------------------------------------

TEST_F(Scrub, FileIsEmptiedAndDatedToNineteenEightyLocalBeforeItGoes) {
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    setenv("TZ", "XYZ-3", 1);  // three hours east of Greenwich
    tzset();
    MakeDirs(dir / "work");
    WriteFilled(dir / "work/data.bin", 100000, 0x5A);
    // A descriptor held open (without a lock) outlives the deletion and shows what the scrub left.
    const int held = open((dir / "work/data.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    EXPECT_EQ(shredder.ScrubAndDelete(dir / "work/data.bin"), soDone);

    if (oldZone) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(ListNames(dir / "work"), Names{});
    struct stat st {};
    ASSERT_EQ(fstat(held, &st), 0);
    close(held);
    EXPECT_EQ(st.st_size, 0);
    const std::time_t midnight1980Local = 315532800 - 3 * 3600;
    EXPECT_EQ(st.st_mtime, midnight1980Local);
    EXPECT_EQ(st.st_atime, midnight1980Local);
}

TEST_F(Scrub, LockedFileIsLeftUnderItsNameAndFails) {
    WriteFilled(dir / "held.doc", 5000, 0x33);
    const int holder = open((dir / "held.doc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(shredder.ScrubAndDelete(dir / "held.doc"), soFailed);

    close(holder);
    EXPECT_EQ(ListNames(dir.Path()), Names{"held.doc"});
    EXPECT_EQ(ReadFileBytes(dir / "held.doc"), Bytes(5000, 0x33));
}

// A read-only file cannot be overwritten, so it is neither renamed, emptied nor deleted: the
// scrub changes no attributes, clearing them is the caller's business.
TEST_F(Scrub, ReadOnlyFileFailsWithItsContentsAndModeKept) {
    WriteFilled(dir / "ro.txt", 3000, 0x44);
    ASSERT_EQ(chmod((dir / "ro.txt").c_str(), 0444), 0);

    EXPECT_EQ(shredder.ScrubAndDelete(dir / "ro.txt"), soFailed);

    ASSERT_EQ(ListNames(dir.Path()), Names{"ro.txt"});
    EXPECT_EQ(ReadFileBytes(dir / "ro.txt"), Bytes(3000, 0x44));
    EXPECT_EQ(StatOf(dir / "ro.txt").st_mode & 07777, 0444u);
}

TEST_F(Scrub, MissingPathsFail) {
    for (const std::string& path : {dir / "missing", dir / "missing/", dir / "missing/deeper", std::string()}) {
        EXPECT_EQ(shredder.ScrubAndDelete(path), soFailed) << path;
    }
    EXPECT_EQ(ListNames(dir.Path()), Names{});
}

// ---- folders ----------------------------------------------------------------------------------

TEST_F(Scrub, FolderWithAHiddenSubfolderIsScrubbedEntryByEntry) {
    MakeDirs(dir / "top/.hidden/.deeper");
    MakeDirs(dir / "keep");
    WriteFilled(dir / "top/visible.txt", 10, 1);
    WriteFilled(dir / "top/.dotfile", 10, 2);
    WriteFilled(dir / "top/.hidden/inner.bin", 8192, 3);
    WriteFilled(dir / "top/.hidden/.deeper/g", 10, 4);
    ASSERT_EQ(link((dir / "top/.hidden/inner.bin").c_str(), (dir / "keep/inner.bin").c_str()), 0);

    EXPECT_EQ(shredder.ScrubAndDelete(dir / "top/"), soDone);

    EXPECT_EQ(ListNames(dir.Path()), Names{"keep"});
    // Its data was overwritten before the name went; the other name keeps its length.
    const Bytes kept = ReadFileBytes(dir / "keep/inner.bin");
    EXPECT_EQ(kept.size(), 8192u);
    EXPECT_LT(std::count(kept.begin(), kept.end(), 3), 200) << "overwritten, not merely unlinked";
}

// A folder whose own folder is immutable cannot be renamed or removed: its contents go, it stays.
TEST_F(Scrub, FolderThatCannotBeRemovedFailsAfterItsContentsAreGone) {
    if (!testing::IsRoot()) GTEST_SKIP() << "chattr +i needs root";
    MakeDirs(dir / "parent/victim/sub");
    WriteFilled(dir / "parent/victim/f1", 10, 1);
    WriteFilled(dir / "parent/victim/sub/f2", 10, 2);
    if (Shell("chattr +i '" + dir / "parent" + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "the temporary folder's file system has no immutable flag";

    EXPECT_EQ(shredder.ScrubAndDelete(dir / "parent/victim"), soFailed);

    Shell("chattr -i '" + dir / "parent" + "'");
    EXPECT_EQ(ListNames(dir / "parent"), Names{"victim"});
    EXPECT_EQ(ListNames(dir / "parent/victim"), Names{});
}

// Whatever is mounted inside a scrubbed folder belongs to another tree: the scrub stops there.
TEST_F(Scrub, MountsInsideAFolderAreNeverCrossed) {
    if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
    struct Case {
        const char* what;
        bool file;
        std::string mount;  // the mount command, given the source where it needs one
    };
    MakeDirs(dir / "source");
    WriteFilled(dir / "source/inner", 100, 0x66);
    WriteFilled(dir / "source-file", 100, 0x67);
    const Case cases[] = {
        {"tmpfs on a subfolder", false, "mount -t tmpfs -o size=1m none"},
        {"a folder of the same file system bound on a subfolder", false, "mount --bind '" + dir / "source" + "'"},
        {"a file bound on a file", true, "mount --bind '" + dir / "source-file" + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        MakeDirs(folder / "p");
        WriteFilled(folder / "p/before", 10, 1);
        if (c.file) WriteFilled(folder / "p/m", 1, 0);
        else MakeDirs(folder / "p/m");
        Mounted mounted(c.mount, folder / "p/m", folder.Path());
        if (!mounted.ok()) GTEST_SKIP() << "cannot mount: " << c.mount;
        if (!c.file && c.mount.find("tmpfs") != std::string::npos) WriteFilled(folder / "p/m/inner", 100, 0x66);

        EXPECT_EQ(shredder.ScrubAndDelete(folder / "p"), soFailed);

        ASSERT_EQ(ListNames(folder.Path()).size(), 1u);
        const std::string p = folder / ListNames(folder.Path())[0];
        EXPECT_TRUE(PathExists(p + "/m")) << "the mount keeps its name";
        EXPECT_EQ(ReadFileBytes(c.file ? p + "/m" : p + "/m/inner"), Bytes(100, c.file ? 0x67 : 0x66));
    }
    EXPECT_EQ(ReadFileBytes(dir / "source/inner"), Bytes(100, 0x66));
    EXPECT_EQ(ReadFileBytes(dir / "source-file"), Bytes(100, 0x67));
}

}  // namespace
}  // namespace vantor
