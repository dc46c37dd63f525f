// Reports that cannot lie, and nothing destroyed that was not overwritten whole: a walk that stops
// still accounts for every item it never reached; a walk that goes on past a failure erases the
// rest and keeps only the folders that hold what stayed, under their own names; a segment
// overwrite keeps its file; pseudo file systems are never written; the number of files in flight
// fits the descriptors the process may open.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "engine/walk_plan.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::Repeated;
using testing::ScopedMount;
using testing::TempDir;

const char* const kNotStarted = "not started, left in place";

std::string Name(const char* prefix, int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%02d", prefix, i);
    return buffer;
}

// A file locked by another holder, as another program would hold it: the erase can neither open
// nor delete it.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// 50 files: ten at the top, which the walk takes before any subfolder, and ten in each of four
// subfolders. Returns every path of the tree, the tree included.
std::set<std::string> FiftyFiles(const std::string& tree) {
    MakeDirs(tree);
    for (int i = 0; i < 10; ++i) testing::WriteFilled(tree + "/" + Name("t", i), 4096, 'x');
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 10; ++i) {
            MakeDirs(tree + "/" + Name("d", d));
            testing::WriteFilled(tree + "/" + Name("d", d) + "/" + Name("f", i), 4096, 'x');
        }
    return testing::TreePaths(tree);
}

// Whatever stayed is under its own name and says so, whatever went says it was done, and each
// item has exactly one report. `extra` are paths that may appear although the tree never had them.
void ExpectAccountedFor(const testing::ReportLog& reports, const std::set<std::string>& original,
                        const std::string& tree, const std::set<std::string>& extra = {}) {
    for (const std::string& path : testing::TreePaths(tree))
        EXPECT_TRUE(original.count(path) == 1 || extra.count(path) == 1) << path << " is a name the tree never had";
    std::set<std::string> reported;
    for (const TShredReport& report : reports.All()) reported.insert(report.Path);
    for (const std::string& path : reported)
        EXPECT_TRUE(original.count(path) == 1 || extra.count(path) == 1) << "a report for " << path;
    for (const std::string& path : original) {
        const TShredReport report = reports.One(path);
        if (report.Path.empty()) continue;
        if (PathExists(path)) {
            EXPECT_TRUE(report.LeftInPlace) << path << " stayed, but its report does not say so";
            EXPECT_NE(report.Outcome, soDone) << path << " stayed, but its report says done";
        } else {
            EXPECT_EQ(report.Outcome, soDone) << path << " went, but its report says " << ShredStepName(report.Step);
        }
    }
}

// ---- a walk that stops ------------------------------------------------------------------------

enum class Stop { LockedFile, Cancel };

struct StopCase {
    const char* name;
    Stop stop;
    TShredOutcome expected;
};

void PrintTo(const StopCase& testCase, std::ostream* out) { *out << testCase.name; }

class StoppedWalk : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedWalk, EveryItemNotReachedIsReportedOnceAndUntouched) {
    TempDir tmp;
    const std::string tree = tmp / "tree";
    const std::set<std::string> original = FiftyFiles(tree);
    const bool byLock = GetParam().stop == Stop::LockedFile;
    const std::string locked = tree + "/" + Name("t", 5);
    std::optional<HeldLock> lock;
    if (byLock) {
        lock.emplace(locked);
        ASSERT_TRUE(lock->Locked());
    }

    TShredder shredder;
    testing::ReportLog reports(shredder);
    shredder.ContinueAfterFailure = false;
    int started = 0;
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t, std::int32_t) { ++started; };
    // Cancel in the third file, or never: the locked file then stops the walk.
    if (!byLock) {
        shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancelled) { cancelled = started >= 3; };
    }
    const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);

    EXPECT_EQ(outcome, GetParam().expected);
    EXPECT_EQ(reports.All().size(), original.size()) << reports.Listing();
    ExpectAccountedFor(reports, original, tree);
    int notStarted = 0;
    for (const TShredReport& report : reports.All()) {
        if (report.Step != ssNotStarted) continue;
        ++notStarted;
        EXPECT_EQ(report.Outcome, GetParam().expected) << report.Path;
        EXPECT_TRUE(report.LeftInPlace) << report.Path;
        EXPECT_EQ(report.Reason, kNotStarted) << report.Path;
        EXPECT_EQ(report.BytesOverwritten, 0u) << report.Path;
        if (report.Kind == platform::EntryKind::Regular) {
            EXPECT_EQ(ReadFileBytes(report.Path), Bytes(4096, 'x')) << report.Path << " not started, but changed";
        }
    }
    // The subfolders come after every top file: none of them, nor anything in them, was reached.
    for (int d = 0; d < 4; ++d) {
        const std::string folder = tree + "/" + Name("d", d);
        EXPECT_EQ(reports.One(folder).Step, ssNotStarted) << folder;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(reports.One(folder + "/" + Name("f", i)).Step, ssNotStarted);
    }
    EXPECT_GE(notStarted, 44);
    EXPECT_TRUE(reports.One(tree).LeftInPlace);
    EXPECT_NE(reports.One(tree).Step, ssNotStarted) << "the named tree was reached";
    if (byLock) {
        EXPECT_EQ(reports.One(locked).Step, ssOpen);
        EXPECT_EQ(ReadFileBytes(locked), Bytes(4096, 'x'));
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedWalk,
                         ::testing::Values(StopCase{"LockedFile", Stop::LockedFile, soFailed},
                                           StopCase{"Cancel", Stop::Cancel, soInterrupted}),
                         [](const ::testing::TestParamInfo<StopCase>& testCase) { return std::string(testCase.param.name); });

