// What every public entry point does with the entries that are not plain files: links, FIFOs and
// sockets go as names, device nodes are refused, and a command that cannot start is a failure.
// One table per kind of entry, with a row per entry point, so that an entry point that drifts
// from the others shows up as its own row; each row also reads the item's report.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "shred_test_support.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using platform::EntryKind;
using testing::Bytes;
using testing::FolderWatch;
using testing::ListNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::StatOf;
using testing::TempDir;
using testing::WriteFilled;
using Names = std::vector<std::string>;

// An entry point, and whether it is given the entry itself or a folder that holds it.
struct EntryPoint {
    const char* name;
    bool namesTheFolder;
    TShredOutcome (*run)(TShredder&, const std::string& item);
};

TShredOutcome ViaShredItem(TShredder& s, const std::string& item) { return s.ShredItem(item, false, true, false); }
TShredOutcome ViaOverwriteItem(TShredder& s, const std::string& item) {
    return s.OverwriteItem(item, false, true, nullptr, false);
}
TShredOutcome ViaScrubAndDelete(TShredder& s, const std::string& item) { return s.ScrubAndDelete(item); }
TShredOutcome ViaShredFolder(TShredder& s, const std::string& item) { return s.ShredFolder(item, true); }

const EntryPoint kEntryPoints[] = {
    {"ShredItem", false, ViaShredItem},
    {"OverwriteItem", false, ViaOverwriteItem},
    {"ScrubAndDelete", false, ViaScrubAndDelete},
    {"ScrubAndDelete of its folder", true, ViaScrubAndDelete},
    {"ShredFolder of its folder", true, ViaShredFolder},
};

std::string Trace(const EntryPoint& entryPoint, const std::string& row) {
    return std::string(entryPoint.name) + ": " + row;
}

std::size_t Count(const Names& events, const std::string& event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

// The one report whose path ends in `name`: the folders on the way may have been renamed.
TShredReport ReportEndingIn(const testing::ReportLog& reports, const std::string& name) {
    std::vector<TShredReport> found;
    for (const TShredReport& report : reports.All())
        if (report.Path.size() > name.size() && report.Path.compare(report.Path.size() - name.size() - 1,
                                                                    std::string::npos, "/" + name) == 0)
            found.push_back(report);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " reports for " << name << " (expected one)";
        return TShredReport{};
    }
    return found.front();
}

// Links (to a file, to a folder, dangling), FIFOs and sockets are names: never opened or
// followed, nothing written, removed. What a link points to keeps every byte, its mode and its
// time, a folder behind a link its contents.
TEST(EntryPoints, NamesThatAreNotFilesGoAsNamesUnopened) {
    TempDir outside;
    const std::string target = outside / "target";
    const std::string linkedDir = outside / "dir";
    MakeDirs(linkedDir);
    WriteFilled(target, 5000, 't');
    WriteFilled(linkedDir + "/inner", 5000, 'i');
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(chmod((linkedDir + "/inner").c_str(), 0600), 0);
    ASSERT_EQ(chmod(linkedDir.c_str(), 0750), 0);
    const struct stat targetBefore = StatOf(target);

    struct Kind {
        const char* name;
        EntryKind kind;
        std::function<bool(const std::string&)> make;
    };
    const Kind kinds[] = {
        {"to-file", EntryKind::Symlink, [&](const std::string& p) { return symlink(target.c_str(), p.c_str()) == 0; }},
        {"to-dir", EntryKind::Symlink, [&](const std::string& p) { return symlink(linkedDir.c_str(), p.c_str()) == 0; }},
        {"dangling", EntryKind::Symlink, [](const std::string& p) { return symlink("../nowhere", p.c_str()) == 0; }},
        {"fifo", EntryKind::Fifo, [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        {"socket", EntryKind::Socket, testing::MakeSocket},
    };
    for (const EntryPoint& entryPoint : kEntryPoints) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(Trace(entryPoint, kind.name));
            // A folder named for erasure holds the entry one level down, so the walk enters a folder
            // to meet it.
            TempDir scene;
            const std::string box = scene / "box";
            const std::string holder = entryPoint.namesTheFolder ? box + "/sub" : box;
            MakeDirs(holder);
            const std::string entry = holder + "/" + kind.name;
            ASSERT_TRUE(kind.make(entry));
            TShredder shredder;
            std::vector<std::string> overwritten;
            testing::RecordOverwrites(shredder, overwritten);
            testing::ReportLog reports(shredder);
            FolderWatch holderWatch(holder), sceneWatch(scene.Path()), outsideWatch(outside.Path()),
                linkedDirWatch(linkedDir);

            EXPECT_EQ(entryPoint.run(shredder, entryPoint.namesTheFolder ? box : entry), soDone);

            EXPECT_FALSE(PathExists(entry));
            EXPECT_EQ(ListNames(entryPoint.namesTheFolder ? scene.Path() : holder), Names{})
                << "nothing is left beside it";
            EXPECT_TRUE(overwritten.empty());
            for (const Names& events : {holderWatch.Events(), sceneWatch.Events()})
                EXPECT_EQ(Count(events, std::string("opened ") + kind.name), 0u) << ::testing::PrintToString(events);
            EXPECT_EQ(outsideWatch.Events(), Names{});
            EXPECT_EQ(linkedDirWatch.Events(), Names{});

            const TShredReport report = reports.One(entry);
            EXPECT_EQ(report.Outcome, soDone);
            EXPECT_EQ(report.Step, ssNone) << report.Reason;
            EXPECT_FALSE(report.LeftInPlace);
            EXPECT_EQ(report.Kind, kind.kind);
        }
    }
    EXPECT_EQ(ReadFileBytes(target), Bytes(5000, 't'));
    const struct stat targetAfter = StatOf(target);
    EXPECT_EQ(targetAfter.st_mode, targetBefore.st_mode);
    EXPECT_EQ(targetAfter.st_mtim.tv_sec, targetBefore.st_mtim.tv_sec);
    EXPECT_EQ(targetAfter.st_mtim.tv_nsec, targetBefore.st_mtim.tv_nsec);
    EXPECT_EQ(ListNames(linkedDir), Names{"inner"});
    EXPECT_EQ(ReadFileBytes(linkedDir + "/inner"), Bytes(5000, 'i'));
    EXPECT_EQ(StatOf(linkedDir + "/inner").st_mode & 07777, 0600u);
    EXPECT_EQ(StatOf(linkedDir).st_mode & 07777, 0750u);
}

