// The walk stays on the named item's file system, and the root of the system is refused. Both
// need real mounts, so both need root; every mount is made in a mount namespace of the test's own
// and undone at the end of the test. The root's refusal runs in a child that is locked into a
// throwaway tmpfs (chroot), so that even an engine that wrongly erased "/" erases only that.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::Fingerprint;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::ScopedMount;
using testing::TempDir;
using testing::WriteFileText;

enum class MountKind { TmpfsOnFolder, BindFolder, BindFile };

struct MountCase {
    const char* name;
    MountKind kind;
};

void PrintTo(const MountCase& testCase, std::ostream* out) { *out << testCase.name; }

class WalkMountTest : public ::testing::TestWithParam<MountCase> {
protected:
    void SetUp() override {
        if (!testing::IsRoot()) GTEST_SKIP() << "needs root to mount";
        const std::string reason = testing::PrivateMountNamespace();
        if (!reason.empty()) std::printf("mounting in the shared namespace: %s\n", reason.c_str());
    }
};

TEST_P(WalkMountTest, MountPointIsReportedAndUntouched) {
    TempDir tmp;
    const std::string tree = tmp / "tree";
    const std::string above = tree + "/a/b";
    MakeDirs(above);
    WriteFileText(tree + "/top", "top");
    WriteFileText(tree + "/a/x", "x");
    WriteFileText(above + "/y", "y");
    const std::string outside = tmp / "outside";
    MakeDirs(outside);
    for (const char* name : {"m1", "m2", "y"}) WriteFileText(outside + "/" + name, std::string(5000, 'M'));
    WriteFileText(tmp / "outside-file", std::string(5000, 'F'));

    const bool file = GetParam().kind == MountKind::BindFile;
    const std::string point = above + (file ? "/bound" : "/mnt");
    if (file) WriteFileText(point, "placeholder");
    else MakeDirs(point);
    ScopedMount mount = GetParam().kind == MountKind::TmpfsOnFolder ? ScopedMount::Tmpfs(point)
                        : file                                      ? ScopedMount::Bind(tmp / "outside-file", point)
                                                                    : ScopedMount::Bind(outside, point);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Error();
    if (GetParam().kind == MountKind::TmpfsOnFolder) {
        MakeDirs(point + "/inner");
        for (const char* name : {"m1", "inner/m2"}) WriteFileText(point + "/" + name, std::string(5000, 'T'));
    }
    const auto before = Fingerprint(point);

    TShredder shredder;
    testing::ReportLog reports(shredder);
    EXPECT_EQ(shredder.ShredItem(tree, false, true, false), soFailed);

    EXPECT_TRUE(Fingerprint(point) == before) << "the mounted file system was changed";
    const TShredReport report = reports.One(point);
    EXPECT_EQ(report.Step, ssOtherFileSystem) << ShredStepName(report.Step) << ": " << report.Reason;
    EXPECT_EQ(report.Outcome, soFailed);
    for (const std::string& folder : {tree, tree + "/a", above})
        EXPECT_TRUE(PathExists(folder)) << folder << " above a mount point is no longer there under its own name";
}

INSTANTIATE_TEST_SUITE_P(Mounts, WalkMountTest,
                         ::testing::Values(MountCase{"TmpfsOnFolder", MountKind::TmpfsOnFolder},
                                           MountCase{"BindMountedFolder", MountKind::BindFolder},
                                           MountCase{"BindMountedFile", MountKind::BindFile}),
                         [](const ::testing::TestParamInfo<MountCase>& testCase) { return std::string(testCase.param.name); });

// ---- the root ---------------------------------------------------------------------------------

struct RootCase {
    const char* name;
    const char* path;  // as seen inside the jail, whose "/" is a throwaway tmpfs
};

void PrintTo(const RootCase& testCase, std::ostream* out) { *out << testCase.name; }

class RootRefusalTest : public ::testing::TestWithParam<RootCase> {};