// ---- a walk that goes on past a failure --------------------------------------------------------

TEST(WalkReports, ContinueAfterFailureErasesEverythingElse) {
    TempDir tmp;
    const std::string tree = tmp / "tree";
    const std::set<std::string> original = FiftyFiles(tree);
    const std::string folder = tree + "/" + Name("d", 2);
    const std::string locked = folder + "/" + Name("f", 5);
    HeldLock lock(locked);
    ASSERT_TRUE(lock.Locked());

    TShredder shredder;
    testing::ReportLog reports(shredder);
    shredder.ContinueAfterFailure = true;
    EXPECT_EQ(shredder.ShredItem(tree, false, true, false), soFailed);

    EXPECT_EQ(testing::TreePaths(tree), (std::set<std::string>{tree, folder, locked})) << "what stayed is not exactly the locked file and its folders";
    EXPECT_EQ(ReadFileBytes(locked), Bytes(4096, 'x'));
    EXPECT_EQ(reports.All().size(), original.size()) << reports.Listing();
    ExpectAccountedFor(reports, original, tree);
    for (const TShredReport& report : reports.All()) EXPECT_NE(report.Step, ssNotStarted) << report.Path;
    EXPECT_EQ(reports.One(locked).Step, ssOpen);
    for (const std::string& path : {tree, folder}) EXPECT_EQ(reports.One(path).Outcome, soFailed) << path;
}

// ---- a folder that stays keeps its own name ---------------------------------------------------

enum class Stays { ImmutableFile, MountInside, FileArrivesLate };

struct StaysCase {
    const char* name;
    Stays how;
};

void PrintTo(const StaysCase& testCase, std::ostream* out) { *out << testCase.name; }

bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

class FolderThatStays : public ::testing::TestWithParam<StaysCase> {};

// Something in tree/a/b stays; the walk goes on past it and must leave b, a and the tree under
// their own names (a folder renamed before its removal failed would show as a new name).
TEST_P(FolderThatStays, KeepsItsOwnName) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root for the immutable flag and mounts";
    const std::string reason = testing::PrivateMountNamespace();
    if (!reason.empty()) std::printf("mounting in the shared namespace: %s\n", reason.c_str());
    TempDir tmp;
    const std::string tree = tmp / "tree";
    const std::string b = tree + "/a/b";
    MakeDirs(b);
    for (const std::string& file : {tree + "/top", tree + "/a/mid", b + "/first"}) testing::WriteFilled(file, 4096, 'w');
    std::optional<ScopedMount> mount;
    std::string late;
    switch (GetParam().how) {
        case Stays::ImmutableFile:
            testing::WriteFilled(b + "/fixed", 4096, 'i');
            if (!SetImmutable(b + "/fixed", true)) GTEST_SKIP() << "no immutable flag here";
            break;
        case Stays::MountInside:
            MakeDirs(b + "/mnt");
            mount.emplace(ScopedMount::Tmpfs(b + "/mnt"));
            if (!mount->Mounted()) GTEST_SKIP() << mount->Error();
            break;
        case Stays::FileArrivesLate: late = b + "/late"; break;
    }
    const std::set<std::string> original = testing::TreePaths(tree);

    TShredder shredder;
    testing::ReportLog reports(shredder);
    shredder.ContinueAfterFailure = true;
    // Once b is listed (its first file is being written), another program drops a file into it and
    // keeps it locked while it writes: the walk meets it only when it empties b, and cannot erase
    // it. (A file that is merely new is erased there, and then nothing would stay.)
    std::optional<HeldLock> writing;
    shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string& item, std::int32_t, std::int32_t) {
        if (late.empty() || writing || item.find("/a/b/") == std::string::npos) return;
        testing::WriteFilled(late, 4096, 'l');
        writing.emplace(late);
        EXPECT_TRUE(writing->Locked());
    };
    const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);
    if (GetParam().how == Stays::ImmutableFile) SetImmutable(b + "/fixed", false);

    ExpectAccountedFor(reports, original, tree, {late});
    if (!late.empty()) {
        ASSERT_TRUE(writing) << "the late file never came: b was never walked";
        EXPECT_EQ(ReadFileBytes(late), Bytes(4096, 'l'));
        EXPECT_EQ(reports.One(late).Step, ssOpen) << reports.Listing();
    }
    EXPECT_EQ(outcome, soFailed);
    for (const std::string& folder : {tree, tree + "/a", b}) {
        ASSERT_TRUE(PathExists(folder)) << folder << " is no longer under its own name";
        EXPECT_TRUE(reports.One(folder).LeftInPlace) << folder;
    }
    EXPECT_FALSE(PathExists(b + "/first")) << "the walk did not go on past what stayed";
}

