// The same attacks against every feature that destroys or judges: the erase of a tree, keep mode
// on a tree, the erase of a folder's own files, a segment overwrite, and the plan that the dry run
// and the counts read. Whatever the attack, nothing outside what the user named may change, every
// item is reported once per run, and the plan refuses exactly what the erase refuses.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "engine/walk_plan.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using platform::EntryKind;
using testing::Bytes;
using testing::Fingerprint;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Repeated;
using testing::ScopedMount;
using testing::StatOf;
using testing::TempDir;
using testing::WriteFileBytes;

enum class Feature { Erase, Keep, TopFiles, Segment, Plan };

const char* FeatureName(Feature feature) {
    switch (feature) {
        case Feature::Erase: return "Erase";
        case Feature::Keep: return "Keep";
        case Feature::TopFiles: return "TopFiles";
        case Feature::Segment: return "Segment";
        case Feature::Plan: return "Plan";
    }
    return "?";
}

void PrintTo(Feature feature, std::ostream* out) { *out << FeatureName(feature); }

std::string ParamName(const ::testing::TestParamInfo<Feature>& info) { return FeatureName(info.param); }

// The segment every Segment run overwrites: inside the smallest file of these trees.
constexpr std::uint64_t kSegmentOffset = 4;
constexpr std::uint64_t kSegmentLength = 8;

// One item as a run reported it, or as the plan visited it.
struct Seen {
    std::string path;
    EntryKind kind = EntryKind::Missing;
    TShredStep step = ssNone;
    bool refused = false;  // not done (a report), or a refusal (the plan)
    std::uint64_t size = 0;
    bool leftInPlace = false;
    bool segment = false;
    std::uint64_t otherNames = 0;
    std::string reason;
    TPlannedAction action = TPlannedAction::Refuse;  // the plan's only
};

struct RunResult {
    TShredOutcome outcome = soDone;  // a plan: soDone when it went to the end
    std::vector<Seen> seen;

    std::vector<Seen> For(const std::string& path) const {
        std::vector<Seen> found;
        for (const Seen& item : seen)
            if (item.path == path) found.push_back(item);
        return found;
    }
    // The one record of `path`; a failure is recorded when there is none or more than one.
    Seen One(const std::string& path) const {
        const std::vector<Seen> found = For(path);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " records of " << path << " (expected one):" << Listing();
            return Seen{};
        }
        return found.front();
    }
    bool AnyBelow(const std::string& folder) const {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const Seen& item) { return item.path.rfind(folder + "/", 0) == 0; });
    }
    std::string Listing() const {
        std::string text;
        for (const Seen& item : seen)
            text += "\n  " + item.path + (item.refused ? " refused " : " ") + ShredStepName(item.step) +
                    (item.reason.empty() ? "" : ": " + item.reason);
        return text;
    }
};

// Runs `feature` on `item`. `onFile` is called, by the walk's own thread, as each regular file is
// about to be written (for the plan: as each is visited), so that an attack can land at a chosen
// point of the walk.
RunResult RunFeature(Feature feature, const std::string& item,
                     const std::function<void(const std::string&)>& onFile = {}, std::int32_t filesInFlight = 1) {
    RunResult result;
    std::mutex mutex;
    auto fire = [&](const std::string& path) {
        if (onFile) onFile(path);
    };
    if (feature == Feature::Plan) {
        const bool finished = PlanErase(item, TPlanOptions{}, [&](const TPlannedItem& planned) {
            Seen seen;
            seen.path = planned.Path;
            seen.kind = planned.Kind;
            seen.step = planned.Step;
            seen.refused = planned.Action == TPlannedAction::Refuse;
            seen.size = planned.Size;
            seen.action = planned.Action;
            seen.reason = planned.Reason;
            result.seen.push_back(seen);
            if (planned.Kind == EntryKind::Regular) fire(planned.Path);
        });
        result.outcome = finished ? soDone : soInterrupted;
        return result;
    }
    TShredder shredder;
    shredder.IntMethod = smOnes;
    shredder.FilesInFlight = filesInFlight;
    // As the command line erases: on past a refused item, so that every attack in the tree is met.
    shredder.ContinueAfterFailure = true;
    shredder.IntSegmentOffset = kSegmentOffset;
    shredder.IntSegmentLength = kSegmentLength;
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string& path, std::int32_t pass, std::int32_t) {
        if (pass == 1) fire(path);
    };
    shredder.OnItemReport = [&](TShredder&, const TShredReport& report) {
        Seen seen;
        seen.path = report.Path;
        seen.kind = report.Kind;
        seen.step = report.Step;
        seen.refused = report.Outcome != soDone;
        seen.size = report.Size;
        seen.leftInPlace = report.LeftInPlace;
        seen.segment = report.Segment;
        seen.otherNames = report.OtherNames;
        seen.reason = report.Reason;
        std::lock_guard<std::mutex> lock(mutex);
        result.seen.push_back(seen);
    };
    switch (feature) {
        case Feature::Erase: result.outcome = shredder.ShredItem(item, false, true, false); break;
        case Feature::Keep: result.outcome = shredder.OverwriteFolder(item, true); break;
        case Feature::TopFiles: result.outcome = shredder.ShredFolderFiles(item, true); break;
        case Feature::Segment: result.outcome = shredder.ShredItem(item, true, true, false); break;
        case Feature::Plan: break;
    }
    return result;
}

