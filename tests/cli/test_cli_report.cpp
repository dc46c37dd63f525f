// vantor-cli's erasure report, storage verdicts and free-space wipe, run as a process.

#include <sys/xattr.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "cli_runner.h"
#include "engine/walk_test_support.h"

namespace vantor::testing {
namespace {

using nlohmann::json;
using testing::PrivateMountNamespace;
using testing::ScopedMount;

std::string Text(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The text of a PDF through pdftotext, or nothing when poppler-utils are missing.
std::optional<std::string> PdfText(const std::string& pdf, const std::string& into) {
    if (Shell("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") != 0) return std::nullopt;
    if (Shell("pdfinfo '" + pdf + "' >/dev/null 2>&1") != 0) return std::string("<pdfinfo cannot open it>");
    if (Shell("pdftotext -layout '" + pdf + "' '" + into + "' 2>/dev/null") != 0) return std::string();
    return Text(into);
}

// A tree with one locked file: the record holds every item with every field, its totals agree with
// the items, the per-item JSON lines on stdout stay as they were, and the PDF holds the count.
TEST(CliReport, RecordHoldsEveryFieldAndThePdfTheCount) {
    TempDir dir;
    MakeDirs(dir / "tree/sub");
    WriteFilled(dir / "tree/a", 10000, 'a');
    WriteFilled(dir / "tree/sub/b", 5000, 'b');
    WriteFilled(dir / "tree/sub/locked", 300, 'l');
    LockedFile lock(dir / "tree/sub/locked");

    const CliResult result = RunCli({"--json", "--verify", "-n", "2", "--report", "record.json",
                                     "--report-pdf", "record.pdf", "tree"},
                                    dir.Path());
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<json> lines = JsonLines(result.out);
    for (const json& line : lines) EXPECT_FALSE(MadeFromOutcome(line)) << line;
    EXPECT_EQ(lines.back()["type"], "summary");

    const json record = json::parse(Text(dir / "record.json"));
    for (const char* field : {"start_time", "end_time", "host", "user", "program_version", "method"})
        EXPECT_FALSE(record[field].get<std::string>().empty()) << field;
    EXPECT_EQ(record["type"], "erasure-record");
    EXPECT_EQ(record["operation"], "erase");
    EXPECT_EQ(record["method"], "Pseudorandom data");
    EXPECT_EQ(record["passes"], 2);
    EXPECT_EQ(record["verify"], "last-pass");
    EXPECT_EQ(record["verification_result"], "incomplete");  // the locked file was never read back
    EXPECT_EQ(record["paths_included"], true);

    const json& items = record["items"];
    ASSERT_EQ(items.size(), lines.size() - 1);
    std::map<std::string, json> byPath;
    for (const json& item : items) {
        for (const char* field : {"path", "kind", "size", "outcome", "step", "reason", "storage", "storage_reason",
                                  "bytes_overwritten", "passes_completed", "left_in_place"})
            EXPECT_TRUE(item.contains(field)) << field << " in " << item;
        byPath[item["path"]] = item;
    }
    const json& a = byPath[dir / "tree/a"];
    EXPECT_EQ(a["outcome"], "done");
    EXPECT_EQ(a["size"], 10000);
    EXPECT_EQ(a["passes_completed"], 2);
    EXPECT_NE(a["storage"], "unknown");
    EXPECT_EQ(a["verify"]["verified"], true);
    EXPECT_EQ(a["verify"]["bad_bytes"], 0);
    const json& locked = byPath[dir / "tree/sub/locked"];
    EXPECT_EQ(locked["outcome"], "failed");
    EXPECT_EQ(locked["step"], "open");

    const json& totals = record["totals"];
    EXPECT_EQ(totals["items"], items.size());
    EXPECT_EQ(totals["done"].get<int>() + totals["failed"].get<int>() + totals["interrupted"].get<int>(),
              static_cast<int>(items.size()));
    EXPECT_EQ(totals["bytes"], 15300);
    EXPECT_EQ(totals["verified"], 2);
    EXPECT_EQ(totals["bytes_overwritten"], lines.back()["bytes_overwritten"]);

    const auto pdf = PdfText(dir / "record.pdf", dir / "record.txt");
    if (!pdf) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    EXPECT_NE(pdf->find("Vantor erasure report"), std::string::npos) << *pdf;
    const std::string count = std::to_string(items.size()) + ": " + totals["done"].dump() + " done, " +
                              totals["failed"].dump() + " failed";
    EXPECT_NE(pdf->find(count), std::string::npos) << *pdf;
    EXPECT_NE(pdf->find("Signature"), std::string::npos);
}

// --report-no-paths: no path, and no name of an item, in the JSON document or the PDF.
TEST(CliReport, NoPathsLeavesNoPathInEither) {
    TempDir dir;
    MakeDirs(dir / "client-acme");
    WriteFilled(dir / "client-acme/contract-secret.pdf", 2000, 'c');
    const CliResult result = RunCli({"--report-no-paths", "--report", "record.json", "--report-pdf",
                                     "record.pdf", "client-acme"},
                                    dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string document = Text(dir / "record.json");
    const json record = json::parse(document);
    EXPECT_EQ(record["paths_included"], false);
    EXPECT_EQ(record["items"].size(), 2u);
    for (const json& item : record["items"]) {
        EXPECT_FALSE(item.contains("path"));
        EXPECT_FALSE(item.contains("path_bytes"));
    }
    for (const std::string& secret : {std::string("acme"), std::string("contract"), dir.Path()})
        EXPECT_EQ(document.find(secret), std::string::npos) << secret;

    const auto pdf = PdfText(dir / "record.pdf", dir / "record.txt");
    if (!pdf) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    EXPECT_NE(pdf->find("2: 2 done"), std::string::npos) << *pdf;
    for (const std::string& secret : {std::string("acme"), std::string("contract"), std::string("/tmp")})
        EXPECT_EQ(pdf->find(secret), std::string::npos) << secret;
}

// The tree the report tests erase (a file in a subfolder, an earlier record that must stay) and a
// folder beside it.
void MakeTree(const TempDir& dir) {
    MakeDirs(dir / "tree/sub");
    MakeDirs(dir / "elsewhere");
    WriteFilled(dir / "tree/sub/a", 3000, 'a');
    WriteFileText(dir / "tree/existing.json", "an earlier record that must stay");
}

// A report that the erase would destroy, or that would overwrite what is erased, is a usage error
// before anything is touched: judged by what the report's folders are, not by how they are
// spelled. A report beside the trees (even under a name that begins like one) is written.
TEST(CliReport, TargetInsideAnErasedTreeIsRefusedUpFront) {
    struct TargetCase {
        std::vector<std::string> args;
        int status;
        std::string message;  // on stderr
        std::string written;  // the report that must exist afterwards, for a run that goes ahead
    };
    const std::string erased = "which is being erased";
    const TargetCase cases[] = {
        {{"--report", "tree/r.json", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "tree/sub/r.json", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "tree/existing.json", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "tlink/sub/r.json", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "tree/sub/../r.json", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "old.json", "--report-pdf", "tree/r.pdf", "file", "tree"}, 2, "inside tree, " + erased, ""},
        {{"--report", "file", "file"}, 2, "written to file, " + erased, ""},
        {{"--report", "hard", "file"}, 2, "written to file, " + erased, ""},
        {{"--report", "nofolder/r.json", "tree"}, 2, "cannot create the report", ""},
        {{"--report", "tree-report/r.json", "tree"}, 0, "", "tree-report/r.json"},
        {{"--report", "elsewhere/r.json", "link"}, 0, "", "elsewhere/r.json"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir dir;
        MakeTree(dir);
        MakeDirs(dir / "tree-report");
        WriteFileText(dir / "old.json", "another record that must stay");
        WriteFilled(dir / "file", 3000, 'f');
        ASSERT_EQ(::link((dir / "file").c_str(), (dir / "hard").c_str()), 0);
        ASSERT_EQ(::symlink("tree", (dir / "tlink").c_str()), 0);
        ASSERT_EQ(::symlink("elsewhere", (dir / "link").c_str()), 0);
        const auto before = Fingerprint(dir.Path());

        const CliResult result = RunCli(c.args, dir.Path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.status == 2) {
            EXPECT_EQ(Fingerprint(dir.Path()), before);
            continue;
        }
        EXPECT_FALSE(PathExists(dir / c.args.back()));
        EXPECT_EQ(json::parse(Text(dir / c.written))["type"], "erasure-record");
    }
}

// A folder of an erased tree that is bound elsewhere is still inside the tree: a report written
// there through the bind mount would be erased with it, and is refused before anything is touched,
// however the tree's folders are bound (one inside another's bind, a single file). A bind of a
// folder beside the tree is written to.
TEST(CliReport, TargetReachedThroughABindMountIsRefusedUpFront) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to mount";
    if (const std::string reason = PrivateMountNamespace(); !reason.empty())
        std::printf("mounting in the shared namespace: %s\n", reason.c_str());
    struct BindCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> binds;  // source onto target, in order
        std::vector<std::string> args;
        int status;
        std::string message;
        std::string written;
    };
    const std::string inside = "inside tree, which is being erased";
    const BindCase cases[] = {
        {"a subfolder", {{"tree/sub", "view"}}, {"--report", "view/r.json", "tree"}, 2, inside, ""},
        {"below a bound subfolder", {{"tree/sub", "view"}}, {"--report-pdf", "view/deeper/r.pdf", "tree"}, 2, inside, ""},
        {"a bind inside another bind", {{"tree/sub", "view"}, {"tree/sub/deeper", "view/mnt"}},
         {"--report", "view/mnt/r.json", "tree"}, 2, inside, ""},
        {"a single file", {{"tree/existing.json", "bound.json"}}, {"--report", "bound.json", "tree"}, 2, "mount point", ""},
        {"a folder beside the tree", {{"elsewhere", "view"}}, {"--report", "view/r.json", "tree"}, 0, "",
         "elsewhere/r.json"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeTree(dir);
        MakeDirs(dir / "tree/sub/deeper");
        MakeDirs(dir / "tree/sub/mnt");
        MakeDirs(dir / "view");
        WriteFileText(dir / "bound.json", "");
        std::vector<ScopedMount> mounts;
        for (const auto& [source, target] : c.binds) {
            mounts.push_back(ScopedMount::Bind(dir / source, dir / target));
            ASSERT_TRUE(mounts.back().Mounted()) << mounts.back().Error();
        }
        const auto before = Fingerprint(dir / "tree");

        const CliResult result = RunCli(c.args, dir.Path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.status == 2) {
            EXPECT_EQ(Fingerprint(dir / "tree"), before);
            continue;
        }
        EXPECT_FALSE(PathExists(dir / "tree"));
        EXPECT_EQ(json::parse(Text(dir / c.written))["type"], "erasure-record");
    }
}

// A segment overwrite of a file or of a whole device is recorded as a segment, with its range:
// never "complete", never a standard, never "Every item was erased".
TEST(CliReport, SegmentIsRecordedAsASegment) {
    struct SegmentCase {
        const char* name;
        bool device;
        std::string segment;
        std::uint64_t offset, length;
    };
    const SegmentCase cases[] = {
        {"the first KiB of an 8 KiB file", false, "0:1K", 0, 1024},
        {"the second MiB of a device", true, "1M:1M", 1 << 20, 1 << 20},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFilled(dir / "item", c.device ? 4 << 20 : 8192, 'm');
        std::optional<LoopDevice> loop;
        std::string item = "item";
        if (c.device) {
            loop.emplace(dir / "item");
            if (loop->Device().empty()) GTEST_SKIP() << loop->Reason();
            item = loop->Device();
        }
        std::vector<std::string> args = {"-k", "--segment", c.segment, "--report", "r.json", "--report-pdf", "r.pdf", item};
        if (c.device) args.insert(args.begin(), "--device");
        const CliResult result = RunCli(args, dir.Path());
        EXPECT_EQ(result.status, 0) << result.err;
        const json record = json::parse(Text(dir / "r.json"));
        EXPECT_EQ(record["result"], "segment only");
        ASSERT_EQ(record["items"].size(), 1u) << record["items"];
        EXPECT_EQ(record["items"][0]["segment"], (json{{"offset", c.offset}, {"length", c.length}}));
        EXPECT_EQ(record["totals"]["named"]["segments"], 1);
        EXPECT_EQ(record["totals"]["named"]["erased"], 0);
        EXPECT_TRUE(record["standard"].is_null()) << record["standard"];

        const auto pdf = PdfText(dir / "r.pdf", dir / "r.txt");
        if (!pdf) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
        EXPECT_NE(pdf->find("Result: SEGMENT ONLY"), std::string::npos) << *pdf;
        // The table's cell may wrap after "to": the range's two ends are looked for apart.
        const std::size_t from = pdf->find("bytes " + std::to_string(c.offset) + " to");
        EXPECT_NE(from, std::string::npos) << *pdf;
        EXPECT_NE(pdf->find(std::to_string(c.offset + c.length - 1), from), std::string::npos) << *pdf;
        for (const char* claim : {"Every item was erased", "NIST", "complete"})
            EXPECT_EQ(pdf->find(claim), std::string::npos) << claim << " in " << *pdf;
    }
}

// --report-no-paths on a file system whose image file and mount point, and whose erased names,
// hold blanks, commas and colons: no word of any of them in the JSON record or the PDF, wherever
// the erase would name them (items, storage reasons naming the file behind the loop device, the
// trim's notice naming the mount point, the file systems). The same for a segment of the loop
// device itself.
TEST(CliReport, NoPathsLeavesOutNamesWithBlanksCommasAndColons) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for loop devices";
    if (const std::string reason = PrivateMountNamespace(); !reason.empty())
        std::printf("mounting in the shared namespace: %s\n", reason.c_str());
    TempDir dir;
    MakeDirs(dir / "ACME Corp");
    const std::string image = dir / "ACME Corp/Payroll 2026, final: v2.img";
    ASSERT_EQ(Shell("truncate -s 32M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1"), 0);
    LoopDevice loop(image);
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();
    const std::string mnt = dir / "Initech Ltd, Q3: archive";
    MakeDirs(mnt);
    ASSERT_EQ(Shell("mount '" + loop.Device() + "' '" + mnt + "'"), 0);
    MakeDirs(mnt + "/Globex, Inc: 2026");
    WriteFilled(mnt + "/Globex, Inc: 2026/contract 7, sealed: final.pdf", 300000, 'c');
    const std::vector<std::string> secrets = {"ACME", "Payroll", "v2.img", "Initech", "Q3", "archive", "Globex",
                                              "contract", "sealed", dir.Path()};
    const auto expectNoSecret = [&](const std::string& what) {
        const json record = json::parse(Text(dir / "r.json"));
        EXPECT_EQ(record["paths_included"], false);
        const std::string document = record.dump();
        for (const std::string& secret : secrets) EXPECT_EQ(document.find(secret), std::string::npos) << secret << " in " << document;
        EXPECT_NE(document.find("<path>"), std::string::npos) << what << ": nothing was left out: " << document;
        const auto pdf = PdfText(dir / "r.pdf", dir / "r.txt");
        if (!pdf) return;
        for (const std::string& secret : secrets) EXPECT_EQ(pdf->find(secret), std::string::npos) << secret << " in " << *pdf;
    };

    const CliResult erased = RunCli({"--report-no-paths", "--report", dir / "r.json", "--report-pdf", dir / "r.pdf",
                                     "Globex, Inc: 2026"},
                                    mnt, true);
    EXPECT_EQ(erased.status, 0) << erased.err;
    expectNoSecret("the erase of a folder");
    ASSERT_EQ(Shell("umount '" + mnt + "'"), 0);

    const CliResult segment = RunCli({"--report-no-paths", "--report", dir / "r.json", "--report-pdf", dir / "r.pdf",
                                      "--device", "-k", "--segment", "1M:1M", loop.Device()},
                                     dir.Path());
    EXPECT_EQ(segment.status, 0) << segment.err;
    expectNoSecret("a segment of the device");
}

// A file whose security label the erase cannot overwrite is "done" nowhere without the note that
// attribute values may remain: not in its JSON line, the warning, the -v line, the record or the
// PDF. A file with only a value of its own beside it gets no note (ext4, as root).
TEST(CliReport, AttributeValuesThatMayRemainAreSaidInEveryOutput) {
    LoopImage image(32, "-b 4096 -I 256");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    TempDir dir;
    const std::string mnt = image.MountPoint();
    const std::string label = "<security-label-marker>";
    for (const char* name : {"labelled", "again-labelled", "plain"}) {
        WriteFilled(mnt + "/" + name, 5000, 'x');
        const std::string attribute = name == std::string("plain") ? "user.note" : "security.vantor-test";
        ASSERT_EQ(setxattr((mnt + "/" + name).c_str(), attribute.c_str(), label.data(), label.size(), 0), 0) << attribute;
    }
    const CliResult result =
        RunCli({"--json", "--report", dir / "r.json", "--report-pdf", dir / "r.pdf", "labelled", "plain"}, mnt);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<json> lines = JsonLines(result.out);
    const json labelled = ItemFor(lines, "labelled");
    ASSERT_TRUE(labelled.is_object()) << result.out;
    EXPECT_EQ(labelled["outcome"], "done");
    EXPECT_EQ(labelled["attributes_may_remain"], true);
    EXPECT_NE(labelled["attributes_reason"].get<std::string>().find("security.vantor-test"), std::string::npos) << labelled;
    EXPECT_EQ(ItemFor(lines, "plain")["attributes_may_remain"], false) << result.out;
    EXPECT_EQ(ItemFor(lines, "plain")["attributes_destroyed"], 1) << result.out;
    EXPECT_NE(result.err.find("vantor-cli: warning: labelled: attribute values may remain: security.vantor-test"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("plain: attribute"), std::string::npos) << result.err;

    const json record = json::parse(Text(dir / "r.json"));
    std::map<std::string, bool> noted;
    for (const json& item : record["items"]) noted[item["path"]] = item["attributes_may_remain"];
    EXPECT_EQ(noted, (std::map<std::string, bool>{{mnt + "/labelled", true}, {mnt + "/plain", false}}));

    const CliResult verbose = RunCli({"-v", "again-labelled"}, mnt);
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.out.find("done file again-labelled"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("; attribute values may remain: security.vantor-test"), std::string::npos) << verbose.out;

    const auto pdf = PdfText(dir / "r.pdf", dir / "r.txt");
    if (!pdf) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    // The table wraps its cells, beside the other columns.
    EXPECT_NE(pdf->find("done; attribute"), std::string::npos) << *pdf;
    EXPECT_NE(pdf->find("values may remain"), std::string::npos) << *pdf;
}

// Every item carries its verdict; the warning is given once per file system and cause, not per file.
TEST(CliStorage, VerdictPerItemAndOneWarningPerCause) {
    TempDir dir;
    MakeDirs(dir / "tree");
    for (int i = 0; i < 20; ++i) WriteFilled(dir / ("tree/f" + std::to_string(i)), 100, 'x');
    const CliResult result = RunCli({"--json", "tree"}, dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::set<std::string> causes;
    for (const json& item : JsonLines(result.out)) {
        if (item["type"] != "item" || item["kind"] != "file") continue;
        EXPECT_NE(item["storage"], "unknown") << item;
        if (item["storage"] != "in place") causes.insert(item["storage"].get<std::string>() + ": " +
                                                         item["storage_reason"].get<std::string>());
    }
    std::size_t warnings = 0;
    for (std::size_t at = result.err.find("vantor-cli: warning: "); at != std::string::npos;
         at = result.err.find("vantor-cli: warning: ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, causes.size()) << result.err;
    for (const std::string& cause : causes) EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;

    // The dry run says the same before anything is touched.
    const CliResult dry = RunCli({"--dry-run", "--json", "tree"}, dir.Path());
    for (const json& entry : JsonLines(dry.out)) {
        if (entry["type"] == "entry" && entry["kind"] == "file") {
            EXPECT_NE(entry["storage"], "unknown") << entry;
        }
    }
}

// On Btrfs nothing is reachable in place: --require-in-place touches nothing; without it the erase
// runs and says so once.
TEST(CliStorage, RequireInPlaceRefusesCopyOnWriteAndTouchesNothing) {
    LoopImage image(120, "", "btrfs");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string tree = image.MountPoint() + "/tree";
    MakeDirs(tree + "/sub");
    WriteFilled(tree + "/a", 5000, 'a');
    WriteFilled(tree + "/sub/b", 5000, 'b');

    const CliResult refused = RunCli({"--require-in-place", "--json", "tree"}, image.MountPoint());
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(ReadFileBytes(tree + "/a"), Bytes(5000, 'a'));
    EXPECT_EQ(ReadFileBytes(tree + "/sub/b"), Bytes(5000, 'b'));
    const json a = ItemFor(JsonLines(refused.out), "tree/a");
    ASSERT_TRUE(a.is_object()) << refused.out;
    EXPECT_EQ(a["storage"], "not reachable");
    EXPECT_EQ(a["outcome"], "failed");
    EXPECT_NE(refused.err.find("vantor-cli: tree/a: refused: "), std::string::npos) << refused.err;

    const CliResult erased = RunCli({"tree"}, image.MountPoint());
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_FALSE(PathExists(tree));
    // One line for the storage and one for the names the file system keeps, each once.
    EXPECT_EQ(std::count(erased.err.begin(), erased.err.end(), '\n'), 2) << erased.err;
    EXPECT_NE(erased.err.find("(btrfs): not reachable: "), std::string::npos) << erased.err;
    EXPECT_NE(erased.err.find("(btrfs): names may remain: "), std::string::npos) << erased.err;
}

// On a discard-capable device (a loop device passes discards to its file, which gives the blocks
// back) the blocks the erase freed are trimmed after it, and nothing else: a file deleted earlier
// with rm keeps its blocks, as the rest of the free space does. --no-trim trims nothing.
TEST(CliStorage, TrimsWhatTheEraseFreedUnlessTold) {
    LoopImage image(64, "-b 4096");
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    // ext4 trims the whole free stretch that a range touches: a kept file between the erased one
    // and the one deleted earlier marks where the erase's own blocks end.
    const std::string old = image.MountPoint() + "/old";
    WriteFilled(image.MountPoint() + "/a", 1 << 20, 'a');
    ASSERT_EQ(Shell("sync -f '" + image.MountPoint() + "'"), 0);
    WriteFilled(image.MountPoint() + "/b", 100000, 'b');
    ASSERT_EQ(Shell("sync -f '" + image.MountPoint() + "'"), 0);
    WriteFileBytes(old, Repeated("<deleted-earlier-with-rm>", 1 << 20));
    ASSERT_EQ(Shell("sync -f '" + image.MountPoint() + "' && rm '" + old + "' && sync -f '" + image.MountPoint() + "'"), 0);
    const auto backing = [&] { return static_cast<std::uint64_t>(StatOf(image.ImagePath()).st_blocks) * 512; };
    const std::uint64_t before = backing();

    const CliResult trimmed = RunCli({"a"}, image.MountPoint(), true);
    EXPECT_EQ(trimmed.status, 0) << trimmed.err;
    const std::string notice = "vantor-cli: notice: The erase freed 1.0 MiB on " + image.MountPoint() + ", which were trimmed";
    EXPECT_NE(trimmed.err.find(notice), std::string::npos) << trimmed.err;
    EXPECT_GE(before - backing(), std::uint64_t{1} << 20) << "the erased file's blocks were not given back";
    const CliResult untrimmed = RunCli({"b"}, image.MountPoint());
    EXPECT_EQ(untrimmed.status, 0) << untrimmed.err;
    EXPECT_EQ(untrimmed.err.find("notice"), std::string::npos) << untrimmed.err;
    image.Unmount();
    EXPECT_TRUE(image.ImageContains(AsBytes("<deleted-earlier-with-rm>"))) << "a trim reached beyond what the erase freed";
}

// Whether `folder` holds a name of the wipe's other than `except` (a user's look-alike).
bool HasWorkFolder(const std::string& folder, const std::string& except = "") {
    for (const std::string& name : ListNames(folder))
        if (name.rfind(".vantor-free-space-", 0) == 0 && name != except) return true;
    return false;
}

// The wipe through the command line: nothing of the wipe stays, and a user's folder that only
// carries the work folders' prefix is not taken for one.
TEST(CliFreeSpace, WipesAndLeavesNoWorkFolder) {
    LoopImage image(24);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    MakeDirs(mnt + "/.vantor-free-space-left");
    WriteFilled(mnt + "/.vantor-free-space-left/fill-0", 100000, 'f');
    WriteFilled(mnt + "/kept", 3000, 'k');

    const CliResult result =
        RunCli({"--free-space", mnt, "--json", "-m", "zeros", "--report", "record.json"}, mnt + "/..");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(HasWorkFolder(mnt, ".vantor-free-space-left"));
    EXPECT_EQ(ReadFileBytes(mnt + "/kept"), Bytes(3000, 'k'));
    EXPECT_EQ(ReadFileBytes(mnt + "/.vantor-free-space-left/fill-0"), Bytes(100000, 'f'));
    EXPECT_EQ(result.err.find("removed"), std::string::npos) << result.err;
    const std::vector<json> lines = JsonLines(result.out);
    ASSERT_GE(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines.front()["outcome"], "done");
    EXPECT_EQ(lines.back()["free_space"], true);
    const json record = json::parse(Text(mnt + "/../record.json"));
    EXPECT_EQ(record["operation"], "free-space wipe");
    EXPECT_EQ(record["method"], "Zeros");
}

// Ctrl-C while the fill files are written: out with 130 and no fill file left behind.
TEST(CliFreeSpace, InterruptLeavesNoFillFile) {
    LoopImage image(160);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    CliProcess process({"--free-space", mnt, "-n", "3"}, mnt);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool filling = false;
    while (!filling && std::chrono::steady_clock::now() < limit) {
        for (const auto& entry : std::filesystem::directory_iterator(mnt)) {
            const std::string name = entry.path().filename();
            if (name.rfind(".vantor-free-space-", 0) == 0 && !ListNames(entry.path()).empty()) filling = true;
        }
        if (!filling) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(process.Pid(), SIGINT);
    const CliResult result = process.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(filling) << "the wipe never began to fill; " << result.err;
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_FALSE(HasWorkFolder(mnt));
}

}  // namespace
}  // namespace vantor::testing