INSTANTIATE_TEST_SUITE_P(Stays, FolderThatStays,
                         ::testing::Values(StaysCase{"ImmutableFile", Stays::ImmutableFile},
                                           StaysCase{"MountInside", Stays::MountInside},
                                           StaysCase{"FileArrivesLate", Stays::FileArrivesLate}),
                         [](const ::testing::TestParamInfo<StaysCase>& testCase) { return std::string(testCase.param.name); });

// ---- a segment overwrite keeps its file -------------------------------------------------------

struct SegmentCase {
    const char* name;
    std::uint64_t offset;
    std::uint64_t length;
};

void PrintTo(const SegmentCase& testCase, std::ostream* out) { *out << testCase.name; }

class SegmentKeepsTheFile : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentKeepsTheFile, OnlyTheSegmentChanges) {
    TempDir tmp;
    const std::string file = tmp / "file";
    constexpr std::uint64_t kSize = 360 * 1024;
    const Bytes original = Repeated("<segment-marker>", kSize);
    testing::WriteFileBytes(file, original);
    const SegmentCase& segment = GetParam();
    const std::uint64_t begin = std::min(segment.offset, kSize);
    const std::uint64_t end = std::min(segment.offset + segment.length, kSize);

    // The plan says it keeps the file, as the erase then does.
    std::vector<TPlannedItem> planned;
    TPlanOptions options;
    options.Segment = true;
    PlanErase(file, options, [&](const TPlannedItem& item) { planned.push_back(item); });
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].Action, TPlannedAction::Overwrite) << PlannedActionName(planned[0].Action);

    TShredder shredder;
    shredder.IntMethod = smOnes;
    shredder.IntSegmentOffset = segment.offset;
    shredder.IntSegmentLength = segment.length;
    testing::ReportLog reports(shredder);
    const TShredOutcome outcome = shredder.ShredItem(file, true, true, false);

    ASSERT_TRUE(PathExists(file)) << "a segment overwrite deleted the file";
    const Bytes after = ReadFileBytes(file);
    ASSERT_EQ(after.size(), kSize) << "the file's length changed";
    for (std::uint64_t i = 0; i < kSize; ++i)
        if (after[i] != (i >= begin && i < end ? 0xFF : original[i])) {
            ADD_FAILURE() << "byte " << i << " is wrong: segment [" << begin << ", " << end << ")";
            break;
        }
    const TShredReport report = reports.One(file);
    EXPECT_TRUE(report.Segment);
    EXPECT_TRUE(report.LeftInPlace);
    EXPECT_EQ(report.BytesOverwritten, end - begin);
    if (end > begin) {
        EXPECT_EQ(outcome, soDone) << ShredStepName(report.Step) << ": " << report.Reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, SegmentKeepsTheFile,
                         ::testing::Values(SegmentCase{"InsideTheFile", 0, 4096},
                                           SegmentCase{"ShortLastPiece", 360 * 1024 - 100, 4096},
                                           SegmentCase{"WholeFile", 0, 1 << 20},
                                           SegmentCase{"PastTheEnd", 10ull << 30, 1}),
                         [](const ::testing::TestParamInfo<SegmentCase>& testCase) { return std::string(testCase.param.name); });

// ---- pseudo file systems ----------------------------------------------------------------------

