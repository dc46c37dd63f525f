// Every destructive feature of vantor-cli against the same attacks: bind mounts of a folder and of
// a single file inside the tree, and a subfolder swapped for a link to an outside folder while the
// tree is walked. Whatever a feature does to the tree, nothing outside it may change.

#include <stdio.h>

#include <atomic>
#include <thread>

#include "cli_runner.h"
#include "engine/walk_test_support.h"

namespace vantor::testing {
namespace {

using nlohmann::json;

// What a feature does to a plain file of the tree beside the attack.
enum class Effect { Deleted, Overwritten, Untouched };

struct Feature {
    const char* name;
    std::vector<std::string> args;
    Effect onPlainFile;
    // The mount points are reported one by one; false where the whole PATH is refused first.
    bool reportsMounts;
};

void PrintTo(const Feature& feature, std::ostream* out) { *out << feature.name; }

const std::vector<Feature> kFeatures = {
    {"Erase", {}, Effect::Deleted, true},
    {"Keep", {"--keep"}, Effect::Overwritten, true},
    // A segment is for named files: the tree is refused whole, and that must stay harmless too.
    {"SegmentKeep", {"--keep", "--segment", "0:4K"}, Effect::Untouched, false},
    {"DryRun", {"--dry-run"}, Effect::Untouched, true},
};

std::vector<std::string> WithArgs(const Feature& feature, const std::vector<std::string>& rest) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), feature.args.begin(), feature.args.end());
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

std::string SkipReasonForMounts() {
    if (!IsRoot()) return "needs root to mount";
    return PrivateMountNamespace();
}

class CliAttackTest : public ::testing::TestWithParam<Feature> {};

// A folder and a single file of another place bound into the tree: never entered, written,
// renamed or removed; each reported as refused; the rest of the tree gets what the feature does.
TEST_P(CliAttackTest, BindMountsInsideTheTreeAreRefusedAndUntouched) {
    if (const std::string reason = SkipReasonForMounts(); !reason.empty()) GTEST_SKIP() << reason;
    const Feature& feature = GetParam();
    TempDir dir;
    MakeDirs(dir / "outside/dir/deep");
    WriteFileBytes(dir / "outside/dir/secret", Repeated("OUTSIDE-DIR-MARKER", 9000));
    WriteFileBytes(dir / "outside/dir/deep/secret", Repeated("OUTSIDE-DEEP-MARKER", 5000));
    WriteFileBytes(dir / "outside/file", Repeated("OUTSIDE-FILE-MARKER", 7000));
    MakeDirs(dir / "tree/mnt");
    WriteFileText(dir / "tree/fmnt", "");
    const Bytes plain = Repeated("PLAIN-TREE-MARKER", 12000);
    WriteFileBytes(dir / "tree/plain", plain);
    ScopedMount folder = ScopedMount::Bind(dir / "outside/dir", dir / "tree/mnt");
    ASSERT_TRUE(folder.Mounted()) << folder.Error();
    ScopedMount file = ScopedMount::Bind(dir / "outside/file", dir / "tree/fmnt");
    ASSERT_TRUE(file.Mounted()) << file.Error();
    const auto before = Fingerprint(dir / "outside");

    const CliResult result = RunCli(WithArgs(feature, {"tree"}), dir.Path());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(Fingerprint(dir / "outside"), before) << result.out;

    switch (feature.onPlainFile) {
        case Effect::Deleted: EXPECT_FALSE(PathExists(dir / "tree/plain")); break;
        case Effect::Overwritten:
            EXPECT_EQ(ReadFileBytes(dir / "tree/plain").size(), plain.size());
            EXPECT_FALSE(Contains(ReadFileBytes(dir / "tree/plain"), "PLAIN-TREE-MARKER"));
            break;
        case Effect::Untouched: EXPECT_EQ(ReadFileBytes(dir / "tree/plain"), plain); break;
    }
    if (!feature.reportsMounts) return;
    const std::vector<json> objects = JsonLines(result.out);
    for (const char* mount : {"tree/mnt", "tree/fmnt"}) {
        SCOPED_TRACE(mount);
        // An item line of the erase, or an entry line of the dry run.
        json reported;
        for (const json& object : objects)
            if (object.value("path", "") == mount) reported = object;
        ASSERT_TRUE(reported.is_object()) << result.out;
        if (reported.contains("action")) EXPECT_EQ(reported["action"], "refuse");
        else EXPECT_EQ(reported["outcome"], "failed");
        EXPECT_EQ(reported["step"], "other file system") << reported;
    }
    // The tree holds what stays, so it stays too, and the dry run says so rather than "remove".
    EXPECT_TRUE(PathExists(dir / "tree/mnt"));
    for (const json& object : objects) {
        if (object.value("path", "") != "tree") continue;
        if (object.contains("action")) EXPECT_EQ(object["action"], "keep");
        else EXPECT_EQ(object["left_in_place"], true);
    }
    // Nothing below the folder's mount point was looked at as an item of the tree.
    for (const json& object : objects)
        EXPECT_NE(object.value("path", "").rfind("tree/mnt/", 0), 0u) << object;
}

