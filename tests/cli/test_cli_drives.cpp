// Whole drives from the command line, on loop devices: the listing, several drives erased at
// once and verified, the finishing discard, and the drives that must be refused and left as
// they were.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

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

// A drive erased from the command line gets its certificate: in the JSON record and on a page of
// the PDF of its own, with the person's fields from report.conf and the options, what a loop
// device cannot report said as such, the category the overwrite reaches, the read-back and the
// time it all took.
TEST(CliDrives, EachErasedDriveGetsACertificate) {
    if (Shell("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir work;
    MarkedDrive drive(8, "CERTIFIED-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    MakeDirs(work / "config/Vantor");
    WriteFileText(work / "config/Vantor/report.conf",
                  "validator = Vera Prüfer\nvalidator_title = Data protection officer\ndestination = external reuse\n");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    const CliResult result = RunCli({"--device", "--verify", "-m", "zeros", "--operator", "Otto Normal", "--operator-title",
                                     "Technician", "--location", "Hall 3", "--report", "r.json", "--report-pdf", "r.pdf",
                                     drive.Device()},
                                    work.Path());
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(result.status, 0) << result.err;

    const Bytes bytes = ReadFileBytes(work / "r.json");
    const nlohmann::json record = nlohmann::json::parse(bytes.begin(), bytes.end());
    ASSERT_EQ(record["certificates"].size(), 1u) << record.dump(2);
    const nlohmann::json& certificate = record["certificates"][0];
    EXPECT_EQ(certificate["item"], 0);
    EXPECT_EQ(certificate["media"]["device"], drive.Device());
    for (const char* unknown : {"manufacturer", "model", "serial"})
        EXPECT_EQ(certificate["media"][unknown], "not reported by the device") << unknown;
    EXPECT_EQ(certificate["media"]["type"], "loop device over the file " + drive.Image());
    EXPECT_EQ(certificate["media"]["size"], 8u << 20);
    // Clear where the image's storage writes in place, never Purge: no overwrite from the host is.
    const std::string category = certificate["sanitization"]["category"];
    EXPECT_TRUE(category == "Clear" || category == "Clear at most") << category;
    EXPECT_NE(certificate["sanitization"]["category_note"].get<std::string>().find("Purge needs the drive's own erase"),
              std::string::npos);
    EXPECT_EQ(certificate["sanitization"]["method_type"], "overwrite");
    EXPECT_EQ(certificate["sanitization"]["outcome"], "erased");
    EXPECT_EQ(certificate["sanitization"]["device_reported"], "not reported by the device");
    EXPECT_EQ(certificate["verification"]["compared"], "every byte against the data of the last pass");
    EXPECT_EQ(certificate["verification"]["result"], "verified: every byte read back as expected");
    EXPECT_EQ(certificate["bytes_written"], 8u << 20);
    EXPECT_GT(certificate["duration_seconds"].get<double>(), 0);
    EXPECT_GT(certificate["bytes_per_second"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(record["fields"]["validator"], "Vera Prüfer");

    ASSERT_EQ(Shell("cd " + ShellQuoted(work.Path()) + " && pdftotext r.pdf r.txt"), 0);
    const Bytes text = ReadFileBytes(work / "r.txt");
    std::vector<std::string> pages;
    std::stringstream stream(std::string(text.begin(), text.end()));
    for (std::string page; std::getline(stream, page, '\f');)
        if (!page.empty()) pages.push_back(std::regex_replace(page, std::regex("\\s+"), " "));
    ASSERT_EQ(pages.size(), 2u);
    const std::string& page = pages[1];
    EXPECT_EQ(page.find("Certificate of sanitization"), page.find("Certificate"));
    // Every label of the sample certificate is there, each with its value or "not given".
    for (const char* expected :
         {"Person performing sanitization", "Otto Normal", "Technician", "Hall 3", "Media information",
          "not reported by the device", "Property number", "Media type", "Media source", "Sanitization details",
          "Category", "Purge needs the drive's own erase", "Technique", "Zeros", "Tool used", "Verification method",
          "full read-back of every byte", "verified: every byte read back as expected", "Duration", "Throughput",
          "Media destination", "external reuse", "Validation", "Vera Prüfer", "Data protection officer",
          "Signature: ", "not given", "UNSIGNED"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << " in " << page;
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
