// The erase job: the plan and the erase are two visitors of one walk, so on the same attacked tree
// they must agree entry by entry; and the job counts and words what happened the same for every
// front end.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/erase_job.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using platform::EntryKind;
using testing::IsRoot;
using testing::LoopImage;
using testing::TempDir;

// Creates or truncates `path` and fills it with `size` copies of `fill` in a single write that
// must be complete. A failed ASSERT here returns only from this helper, so the calling test goes
// on.
void WriteFile(const std::string& path, std::size_t size, char fill) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    const std::string data(size, fill);
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
}

// What the erase must report for an entry, given the plan's decision.
struct Expected {
    // False means the erase must send no report at all for this path; the other fields are then
    // not checked.
    bool reported = true;
    TShredOutcome outcome = soDone;
    TShredStep step = ssNone;
    std::string reason;
};

// Maps the plan's decision to the report the erase must give. A refusal must fail at the plan's
// step, in the plan's exact words. A folder kept for what stays inside it must fail at
// ssRemoveFolder. Any other action, including a plain keep that is reported, expects soDone at
// ssNone.
Expected ExpectedOf(const TPlannedItem& planned) {
    Expected expected;
    switch (planned.Action) {
        case TPlannedAction::Refuse:
            expected.outcome = soFailed;
            expected.step = planned.Step;
            expected.reason = planned.Reason;
            break;
        case TPlannedAction::Keep:
            // A folder kept for what stays inside it says so; what keep mode leaves alone by design
            // (names, links, folders) gets no line of its own.
            if (planned.HoldsWhatStays) {
                expected.outcome = soFailed;
                expected.step = ssRemoveFolder;
            } else {
                // In keep mode, a named folder still gets its soDone line, but an unnamed folder,
                // a link or a name inside the tree gets none.
                expected.reported = planned.Kind == EntryKind::Directory && planned.Named;
            }
            break;
        default: break;
    }
    return expected;
}

// `name` becomes the test's suffix through the instantiation below, and `keep` goes straight into
// TEraseOptions::Keep.
struct Attacked {
    std::string name;
    bool keep = false;
};

// The tree holds one of everything the walk must not simply take: a bind mount, a FIFO, a link
// out of the tree, a device node, an immutable file, and a subfolder swapped for a link while the
// walk is in the top folder.
class PlanAndEraseAgree : public ::testing::TestWithParam<Attacked> {};

