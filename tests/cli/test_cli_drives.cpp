// Whole drives from the command line, on loop devices: the listing, several drives erased at
// once and verified, the finishing discard, and the drives that must be refused and left as
// they were.

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "cli_runner.h"
#include "support/drive_fixtures.h"

namespace vantor::testing {
namespace {

nlohmann::json ListedDrive(const std::string& path, const std::string& workDir) {
    const CliResult listed = RunCli({"--list-drives", "--json"}, workDir);
    EXPECT_EQ(listed.status, 0) << listed.err;
    for (const nlohmann::json& drive : JsonLines(listed.out)) {
        if (drive.value("path", "") == path) return drive;
    }
    return nullptr;
}

TEST(CliDrives, ListShowsEachDriveWithItsSizeBackingFileAndUse) {
    TempDir work;
    MarkedDrive free(4, "FREE-");
    if (free.Device().empty()) GTEST_SKIP() << free.Reason();
    LoopImage mounted(16);
    VANTOR_REQUIRE_LOOP_IMAGE(mounted);

    const nlohmann::json drive = ListedDrive(free.Device(), work.Path());
    ASSERT_TRUE(drive.is_object());
    EXPECT_EQ(drive["size"], 4u << 20);
    EXPECT_EQ(drive["transport"], "loop");
    EXPECT_EQ(drive["backing_file"], free.Image());
    EXPECT_TRUE(drive["uses"].empty());
    EXPECT_TRUE(drive["refusal"].is_null());

    const nlohmann::json busy = ListedDrive(mounted.Device(), work.Path());
    ASSERT_TRUE(busy.is_object());
    ASSERT_EQ(busy["uses"].size(), 1u) << busy.dump();
    EXPECT_EQ(busy["uses"][0]["kind"], "mounted");
    EXPECT_NE(busy["refusal"].get<std::string>().find("mounted on " + mounted.MountPoint()), std::string::npos);

    // The table: one line per drive, the free one said to be free, the mounted one refused.
    const CliResult table = RunCli({"--list-drives"}, work.Path());
    EXPECT_EQ(table.status, 0) << table.err;
    const auto lineOf = [&](const std::string& device) {
        const auto at = table.out.find(device + " ");
        return at == std::string::npos ? std::string() : table.out.substr(at, table.out.find('\n', at) - at);
    };
    EXPECT_NE(lineOf(free.Device()).find(free.Image()), std::string::npos) << table.out;
    EXPECT_NE(lineOf(free.Device()).find("4.0 MiB"), std::string::npos) << table.out;
    EXPECT_NE(lineOf(free.Device()).find("free"), std::string::npos) << table.out;
    EXPECT_NE(lineOf(mounted.Device()).find("refused: in use: " + mounted.Device() + " mounted on"), std::string::npos)
        << table.out;
}

// Both at once, both read back; a drive named twice (once through a link) is erased once; the
// one record holds both.
TEST(CliDrives, TwoDrivesErasedAtOnceAreBothVerifiedAndNoMarkerStays) {
    TempDir work;
    MarkedDrive first(8, "FIRST-DRIVE-");
    MarkedDrive second(8, "SECOND-DRIVE-");
    if (first.Device().empty() || second.Device().empty()) GTEST_SKIP() << first.Reason();
    ASSERT_EQ(::symlink(second.Device().c_str(), (work / "second-link").c_str()), 0);

    const CliResult result = RunCli({"--device", "--verify", "-m", "dod-e", "--json", "--report", work / "record.json",
                                     first.Device(), second.Device(), work / "second-link"},
                                    work.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<nlohmann::json> lines = JsonLines(result.out);
    for (const MarkedDrive* drive : {&first, &second}) {
        SCOPED_TRACE(drive->Device());
        const nlohmann::json item = ItemFor(lines, drive->Device());
        ASSERT_TRUE(item.is_object()) << result.out;
        EXPECT_EQ(item["outcome"], "done");
        EXPECT_EQ(item["passes_completed"], 3);
        EXPECT_EQ(item["bytes_overwritten"], 3u * (8u << 20));
        EXPECT_EQ(item["verify"]["verified"], true);
        EXPECT_FALSE(drive->MarkerLeft());
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const nlohmann::json& l) { return l["type"] == "item"; }), 2);

    const Bytes text = ReadFileBytes(work / "record.json");
    const nlohmann::json record = nlohmann::json::parse(text.begin(), text.end());
    ASSERT_EQ(record["items"].size(), 2u);
    // In the order they were named, whichever finished first.
    EXPECT_EQ(record["items"][0]["drive"]["path"], first.Device());
    EXPECT_EQ(record["items"][1]["drive"]["path"], second.Device());
}

TEST(CliDrives, FinishDiscardReadsBackAsZeros) {
    TempDir work;
    MarkedDrive drive(8, "DISCARDED-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    const CliResult result =
        RunCli({"--device", "--finish", "discard", "--verify", "--json", drive.Device()}, work.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    const nlohmann::json item = ItemFor(JsonLines(result.out), drive.Device());
    ASSERT_TRUE(item.is_object()) << result.out;
    EXPECT_EQ(item["outcome"], "done");
    EXPECT_EQ(item["verify"]["verified"], true);
    EXPECT_EQ(item["finish"]["step"], "discard");
    EXPECT_EQ(item["finish"]["done"], true);
    EXPECT_EQ(item["drive"]["path"], drive.Device());
    const Bytes image = ReadFileBytes(drive.Image());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0; }));
}