// No item twice in one run: a walk that met an entry twice (through a link, a mount, a second
// listing) would show it here.
void ExpectEachOnce(const RunResult& run, const std::string& label) {
    std::map<std::string, int> counts;
    for (const Seen& item : run.seen) ++counts[item.path];
    for (const auto& [path, count] : counts) EXPECT_EQ(count, 1) << label << ": " << path << " reported " << count << " times";
}

std::string Name(const char* prefix, int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d", prefix, i);
    return buffer;
}

void Files(const std::string& folder, const char* prefix, int count, std::size_t size, char fill) {
    MakeDirs(folder);
    for (int i = 0; i < count; ++i) testing::WriteFilled(folder + "/" + Name(prefix, i), size, static_cast<std::uint8_t>(fill));
}

// The file holds smOnes' 0xFF in the segment that every Segment run overwrites, and what it held
// everywhere else.
void ExpectOnlyTheSegmentWritten(const Bytes& after, const Bytes& original) {
    ASSERT_EQ(after.size(), original.size()) << "a segment overwrite changed the file's length";
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool inSegment = i >= kSegmentOffset && i < kSegmentOffset + kSegmentLength;
        ASSERT_EQ(after[i], inSegment ? 0xFF : original[i]) << "byte " << i;
    }
}

bool AllOnes(const Bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0xFF; });
}

// The features that walk a tree; the segment overwrite names a single file.
const std::vector<Feature> kTreeFeatures{Feature::Erase, Feature::Keep, Feature::TopFiles, Feature::Plan};
const std::vector<Feature> kAllFeatures{Feature::Erase, Feature::Keep, Feature::TopFiles, Feature::Segment, Feature::Plan};

// ---- a subfolder swapped for a link to an outside folder ---------------------------------------

class SwappedSubfolder : public ::testing::TestWithParam<Feature> {};

