// Several files of a folder erase in flight: the reports are complete and come in the walk's
// order, and a cancel or a failure stops the walk as it does with one file at a time.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFilled;

constexpr int kFolders = 4;
constexpr int kFilesPerFolder = 40;

// The same tree under `root`, file by file in the same order of creation.
std::vector<std::string> BuildTree(const std::string& root) {
    std::vector<std::string> files;
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = root + "/d" + std::to_string(f) + "/inner";
        MakeDirs(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            files.push_back(folder + "/f" + std::to_string(i));
            WriteFilled(files.back(), 3000 + static_cast<std::size_t>(i), 'o');
        }
    }
    return files;
}

struct Reports {
    std::mutex mutex;
    std::vector<TShredReport> all;
    void Attach(TShredder& shredder) {
        shredder.OnItemReport = [this](TShredder&, const TShredReport& report) {
            const std::lock_guard lock(mutex);
            all.push_back(report);
        };
    }
    // The reported paths with `root` cut off.
    std::vector<std::string> Relative(const std::string& root) const {
        std::vector<std::string> paths;
        for (const TShredReport& report : all) paths.push_back(report.Path.substr(root.size()));
        return paths;
    }
};

TEST(FilePool, EveryItemIsReportedOnceInTheWalksOrder) {
    TempDir dir;
    std::vector<std::vector<std::string>> orders;
    for (const int inFlight : {1, 4, 8}) {
        const std::string root = dir / ("tree" + std::to_string(inFlight));
        BuildTree(root);
        TShredder shredder;
        shredder.FilesInFlight = inFlight;
        Reports reports;
        reports.Attach(shredder);

        ASSERT_EQ(shredder.ShredItem(root, false, true, false), soDone) << inFlight;
        EXPECT_FALSE(PathExists(root));
        // Files, their folders and the named one, each once.
        ASSERT_EQ(reports.all.size(), static_cast<std::size_t>(kFolders * kFilesPerFolder + 2 * kFolders + 1));
        for (const TShredReport& report : reports.all) {
            EXPECT_EQ(report.Outcome, soDone) << report.Path;
            if (report.Kind == platform::EntryKind::Regular) {
                EXPECT_EQ(report.PassesCompleted, 1) << report.Path;
            }
        }
        orders.push_back(reports.Relative(root));
    }
    // Listing orders of same-named trees built alike agree on one file system.
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);
}

// Whatever stops the walk, no file is ever deleted unless its report says it was done, a file
// left behind keeps its name, and every folder stays.
void ExpectStoppedCleanly(const std::vector<std::string>& files, const Reports& reports, const std::string& root) {
    std::map<std::string, const TShredReport*> reported;
    for (const TShredReport& report : reports.all) {
        EXPECT_TRUE(reported.emplace(report.Path, &report).second) << "two reports for " << report.Path;
    }
    // Every file has its report: the files the stopped walk did not reach say so, and are untouched.
    for (const std::string& file : files) {
        const auto found = reported.find(file);
        ASSERT_NE(found, reported.end()) << "no report for " << file;
        if (found->second->Step == ssNotStarted) {
            EXPECT_TRUE(found->second->LeftInPlace);
            EXPECT_EQ(ReadFileBytes(file), Bytes(ReadFileBytes(file).size(), 'o')) << "untouched: " << file;
        } else {
            EXPECT_EQ(PathExists(file), found->second->Outcome != soDone) << file;
        }
    }
    for (int f = 0; f < kFolders; ++f) EXPECT_TRUE(PathExists(root + "/d" + std::to_string(f) + "/inner"));
}

TEST(FilePool, ACancelStopsEveryWorker) {
    TempDir dir;
    const std::string root = dir / "tree";
    const std::vector<std::string> files = BuildTree(root);
    TShredder shredder;
    shredder.FilesInFlight = 4;
    shredder.IntMethod = smGutmann;
    std::atomic<int> checks{0};
    shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = ++checks > 400; };
    Reports reports;
    reports.Attach(shredder);

    EXPECT_EQ(shredder.ShredItem(root, false, true, false), soInterrupted);

    ExpectStoppedCleanly(files, reports, root);
    int interrupted = 0;
    for (const TShredReport& report : reports.all) interrupted += report.Outcome == soInterrupted;
    EXPECT_GE(interrupted, 1);
    std::size_t reached = 0;
    for (const TShredReport& report : reports.all) reached += report.Kind == platform::EntryKind::Regular && report.Step != ssNotStarted;
    EXPECT_LT(reached, files.size());
}

TEST(FilePool, ALockedFileInTheMiddleFailsTheErase) {
    TempDir dir;
    const std::string root = dir / "tree";
    const std::vector<std::string> files = BuildTree(root);
    const std::string locked = files[files.size() / 2];
    const int holder = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    TShredder shredder;
    shredder.FilesInFlight = 4;
    Reports reports;
    reports.Attach(shredder);

    EXPECT_EQ(shredder.ShredItem(root, false, true, false), soFailed);
    close(holder);

    ExpectStoppedCleanly(files, reports, root);
    bool seen = false;
    for (const TShredReport& report : reports.all) {
        if (report.Path != locked) continue;
        seen = true;
        EXPECT_EQ(report.Step, ssOpen);
        EXPECT_EQ(report.Error, EBUSY);
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(ReadFileBytes(locked), Bytes(ReadFileBytes(locked).size(), 'o'));
}

}  // namespace
}  // namespace vantor