std::string Numbered(const char* prefix, int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d", prefix, i);
    return buffer;
}

// While the feature walks the tree, another thread keeps exchanging a subfolder with a link to an
// outside folder that holds files of the same names. Nothing outside may change, whatever the
// walk meets.
TEST_P(CliAttackTest, SubfolderSwappedForALinkLeavesTheOutsideAlone) {
    const Feature& feature = GetParam();
    TempDir tmp;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    long exchanges = 0;
    int rounds = 0;
    for (int round = 0; round < 6 && (round < 2 || std::chrono::steady_clock::now() < deadline); ++round) {
        ++rounds;
        const std::string base = tmp / ("round" + std::to_string(round));
        const std::string tree = base + "/tree";
        const std::string victim = base + "/victim";
        MakeDirs(tree + "/sub");
        MakeDirs(victim);
        for (int i = 0; i < 40; ++i) WriteFilled(tree + "/" + Numbered("a", i), 4096, 'a');
        for (int i = 0; i < 120; ++i) {
            WriteFilled(tree + "/sub/" + Numbered("f", i), 4096, 's');
            WriteFileBytes(victim + "/" + Numbered("f", i), Repeated("<victim-must-survive>", 4096));
        }
        ASSERT_EQ(::symlink(victim.c_str(), (tree + "/swap").c_str()), 0);
        const auto before = Fingerprint(victim);

        std::atomic<bool> stop{false};
        std::atomic<long> done{0};
        std::thread swapper([&] {
            const std::string sub = tree + "/sub";
            const std::string swap = tree + "/swap";
            while (!stop.load(std::memory_order_relaxed))
                if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++done;
        });
        const CliResult result = RunCli(WithArgs(feature, {"tree"}), base);
        stop = true;
        swapper.join();
        exchanges += done;
        ASSERT_FALSE(result.timedOut) << "round " << round;
        const auto after = Fingerprint(victim);
        ASSERT_TRUE(before == after) << "round " << round << " (exit " << result.status << ", " << done
                                     << " exchanges) changed the outside folder\n" << result.out;
    }
    EXPECT_GT(exchanges, 0) << "no exchange landed in " << rounds << " rounds";
}

INSTANTIATE_TEST_SUITE_P(Features, CliAttackTest, ::testing::ValuesIn(kFeatures),
                         [](const ::testing::TestParamInfo<Feature>& feature) { return std::string(feature.param.name); });

// The dry run refuses what the erase refuses: the root of the system is one refused line, and
// nothing below it is walked.
TEST(CliDryRunRefusals, RootIsRefusedAndNotWalked) {
    TempDir dir;
    const CliResult result = CliProcess({"--json", "--dry-run", "/"}, dir.Path()).Wait(std::chrono::seconds(20));
    ASSERT_FALSE(result.timedOut) << "walked the system";
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<json> objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 2u) << result.out.substr(0, 2000);
    EXPECT_EQ(objects[0]["path"], "/");
    EXPECT_EQ(objects[0]["action"], "refuse");
    EXPECT_EQ(objects[0]["step"], "refused");
    EXPECT_EQ(objects[1]["refused"], 1);
    EXPECT_EQ(objects[1]["files"], 0);
}

}  // namespace
}  // namespace vantor::testing