// Each entry point refuses, with one report, and writes nothing. Run in a child, so that the
// /proc/self/comm in question is a throwaway process's own: an engine that wrote it would rename
// only that process, and the change is what the check reads.
std::string RefusePseudo(const std::string& item, bool folder) {
    std::string problems;
    const Bytes comm = ReadFileBytes("/proc/self/comm");
    auto check = [&](const char* entry, const std::vector<TShredReport>& all) {
        if (all.size() != 1) problems += std::string(" ") + entry + ": " + std::to_string(all.size()) + " reports;";
        for (const TShredReport& report : all)
            if (report.Path != item || report.Step != ssRefusedKind || report.Outcome != soFailed || report.Reason.empty())
                problems += std::string(" ") + entry + ": " + report.Path + " " + ShredStepName(report.Step) + " (" +
                            report.Reason + ");";
    };
    for (int entry = 0; entry < 3; ++entry) {
        TShredder shredder;
        testing::ReportLog reports(shredder);
        const char* name = entry == 0 ? "erase" : entry == 1 ? "keep" : "segment";
        TShredOutcome outcome = soDone;
        if (entry == 0) outcome = shredder.ShredItem(item, false, true, false);
        else if (entry == 1) outcome = folder ? shredder.OverwriteFolder(item, true) : shredder.OverwriteItem(item, false, true, nullptr, true);
        else if (!folder) outcome = shredder.ShredItem(item, true, true, false);
        else continue;
        if (outcome != soFailed) problems += std::string(" ") + name + ": not a failure;";
        check(name, reports.All());
    }
    std::vector<TPlannedItem> planned;
    PlanErase(item, TPlanOptions{}, [&](const TPlannedItem& visited) { planned.push_back(visited); });
    if (planned.size() != 1 || planned[0].Action != TPlannedAction::Refuse || planned[0].Step != ssRefusedKind)
        problems += " the plan does not refuse it alone;";
    if (ReadFileBytes("/proc/self/comm") != comm) problems += " /proc/self/comm was written;";
    if (!PathExists(item)) problems += " it is gone;";
    return problems;
}

struct PseudoCase {
    const char* name;
    const char* path;
    bool folder;
};

void PrintTo(const PseudoCase& testCase, std::ostream* out) { *out << testCase.name; }

class PseudoFileSystem : public ::testing::TestWithParam<PseudoCase> {};

TEST_P(PseudoFileSystem, RefusedAndNeverWritten) {
    // Only entries that an engine at fault could not harm: a process's own name, and folders of
    // read-only attributes.
    if (!PathExists(GetParam().path)) GTEST_SKIP() << GetParam().path << " is not here";
    EXPECT_EQ(testing::RunInChild([&] { return RefusePseudo(GetParam().path, GetParam().folder); }), "");
}

INSTANTIATE_TEST_SUITE_P(Entries, PseudoFileSystem,
                         ::testing::Values(PseudoCase{"ProcFile", "/proc/self/comm", false},
                                           PseudoCase{"SysFolder", "/sys/devices/system/cpu/cpu0/topology", true},
                                           PseudoCase{"SysFile", "/sys/devices/system/cpu/cpu0/topology/core_id", false},
                                           PseudoCase{"CgroupFile", "/sys/fs/cgroup/cgroup.controllers", false}),
                         [](const ::testing::TestParamInfo<PseudoCase>& testCase) { return std::string(testCase.param.name); });

// ---- descriptors ------------------------------------------------------------------------------

// 300 files, 64 in flight, and a process that may open 64 descriptors in all: every file is erased
// (or, one by one, reported), none dropped for want of a descriptor.
TEST(WalkReports, FilesInFlightFitTheDescriptorLimit) {
    TempDir tmp;
    const std::string tree = tmp / "tree";
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 100; ++i) {
            MakeDirs(tree + "/" + Name("d", d));
            testing::WriteFilled(tree + "/" + Name("d", d) + "/" + Name("f", i), 4096, 'n');
        }
    const std::set<std::string> original = testing::TreePaths(tree);

    const std::string verdict = testing::RunInChild([&]() -> std::string {
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return "cannot lower the descriptor limit";
        TShredder shredder;
        shredder.IntMethod = smOnes;
        shredder.FilesInFlight = 64;
        testing::ReportLog reports(shredder);
        const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);
        std::string problems;
        if (outcome != soDone) problems += " not done;";
        int shown = 0;
        for (const std::string& path : original) {
            const std::vector<TShredReport> found = reports.For(path);
            const bool left = PathExists(path);
            std::string wrong;
            if (found.size() != 1) wrong = std::to_string(found.size()) + " reports";
            else if (left && !found[0].LeftInPlace) wrong = "stayed, reported " + std::string(ShredStepName(found[0].Step));
            else if (!left && found[0].Outcome != soDone) wrong = "went, reported not done";
            else if (found[0].Error == EMFILE) wrong = "ran out of descriptors";
            if (!wrong.empty() && shown++ < 5) problems += " " + path + ": " + wrong + ";";
        }
        if (shown > 5) problems += " and " + std::to_string(shown - 5) + " more;";
        return problems;
    });
    EXPECT_EQ(verdict, "");
    EXPECT_FALSE(PathExists(tree));
}

}  // namespace
}  // namespace vantor