TShredOutcome ViaFileCommand(TShredder& s, const std::string& item) {
    s.FileDirUseInt = false;
    s.ExtFileExe = "true %s";
    return s.ShredItem(item, false, true, false);
}

// A device node is refused wherever it is met, whoever names it (but a block device named to
// OverwriteItem, the one way to overwrite a whole device): nothing is written, renamed or
// re-moded, and nothing is handed to a command. Met in a folder walk, it stops the walk like any
// failure: what the walk reached before it is gone, it and everything after it stay, and the
// folders stay.
TEST(EntryPoints, DeviceNodesAreRefusedAndLeftAlone) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root to make device nodes";
    std::vector<EntryPoint> entryPoints(std::begin(kEntryPoints), std::end(kEntryPoints));
    entryPoints.push_back({"ShredItem with a file command", false, ViaFileCommand});
    struct Kind {
        const char* name;
        mode_t type;
        dev_t device;
        EntryKind kind;
    };
    // A loop minor that no loop device uses: even a wrong open could reach nothing.
    const Kind kinds[] = {{"char", S_IFCHR, makedev(1, 3), EntryKind::CharDevice},
                          {"block", S_IFBLK, makedev(7, 250), EntryKind::BlockDevice}};
    for (const EntryPoint& entryPoint : entryPoints) {
        for (const Kind& kind : kinds) {
            // A block device named to OverwriteItem is what it overwrites whole (test_overwrite).
            if (entryPoint.run == ViaOverwriteItem && kind.type == S_IFBLK) continue;
            SCOPED_TRACE(Trace(entryPoint, kind.name));
            TempDir scene;
            const std::string box = scene / "box";
            MakeDirs(box);
            const bool walked = entryPoint.run == ViaShredFolder;
            if (walked)
                for (const char* name : {"f1", "f2", "f3", "f4"}) WriteFilled(box + "/" + name, 5000, 'A');
            const std::string node = box + "/" + kind.name;
            ASSERT_EQ(mknod(node.c_str(), kind.type | 0640, kind.device), 0);
            const Names order = testing::ListedNames(box);
            TShredder shredder;
            std::vector<std::string> overwritten;
            testing::RecordOverwrites(shredder, overwritten);
            testing::ReportLog reports(shredder);

            EXPECT_EQ(entryPoint.run(shredder, entryPoint.namesTheFolder ? box : node), soFailed);

            // A scrubbed folder may have been renamed before its contents were met.
            const Names folders = ListNames(scene.Path());
            ASSERT_EQ(folders.size(), 1u);
            if (!(entryPoint.run == ViaScrubAndDelete && entryPoint.namesTheFolder)) {
                EXPECT_EQ(folders[0], "box");
            }
            const std::string boxNow = scene / folders[0];
            const struct stat st = StatOf(boxNow + "/" + kind.name);
            EXPECT_EQ(st.st_mode, kind.type | 0640);
            EXPECT_EQ(st.st_rdev, kind.device);
            if (!walked) {
                EXPECT_EQ(ListNames(boxNow), Names{kind.name});
            }
            EXPECT_EQ(std::count(overwritten.begin(), overwritten.end(), node), 0);
            const auto at = std::find(order.begin(), order.end(), kind.name);
            for (auto name = order.begin(); name != order.end(); ++name) {
                if (name != at) {
                    EXPECT_EQ(PathExists(boxNow + "/" + *name), name > at) << *name;
                }
            }

            const TShredReport report = ReportEndingIn(reports, kind.name);
            EXPECT_EQ(report.Outcome, soFailed);
            EXPECT_EQ(report.Step, ssRefusedKind) << report.Reason;
            EXPECT_TRUE(report.LeftInPlace);
            EXPECT_EQ(report.Kind, kind.kind);
        }
    }
}