// Refused with the reason, and nothing written: a mounted drive, one holding active swap and the
// drive of the running system, named together with a free one that is erased.
TEST(CliDrives, DrivesInUseAreRefusedWithTheirReasonAndLeftUntouched) {
    TempDir work;
    LoopImage mounted(16);
    VANTOR_REQUIRE_LOOP_IMAGE(mounted);
    WriteFileBytes(mounted.MountPoint() + "/kept.txt", Repeated("MOUNTED-KEPT-", 64 << 10));
    ASSERT_TRUE(mounted.Sync());
    SwapDrive swap("SWAP-KEPT-");
    if (!swap.Available()) GTEST_SKIP() << swap.Reason();
    MarkedDrive free(4, "ERASED-");
    ASSERT_FALSE(free.Device().empty());

    std::vector<std::string> args{"--device", "--json", mounted.Device(), swap.Drive().Device(), free.Device()};
    // The system's drive is named only when the listing already refuses it: a broken listing must
    // fail this test, not reach the machine's own disk.
    struct stat root {};
    ASSERT_EQ(::stat("/", &root), 0);
    std::string system;
    for (const nlohmann::json& drive : JsonLines(RunCli({"--list-drives", "--json"}, work.Path()).out)) {
        if (drive["holds_system"] == true && drive["refusal"].is_string() &&
            drive["uses"].dump().find("mounted on /\"") != std::string::npos)
            system = drive["path"];
    }
    if (!system.empty()) args.push_back(system);

    // The dry run plans what the erase will do: the drives in use refused with the same words.
    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "--dry-run");
    const CliResult planned = RunCli(dry, work.Path());
    EXPECT_EQ(planned.status, 1);
    std::map<std::string, std::string> plannedRefusal;
    for (const nlohmann::json& entry : JsonLines(planned.out)) {
        if (entry["type"] != "entry") continue;
        const bool inUse = entry["path"] != free.Device();
        EXPECT_EQ(entry["action"], inUse ? "refuse" : "overwrite") << entry.dump();
        if (inUse) plannedRefusal[entry["path"]] = entry.value("reason", "");
    }

    const CliResult result = RunCli(args, work.Path());
    EXPECT_EQ(result.status, 1);
    const std::vector<nlohmann::json> lines = JsonLines(result.out);
    const struct {
        std::string device;
        std::string said;
    } refused[] = {
        {mounted.Device(), "in use: " + mounted.Device() + " mounted on " + mounted.MountPoint()},
        {swap.Drive().Device(), "holds the running system: active swap on " + swap.Drive().Device()},
        {system, "holds the running system: "},
    };
    for (const auto& r : refused) {
        if (r.device.empty()) continue;
        SCOPED_TRACE(r.device);
        const nlohmann::json item = ItemFor(lines, r.device);
        ASSERT_TRUE(item.is_object()) << result.out;
        EXPECT_EQ(item["outcome"], "failed");
        EXPECT_EQ(item["step"], "refused");
        EXPECT_EQ(item["bytes_overwritten"], 0);
        EXPECT_NE(item["reason"].get<std::string>().find(r.said), std::string::npos) << item.dump();
        EXPECT_EQ(plannedRefusal[r.device], item["reason"].get<std::string>());
        EXPECT_NE(result.err.find("vantor-cli: " + r.device + ": refused: " + r.said), std::string::npos) << result.err;
    }
    EXPECT_TRUE(mounted.ImageContains(AsBytes("MOUNTED-KEPT-")));
    EXPECT_TRUE(swap.Drive().MarkerLeft());
    EXPECT_EQ(ItemFor(lines, free.Device())["outcome"], "done");
    EXPECT_FALSE(free.MarkerLeft());
}

TEST(CliDrives, OptionsThatDoNotGoTogetherAreUsageErrors) {
    TempDir work;
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--finish", "zero", "file"}, "--finish applies to whole drives and needs --device"},
        {{"--device", "--finish", "trim", "/dev/null"}, "--finish"},
        {{"--list-drives", "file"}, "--list-drives takes no PATH"},
        {{"--list-drives", "--device"}, "--list-drives takes no PATH"},
        {{"--firmware", "file"}, "--firmware erases whole drives and needs --device"},
        {{"--device", "--firmware", "--finish", "zero", "/dev/null"}, "--firmware has the drive erase itself"},
        {{"--device", "--firmware", "-m", "zeros", "/dev/null"}, "--firmware has the drive erase itself"},
        {{"--device", "--firmware", "--verify", "/dev/null"}, "--firmware has the drive erase itself"},
        {{"--device", "--firmware=trim", "/dev/null"}, "unknown firmware erase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliResult result = RunCli(c.args, work.Path());
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace vantor::testing