TEST_P(SwappedSubfolder, OutsideFolderIsUntouchedAndTheSwapIsRefused) {
    const Feature feature = GetParam();
    TempDir tmp;
    const std::string tree = tmp / "tree";
    const std::string victim = tmp / "victim";
    constexpr int kEach = 8;
    Files(tree, "a", kEach, 4096, 'a');
    std::vector<std::string> subs;
    for (int i = 0; i < kEach; ++i) {
        subs.push_back(tree + "/" + Name("sub", i));
        Files(subs.back(), "f", 3, 4096, 's');
    }
    Files(victim, "f", 3, 4096, 'V');
    const auto before = Fingerprint(victim);

    // The walk lists a whole folder (looking at each entry) before it enters any subfolder of it.
    // So once the first file of a subfolder starts, every subfolder of the tree was seen as a
    // folder, whatever the listing's order: then the others go away, each replaced by a link to
    // the victim. A folder's own files never enter a subfolder: there the swap comes as its last
    // top file starts, and each subfolder is met as a folder or as a link, as the order gives.
    const bool entersSubfolders = feature != Feature::TopFiles;
    int topFiles = 0;
    std::string walked;  // the subfolder the walk was in at the swap, left in place
    bool swapped = false;
    const RunResult run = RunFeature(feature, tree, [&](const std::string& path) {
        if (swapped) return;
        if (entersSubfolders) {
            const auto sub = std::find_if(subs.begin(), subs.end(),
                                          [&](const std::string& folder) { return path.rfind(folder + "/", 0) == 0; });
            if (sub == subs.end()) return;
            walked = *sub;
        } else if (path.rfind(tree + "/a", 0) != 0 || ++topFiles != kEach) {
            return;
        }
        swapped = true;
        for (int i = 0; i < kEach; ++i)
            swapped = swapped && (subs[i] == walked || (rename(subs[i].c_str(), (tmp / Name("moved", i)).c_str()) == 0 &&
                                                         symlink(victim.c_str(), subs[i].c_str()) == 0));
    });
    ASSERT_TRUE(swapped) << "the swap never happened";

    EXPECT_TRUE(Fingerprint(victim) == before) << "the folder behind the links was changed";
    ExpectEachOnce(run, FeatureName(feature));
    int changed = 0;
    for (const std::string& sub : subs) {
        if (sub == walked) continue;
        SCOPED_TRACE(sub);
        EXPECT_FALSE(run.AnyBelow(sub)) << "the walk went through the link:" << run.Listing();
        // Looked at after the swap, the entry is a link and is treated as one (its name removed,
        // or kept); looked at before, it was a folder and is now something else: refused.
        const std::vector<Seen> records = run.For(sub);
        ASSERT_LE(records.size(), 1u) << run.Listing();
        const bool refused = !records.empty() && records[0].refused;
        if (refused) {
            ++changed;
            EXPECT_EQ(records[0].step, ssChanged);
        } else if (!records.empty()) {
            EXPECT_EQ(records[0].kind, EntryKind::Symlink) << "a folder that became a link was acted on as a folder";
            if (feature == Feature::Plan) {
                EXPECT_EQ(records[0].action, TPlannedAction::RemoveName);
            }
        } else {
            EXPECT_EQ(feature, Feature::TopFiles) << "the swapped entry got no record";
        }
        const bool nameRemoved = !refused && !records.empty() && (feature == Feature::Erase || feature == Feature::TopFiles);
        EXPECT_EQ(S_ISLNK(testing::ModeOf(sub)), !nameRemoved) << "the link that replaced the folder";
    }
    if (!entersSubfolders) return;  // it never enters a subfolder: nothing to refuse
    // Every subfolder but the one being walked was seen as a folder and then found changed.
    EXPECT_EQ(changed, kEach - 1) << run.Listing();
    if (feature != Feature::Plan) {
        EXPECT_EQ(run.outcome, soFailed);
    }
}

INSTANTIATE_TEST_SUITE_P(Features, SwappedSubfolder, ::testing::ValuesIn(kTreeFeatures), ParamName);

// ---- bind mounts of a folder and of a single file inside the tree -----------------------------

class BindMounts : public ::testing::TestWithParam<Feature> {
protected:
    void SetUp() override {
        if (!testing::IsRoot()) GTEST_SKIP() << "needs root to mount";
        const std::string reason = testing::PrivateMountNamespace();
        if (!reason.empty()) std::printf("mounting in the shared namespace: %s\n", reason.c_str());
    }
};

TEST_P(BindMounts, NothingInThemIsTouchedAndEachIsRefused) {
    const Feature feature = GetParam();
    TempDir tmp;
    const std::string tree = tmp / "tree";
    Files(tree, "a", 3, 4096, 'a');
    Files(tree + "/sub", "f", 3, 4096, 's');
    const std::string outside = tmp / "outside";
    Files(outside, "m", 3, 5000, 'M');
    const std::string outsideFile = tmp / "outside-file";
    testing::WriteFilled(outsideFile, 5000, 'F');
    // Both at the top of the tree, where even the erase of a folder's own files meets them.
    const std::string folderPoint = tree + "/mnt";
    const std::string filePoint = tree + "/bound";
    MakeDirs(folderPoint);
    testing::WriteFilled(filePoint, 10, 'p');
    const ScopedMount folderMount = ScopedMount::Bind(outside, folderPoint);
    if (!folderMount.Mounted()) GTEST_SKIP() << folderMount.Error();
    const ScopedMount fileMount = ScopedMount::Bind(outsideFile, filePoint);
    if (!fileMount.Mounted()) GTEST_SKIP() << fileMount.Error();
    const auto outsideBefore = Fingerprint(outside);
    const auto fileBefore = Fingerprint(outsideFile);

    const RunResult run = RunFeature(feature, tree);

    EXPECT_TRUE(Fingerprint(outside) == outsideBefore) << "the bind-mounted folder was changed";
    EXPECT_TRUE(Fingerprint(outsideFile) == fileBefore) << "the bind-mounted file was changed";
    EXPECT_TRUE(PathExists(folderPoint) && PathExists(filePoint)) << "a mount point is gone from the tree";
    EXPECT_FALSE(run.AnyBelow(folderPoint)) << "the walk entered the mount:" << run.Listing();
    ExpectEachOnce(run, FeatureName(feature));
    std::vector<std::string> refusedPoints{filePoint};
    // A folder's own files leave its subfolders alone; a refusal of one is allowed, not required.
    if (feature != Feature::TopFiles) refusedPoints.push_back(folderPoint);
    for (const Seen& seen : run.For(folderPoint)) EXPECT_TRUE(seen.refused) << folderPoint << " was acted on";
    for (const std::string& point : refusedPoints) {
        const Seen seen = run.One(point);
        EXPECT_TRUE(seen.refused) << point;
        EXPECT_EQ(seen.step, ssOtherFileSystem) << point;
    }
    if (feature != Feature::Plan) {
        EXPECT_EQ(run.outcome, soFailed);
    }
}