// A command that cannot be started has done nothing: a failure, whichever command it was, and
// nothing it was meant to destroy is touched by the engine. Each failed item is reported at the
// command step and left in place.
TEST(EntryPoints, CommandThatCannotStartIsAFailure) {
    TempDir tmp;
    const testing::CommandRecorder recorder(tmp);
    std::vector<std::string> programs = testing::ProgramsThatCannotStart(tmp);
    programs.push_back("vantor-no-such-program");  // looked up in PATH
    struct Row {
        const char* what;
        bool folder;               // a folder is named (ShredItem hands it to ShredFolder)
        bool fileCommandBroken;
        bool folderCommandBroken;
        bool filesThenDir;
    };
    const Row rows[] = {
        {"ShredItem of a file, file command", false, true, false, false},
        {"ShredFolder, whole-tree command", true, false, true, false},
        {"ShredFolder, file command, folders scrubbed", true, true, false, false},
        {"ShredFolder, file command, then folder commands", true, true, false, true},
        {"ShredFolder, folder commands after the files", true, false, true, true},
    };
    for (const std::string& program : programs) {
        for (const Row& row : rows) {
            SCOPED_TRACE(program + ": " + row.what);
            TempDir scene;
            const std::string root = scene / "tree";
            MakeDirs(root + "/sub");
            const Names files = row.folder ? Names{root + "/f1", root + "/f2", root + "/sub/inner"} : Names{root + "/f1"};
            for (const std::string& file : files) WriteFilled(file, 100, 'h');
            TShredder shredder;
            testing::ReportLog reports(shredder);
            shredder.FileDirUseInt = false;
            shredder.ExtFileExe = row.fileCommandBroken ? program + " %s" : recorder.Template();
            shredder.ExtDirExe = row.folderCommandBroken ? program + " %s" : (row.filesThenDir ? recorder.Template() : "");
            shredder.ExtShredFilesThenDir = row.filesThenDir;
            // Where the engine awaits commands it processes messages; a wait that does not end
            // fails the test there instead of hanging it.
            shredder.ProcessMessages = [deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30)] {
                if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("still waiting for commands");
            };

            EXPECT_EQ(row.folder ? ViaShredFolder(shredder, root) : ViaShredItem(shredder, files[0]), soFailed);

            EXPECT_TRUE(PathExists(root + "/sub"));
            for (const std::string& file : files) EXPECT_EQ(ReadFileBytes(file), Bytes(100, 'h')) << file;
            std::size_t failed = 0;
            for (const TShredReport& report : reports.All()) {
                if (report.Outcome == soDone) continue;
                EXPECT_TRUE(report.LeftInPlace) << report.Path;
                // The named folder, left in place because an item in it was not erased, says so.
                if (report.Path == root && report.Step == ssRemoveFolder) continue;
                // What the stopped walk did not reach is said to be untouched.
                if (report.Step == ssNotStarted) continue;
                ++failed;
                EXPECT_EQ(report.Step, ssCommand) << report.Path << ": " << report.Reason;
            }
            EXPECT_GE(failed, 1u);
            if (!row.folder) {
                EXPECT_EQ(reports.One(files[0]).Step, ssCommand);
            }
            if (row.folderCommandBroken && !row.filesThenDir) {
                EXPECT_EQ(reports.One(root).Step, ssCommand);
            }
        }
    }
}

}  // namespace
}  // namespace vantor