// Files of the jail that must all be there, unchanged, after the refusal.
const std::vector<std::string> kJailMarkers{"/marker", "/tmp/marker", "/a/b/c/marker"};

// In the child: a private mount namespace, a tmpfs jail with markers, chroot into it, the erase,
// and a verdict that is empty when everything held.
std::string RefuseInJail(const std::string& jail, const std::string& path) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("SKIP unshare(CLONE_NEWNS): ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("SKIP making / private: ") + std::strerror(errno);
    if (mount("tmpfs", jail.c_str(), "tmpfs", 0, "size=1m") != 0)
        return std::string("SKIP cannot mount the jail: ") + std::strerror(errno);
    MakeDirs(jail + "/tmp");
    MakeDirs(jail + "/a/b/c");
    for (const std::string& marker : kJailMarkers) WriteFileText(jail + marker, "still here " + marker);
    if (symlink("/", (jail + "/tmp/rootlink").c_str()) != 0) return "cannot make the link";
    if (chroot(jail.c_str()) != 0) return std::string("SKIP chroot: ") + std::strerror(errno);
    if (chdir("/") != 0) return "cannot enter the jail";
    // The last guard: the engine never runs unless "/" is now the throwaway tmpfs.
    struct statfs fs {};
    if (statfs("/", &fs) != 0 || fs.f_type != TMPFS_MAGIC || !PathExists("/marker")) return "not inside the jail; not run";

    TShredder shredder;
    testing::ReportLog reports(shredder);
    const TShredOutcome outcome = shredder.ShredItem(path, false, true, false);

    std::string problems;
    if (outcome != soFailed) problems += " outcome " + std::to_string(static_cast<int>(outcome)) + " (not soFailed);";
    for (const std::string& marker : kJailMarkers) {
        const testing::Bytes expected = testing::AsBytes("still here " + marker);
        if (!PathExists(marker) || ReadFileBytes(marker) != expected) problems += " " + marker + " was touched;";
    }
    if (!PathExists("/tmp/rootlink")) problems += " /tmp/rootlink was removed;";
    const std::vector<TShredReport> all = reports.All();
    if (all.size() != 1) problems += " " + std::to_string(all.size()) + " reports (expected one);";
    for (const TShredReport& report : all)
        if (report.Step != ssRefusedKind || report.Outcome != soFailed)
            problems += std::string(" report for ") + report.Path + " says " + ShredStepName(report.Step) + ";";
    return problems;
}

TEST_P(RootRefusalTest, RefusedBeforeAnythingIsTouched) {
    if (!testing::IsRoot()) GTEST_SKIP() << "needs root for a mount namespace and chroot";
    TempDir tmp;
    const std::string jail = tmp / "jail";
    MakeDirs(jail);
    const std::string verdict = testing::RunInChild([&] { return RefuseInJail(jail, GetParam().path); });
    if (verdict.rfind("SKIP ", 0) == 0) GTEST_SKIP() << verdict.substr(5);
    EXPECT_EQ(verdict, "") << "ShredItem(\"" << GetParam().path << "\")";
}

INSTANTIATE_TEST_SUITE_P(Paths, RootRefusalTest,
                         ::testing::Values(RootCase{"Root", "/"}, RootCase{"DoubleSlash", "//"},
                                           RootCase{"RootDot", "/."}, RootCase{"RootDotDot", "/.."},
                                           RootCase{"TmpDotDot", "/tmp/.."},
                                           RootCase{"LinkToRootWithTrailingSlash", "/tmp/rootlink/"},
                                           RootCase{"LinkToRootDot", "/tmp/rootlink/."},
                                           RootCase{"DotDotChain", "/a/b/c/../../.."},
                                           RootCase{"DotDotChainWithDots", "/a/./b/../../tmp/../."}),
                         [](const ::testing::TestParamInfo<RootCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace vantor