INSTANTIATE_TEST_SUITE_P(Features, BindMounts, ::testing::ValuesIn(kTreeFeatures), ParamName);

// ---- a file with another name outside the tree -------------------------------------------------

class OutsideHardLink : public ::testing::TestWithParam<Feature> {};

// 17 bytes, less than any block: an overwrite rounded up to the cluster would show as growth.
const std::string kLinkedContents = "<17-byte-secret!>";

TEST_P(OutsideHardLink, OtherNameKeepsItsLength) {
    const Feature feature = GetParam();
    TempDir tmp;
    const std::string tree = tmp / "tree";
    Files(tree, "a", 2, 5000, 'a');
    const std::string linked = tree + "/linked";
    const Bytes original = testing::AsBytes(kLinkedContents);
    ASSERT_EQ(original.size(), 17u);
    WriteFileBytes(linked, original);
    const std::string outside = tmp / "outside-name";
    ASSERT_EQ(link(linked.c_str(), outside.c_str()), 0);
    const auto before = Fingerprint(outside);

    const RunResult run = RunFeature(feature, feature == Feature::Segment ? linked : tree);

    ExpectEachOnce(run, FeatureName(feature));
    ASSERT_TRUE(PathExists(outside)) << "the other name was deleted";
    EXPECT_EQ(StatOf(outside).st_size, 17) << "the other name's length changed";
    const Bytes after = ReadFileBytes(outside);
    const Seen seen = run.One(linked);
    EXPECT_FALSE(seen.refused) << ShredStepName(seen.step);
    switch (feature) {
        case Feature::Plan:
            EXPECT_TRUE(Fingerprint(outside) == before) << "the plan changed the file";
            EXPECT_EQ(seen.action, TPlannedAction::OverwriteDelete);
            EXPECT_EQ(seen.size, 17u);
            break;
        case Feature::Segment:
            EXPECT_TRUE(PathExists(linked)) << "a segment overwrite deleted the file";
            EXPECT_TRUE(seen.segment && seen.leftInPlace);
            ExpectOnlyTheSegmentWritten(after, original);
            break;
        case Feature::Erase:
        case Feature::Keep:
        case Feature::TopFiles:
            // The same data under both names: overwritten, within its own length.
            EXPECT_TRUE(AllOnes(after)) << "the data was not overwritten";
            EXPECT_EQ(seen.otherNames, 1u);
            EXPECT_EQ(PathExists(linked), feature == Feature::Keep);
            EXPECT_EQ(run.outcome, soDone) << run.Listing();
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Features, OutsideHardLink, ::testing::ValuesIn(kAllFeatures), ParamName);

// ---- two runs at once on overlapping trees ----------------------------------------------------

class TwoRunsAtOnce : public ::testing::TestWithParam<Feature> {};

TEST_P(TwoRunsAtOnce, EachReportsItsItemsOnceAndNothingOutsideChanges) {
    const Feature feature = GetParam();
    TempDir tmp;
    const std::string tree = tmp / "tree";
    Files(tree, "a", 20, 4096, 'a');
    Files(tree + "/sub", "f", 30, 4096, 's');
    Files(tree + "/sub/deeper", "g", 20, 4096, 'g');
    Files(tmp / "outside", "o", 5, 4096, 'o');
    const auto outsideBefore = Fingerprint(tmp / "outside");
    const auto treeBefore = Fingerprint(tree);
    const std::set<std::string> original = testing::TreePaths(tree);
    std::set<std::string> files;
    for (const std::string& path : original)
        if (S_ISREG(testing::ModeOf(path))) files.insert(path);
    // One run over the whole tree, the other over a part of it (a segment: the same file twice; a
    // folder's own files: the same folder twice).
    const std::string first = feature == Feature::Segment ? tree + "/sub/" + Name("f", 0) : tree;
    const std::string second = feature == Feature::Segment ? first : feature == Feature::TopFiles ? tree : tree + "/sub";

    RunResult runs[2];
    std::thread other([&] { runs[1] = RunFeature(feature, second, {}, 4); });
    runs[0] = RunFeature(feature, first, {}, 4);
    other.join();

    ExpectEachOnce(runs[0], "first run");
    ExpectEachOnce(runs[1], "second run");
    EXPECT_TRUE(Fingerprint(tmp / "outside") == outsideBefore) << "a folder beside the tree was changed";
    // Nothing is left under a name it did not have: a scrubbed name that stayed would be here.
    const std::set<std::string> left = testing::TreePaths(tree);
    for (const std::string& path : left) EXPECT_EQ(original.count(path), 1u) << path << " is new";
    auto doneBySome = [&](const std::string& path) {
        for (const RunResult& run : runs)
            for (const Seen& seen : run.For(path))
                if (!seen.refused) return true;
        return false;
    };
    switch (feature) {
        case Feature::Plan:
            EXPECT_TRUE(Fingerprint(tree) == treeBefore) << "a plan changed the tree";
            for (const RunResult& run : runs) EXPECT_EQ(run.outcome, soDone);
            EXPECT_EQ(runs[0].seen.size(), original.size()) << runs[0].Listing();
            break;
        case Feature::Keep:
            for (const std::string& path : original) {
                EXPECT_EQ(left.count(path), 1u) << path << " is gone after keep mode";
                if (S_ISREG(testing::ModeOf(path))) {
                    EXPECT_TRUE(AllOnes(ReadFileBytes(path))) << path << " was not overwritten";
                    EXPECT_TRUE(doneBySome(path)) << path << " was overwritten by neither run, as they say";
                }
            }
            break;
        case Feature::Segment:
            ExpectOnlyTheSegmentWritten(ReadFileBytes(first), Bytes(4096, 's'));
            break;
        case Feature::Erase:
        case Feature::TopFiles:
            // A file or folder that went was destroyed by one of the runs, as that run says.
            for (const std::string& path : original) {
                if (left.count(path) == 0) {
                    EXPECT_TRUE(doneBySome(path)) << path << " went without a run saying so; first run:"
                                                  << runs[0].Listing() << "\nsecond run:" << runs[1].Listing();
                }
            }
            // A run refuses a file the other one holds only because the other one erases it. So
            // every file the runs reach is gone, each destroyed by exactly one of them as it says,
            // and the files of subfolders, which a folder's own files leave, all stay.
            for (const std::string& file : files) {
                if (feature == Feature::TopFiles && file.rfind(tree + "/a", 0) != 0) {
                    EXPECT_EQ(left.count(file), 1u) << file << " is not one of the folder's own files";
                    continue;
                }
                EXPECT_EQ(left.count(file), 0u) << file << " was erased by neither run";
                int doneBy = 0;
                for (const RunResult& run : runs)
                    for (const Seen& seen : run.For(file)) doneBy += seen.refused ? 0 : 1;
                EXPECT_EQ(doneBy, 1) << file << "; first run:" << runs[0].Listing() << "\nsecond run:" << runs[1].Listing();
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Features, TwoRunsAtOnce, ::testing::ValuesIn(kAllFeatures), ParamName);

// ---- the root ---------------------------------------------------------------------------------

// Only read, so it runs on the real root; the cancel bounds a plan that wrongly walks the system.
TEST(PlanAttacks, RootIsRefusedAndNothingElseVisited) {
    std::vector<TPlannedItem> visited;
    TPlanOptions options;
    options.Cancelled = [&] { return visited.size() > 1; };
    PlanErase("/", options, [&](const TPlannedItem& item) { visited.push_back(item); });
    ASSERT_EQ(visited.size(), 1u) << "the plan of / visited " << (visited.empty() ? "nothing" : "more: " + visited.back().Path);
    EXPECT_EQ(visited[0].Path, "/");
    EXPECT_EQ(visited[0].Action, TPlannedAction::Refuse);
    EXPECT_EQ(visited[0].Step, ssRefusedKind);
    EXPECT_TRUE(visited[0].Named);
}

}  // namespace
}  // namespace vantor