TEST_P(PlanAndEraseAgree, EntryByEntryOnAnAttackedTree) {
    if (!IsRoot()) GTEST_SKIP() << "bind mounts, device nodes and chattr +i need root";
    // An empty string means the private mount namespace was set up; any other text is the reason
    // to skip.
    if (const std::string reason = testing::PrivateMountNamespace(); !reason.empty()) GTEST_SKIP() << reason;
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    TempDir outside;
    const std::string victim = outside.Path() + "/victim";
    ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
    WriteFile(victim + "/keepme", 4096, 'V');
    // Compared at the very end: neither the link nor the bind mount nor the swapped-in link may
    // let the erase reach the victim.
    const auto victimBefore = testing::Fingerprint(victim);

    const std::string tree = image.MountPoint() + "/tree";
    std::vector<std::string> moved;
    // Starts with rm -rf so the tree is always built fresh. The bind mount comes last, after
    // chattr, so that mnt is an empty folder until then.
    const auto build = [&] {
        ASSERT_EQ(testing::Shell("rm -rf '" + tree + "' && mkdir -p '" + tree + "/sub/deeper' '" + tree + "/mnt' '" +
                                 tree + "/swapme' '" + tree + "/stays'"),
                  0);
        for (const char* name : {"a", "b", "c"}) WriteFile(tree + "/" + name, 5000, 'x');
        WriteFile(tree + "/sub/deeper/d", 70000, 'y');
        WriteFile(tree + "/swapme/e", 100, 'z');
        WriteFile(tree + "/stays/locked", 3000, 'i');
        ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink(victim.c_str(), (tree + "/link").c_str()), 0);
        ASSERT_EQ(mknod((tree + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(testing::Shell("chattr +i '" + tree + "/stays/locked'"), 0);
        ASSERT_EQ(mount(victim.c_str(), (tree + "/mnt").c_str(), nullptr, MS_BIND, nullptr), 0);
    };
    // Clears the bind mount and the immutable flag and ignores errors. Without this, the loop
    // image and temp folders could not be torn down, and the tree could not be rebuilt.
    const auto unbuild = [&] {
        (void)umount2((tree + "/mnt").c_str(), MNT_DETACH);
        (void)testing::Shell("chattr -i '" + tree + "/stays/locked' 2>/dev/null");
    };
    // When the walk first meets a file of the top folder, the subfolder "swapme" becomes a link
    // to the victim: looked at before, it is a folder that changed; after, a link.
    bool swapped = false;
    // Fires once per walk, on the first reported path whose folder part is exactly the top folder.
    // The away name carries moved.size(), so the plan's swap uses swapped0 and the erase's swap
    // uses swapped1, which never collide.
    const auto swap = [&](const std::string& path) {
        if (swapped || platform::FolderPart(path) != tree + "/") return;
        swapped = true;
        const std::string away = image.MountPoint() + "/swapped" + std::to_string(moved.size());
        ASSERT_EQ(rename((tree + "/swapme").c_str(), away.c_str()), 0);
        moved.push_back(away);
        ASSERT_EQ(symlink(victim.c_str(), (tree + "/swapme").c_str()), 0);
    };

    TEraseOptions options;
    options.Keep = GetParam().keep;
    options.FilesInFlight = 1;  // the swap must land at the same point in both walks

    build();
    std::map<std::string, Expected> plan;
    std::vector<std::string> planOrder;
    {
        // Each planned path is recorded once, in walk order. Only regular files can trigger the
        // swap, so a top-level folder or FIFO the plan meets first does not.
        TEraseJob job(options, {tree});
        job.Plan(
            [&](const TPlannedItem& item) {
                EXPECT_EQ(plan.count(item.Path), 0u) << "planned twice: " << item.Path;
                plan[item.Path] = ExpectedOf(item);
                planOrder.push_back(item.Path);
                if (item.Kind == EntryKind::Regular) swap(item.Path);
            },
            false);
    }
    // Without the swap, the test would not cover the folder-turned-link case it was built for.
    ASSERT_TRUE(swapped) << "the plan never met a top file";
    // Restores the tree the plan saw: the link is removed and the real swapme comes back. Then the
    // immutable flag and the bind mount are set again, so the erase starts from the same attacked
    // tree.
    unbuild();
    ASSERT_EQ(unlink((tree + "/swapme").c_str()), 0);
    ASSERT_EQ(rename(moved.back().c_str(), (tree + "/swapme").c_str()), 0);
    ASSERT_EQ(testing::Shell("chattr +i '" + tree + "/stays/locked'"), 0);
    ASSERT_EQ(mount(victim.c_str(), (tree + "/mnt").c_str(), nullptr, MS_BIND, nullptr), 0);

    // Re-armed so the erase performs the same swap at the matching point of its own walk.
    swapped = false;
    std::map<std::string, std::vector<TShredReport>> erased;
    {
        TEraseJob job(options, {tree});
        // The erase has no per-entry plan callback, so the swap hangs on the start of each pass,
        // which receives the item's path.
        job.OnStartingPass = [&](TShredder&, const std::string& item, std::int32_t, std::int32_t) { swap(item); };
        job.OnItem = [&](const TShredReport& report) { erased[report.Path].push_back(report); };
        job.Run(false);
    }
    unbuild();
    ASSERT_TRUE(swapped) << "the erase never met a top file";

    // Walks in plan order so a failure trace names entries in the order the walk met them.
    for (const std::string& path : planOrder) {
        SCOPED_TRACE(path);
        const Expected& expected = plan[path];
        const auto found = erased.find(path);
        if (!expected.reported) {
            EXPECT_TRUE(found == erased.end()) << "the plan keeps it, but the erase reported it";
            continue;
        }
        ASSERT_TRUE(found != erased.end()) << "planned, but the erase never reported it";
        // One report per path: a duplicate would mean the erase visited an entry twice, for
        // example through the swapped link.
        ASSERT_EQ(found->second.size(), 1u) << "reported more than once";
        const TShredReport& report = found->second.front();
        EXPECT_EQ(report.Outcome, expected.outcome) << report.Reason;
        EXPECT_EQ(report.Step, expected.step) << report.Reason;
        // Only refusals carry an expected reason; every other case leaves it empty and the words
        // are not compared.
        if (!expected.reason.empty()) {
            EXPECT_EQ(report.Reason, expected.reason);
        }
    }
    // The reverse check: the erase may not report any path the plan never listed, such as
    // something reached through a link.
    for (const auto& [path, reports] : erased) EXPECT_EQ(plan.count(path), 1u) << "erased, but never planned: " << path;
    EXPECT_TRUE(testing::Fingerprint(victim) == victimBefore) << "the victim behind the link and the bind mount changed";
}

INSTANTIATE_TEST_SUITE_P(Modes, PlanAndEraseAgree, ::testing::Values(Attacked{"Erase", false}, Attacked{"Keep", true}),
                         [](const auto& param) { return param.param.name; });

// Options the erase refuses are refused by the plan in the same words, item by item.
TEST(EraseJob, TheDryRunRefusesWhatTheEraseRefuses) {
    if (!IsRoot()) GTEST_SKIP() << "chattr +i and loop devices need root";
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string folder = image.MountPoint() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/f", 8192, 'f');
    const std::string immutable = image.MountPoint() + "/immutable";
    const std::string appendOnly = image.MountPoint() + "/append";
    WriteFile(immutable, 4096, 'i');
    WriteFile(appendOnly, 4096, 'a');
    ASSERT_EQ(testing::Shell("chattr +i '" + immutable + "' && chattr +a '" + appendOnly + "'"), 0);
    struct Case {
        const char* name;
        TEraseOptions options;
        std::string item;
    };
    TEraseOptions segment;
    segment.Segment = TSegment{0, 1024};
    segment.Keep = true;
    TEraseOptions plain;
    TEraseOptions keep;
    keep.Keep = true;
    TEraseOptions finish;
    finish.Device = true;
    finish.Finish = TDriveFinish::Zero;
    const std::vector<Case> cases = {
        {"segment of a folder", segment, folder},
        {"immutable file", plain, immutable},
        {"append-only file, kept", keep, appendOnly},
        {"block device without --device", plain, image.Device()},
        {"--finish on a partition-like device", finish, image.Device()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPlannedItem> planned;
        TEraseJob planJob(c.options, {c.item});
        planJob.Plan([&](const TPlannedItem& item) { planned.push_back(item); }, false);
        ASSERT_FALSE(planned.empty());
        // Relies on the named item being the last one planned, after anything inside it. For the
        // folder case, its file is planned before it.
        const TPlannedItem& named = planned.back();
        EXPECT_TRUE(named.Named);
        ASSERT_EQ(named.Action, TPlannedAction::Refuse) << "the plan would " << PlannedActionName(named.Action);
        std::vector<TShredReport> reports;
        TEraseJob eraseJob(c.options, {c.item});
        eraseJob.OnItem = [&](const TShredReport& report) { reports.push_back(report); };
        // One refused named item is enough to make the whole run Failed.
        EXPECT_EQ(eraseJob.Run(false), TEraseResult::Failed);
        // Exactly one report: the refusal happens before anything inside the folder is touched, so
        // no report comes from its contents.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].Named);
        EXPECT_EQ(reports[0].Step, named.Step);
        EXPECT_EQ(reports[0].Reason, named.Reason);
        // The refusal counts as a failure in the totals, just as in the result.
        EXPECT_EQ(eraseJob.Totals().Failed, 1u);
    }
    (void)testing::Shell("chattr -i '" + immutable + "'; chattr -a '" + appendOnly + "'");
}

// 7 of 8 erased and one missing: counted once, said the same way, and a partial success.
TEST(EraseJob, SevenOfEightIsAPartialSuccessThatSaysWhatStayed) {
    // Nine named items in all: six files, the folder, its inner file and a missing path.
    TempDir dir;
    std::vector<std::string> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(dir.Path() + "/file" + std::to_string(i));
        WriteFile(items.back(), 1000 + i, 'q');
    }
    const std::string folder = dir.Path() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/inner", 10, 'r');
    items.push_back(folder);
    // Named after the folder that holds it: it goes with the folder and is no failure.
    items.push_back(folder + "/inner");
    items.push_back(dir.Path() + "/missing");

    TEraseOptions options;
    TEraseJob job(options, items);
    std::vector<TShredReport> named;
    job.OnItem = [&](const TShredReport& report) {
        if (report.Named) named.push_back(report);
    };
    EXPECT_EQ(job.Run(), TEraseResult::Partial);
    // Counts only named reports. The inner file has a named report of its own and is not counted
    // again through the folder.
    EXPECT_EQ(named.size(), items.size()) << "every named item is counted once";
    EXPECT_EQ(job.Totals().Erased, 8u);
    EXPECT_EQ(job.Totals().NotFound, 1u);
    // Worked example: 6 files + folder + inner = 8 erased out of 9 named items, with the missing
    // one as the single not found.
    EXPECT_EQ(ResultLine(job.Totals(), options), "8 of 9 erased; 1 not found");
    EXPECT_STREQ(EraseResultName(ResultOf(job.Totals(), false)), "partial");
}

TEST(EraseJob, ASegmentIsNeverCalledAnErase) {
    TempDir dir;
    const std::string file = dir.Path() + "/file";
    WriteFile(file, 8192, 's');
    TEraseOptions options;
    options.Keep = true;
    // A 1024-byte segment at offset 0 of an 8192-byte file, with Keep set. The dry run above
    // refuses the same segment on a folder.
    options.Segment = TSegment{0, 1024};
    TEraseJob job(options, {file});
    std::vector<TShredReport> reports;
    job.OnItem = [&](const TShredReport& report) { reports.push_back(report); };
    EXPECT_EQ(job.Run(), TEraseResult::SegmentOnly);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].Segment);
    EXPECT_EQ(reports[0].SegmentOffset, 0u);
    EXPECT_EQ(reports[0].SegmentLength, 1024u);
    // Overwriting a segment adds nothing to Erased or FilesErased, so the result line speaks of
    // segments, not erases.
    EXPECT_EQ(job.Totals().Erased, 0u);
    EXPECT_EQ(job.Totals().FilesErased, 0u);
    EXPECT_EQ(ResultLine(job.Totals(), options), "1 of 1 segment overwritten");
}

TEST(EraseJob, StoppingAtTheFirstFailureReportsTheRestAsNotStarted) {
    TempDir dir;
    const std::string first = dir.Path() + "/missing";
    const std::string second = dir.Path() + "/file";
    WriteFile(second, 100, 'n');
    TEraseOptions options;
    // The missing first item is the failure that stops the job, so the second must never start.
    options.ContinueAfterFailure = false;
    TEraseJob job(options, {first, second});
    EXPECT_EQ(job.Run(), TEraseResult::Failed);
    EXPECT_EQ(job.Totals().NotFound, 1u);
    EXPECT_EQ(job.Totals().NotStarted, 1u);
    // The second file must still be there: the stop reported it as not started without opening it.
    EXPECT_EQ(testing::ModeOf(second) != 0, true) << "an item after the stop was touched";
    // The not-found item counts in the denominator of 2, and both kinds of leftover are named.
    EXPECT_EQ(ResultLine(job.Totals(), options), "0 of 2 erased; 1 not found, 1 not started");
}

}  // namespace
}  // namespace vantor
