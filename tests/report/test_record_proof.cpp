// The erasure record as proof, made by vantor-cli run as a process on a file system of its own:
// its id, fields, file system and drive read back from the JSON and from the PDF's text; every
// page numbered "X of Y" and carrying the id; the checksum that --check-report prints is the one
// on the PDF, and a changed byte is rejected.

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/cli_runner.h"
#include "report/erasure_report.h"
#include "support/drive_fixtures.h"

namespace vantor::testing {
namespace {

using nlohmann::json;

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The PDF's pages as pdftotext reads them (it ends each page with a form feed).
std::vector<std::string> PdfPages(const std::string& pdf, const std::string& into) {
    if (Shell("pdftotext '" + pdf + "' '" + into + "' 2>/dev/null") != 0) return {};
    std::vector<std::string> pages;
    std::stringstream text(Text(into));
    for (std::string page; std::getline(text, page, '\f');)
        if (!page.empty()) pages.push_back(page);
    return pages;
}

// The config file of the user who runs the erase, for as long as the test lasts.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& folder) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> old_;
};

bool HavePdfToText() { return Shell("command -v pdftotext >/dev/null") == 0; }

TEST(RecordProof, IdentifiesRunVolumeAndDriveOnEveryPage) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string uuid = "5b0c3a1e-7d2f-4c6b-9a8e-1f2d3c4b5a69";
    LoopImage image(24, "-L EVIDENCE-7 -U " + uuid);
    if (!image.Available()) GTEST_SKIP() << image.Reason();
    TempDir dir;
    MakeDirs(dir / "Vantor");
    WriteFileText(dir / "Vantor/report.conf", "organisation = Müller & Söhne GmbH\noperator = from the file\n");
    ScopedConfigHome config(dir.Path());
    // Enough files for the table to run onto more pages than one.
    MakeDirs(image.MountPoint() + "/case");
    for (int i = 0; i < 70; ++i) WriteFilled(image.MountPoint() + "/case/Übersicht " + std::to_string(i) + ".txt", 3000, 'p');

    const CliResult result = RunCli({"--operator", "Jürgen Weiß", "--asset-tag", "INV-0042", "--report", dir / "r.json",
                                     "--report-pdf", dir / "r.pdf", "case"},
                                    image.MountPoint());
    ASSERT_EQ(result.status, 0) << result.err;
    const json record = json::parse(Text(dir / "r.json"));
    const std::string id = record["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
    EXPECT_EQ(record["result"], "complete");
    EXPECT_EQ(record["fields"]["organisation"], "Müller & Söhne GmbH");
    EXPECT_EQ(record["fields"]["operator"], "Jürgen Weiß");  // the option over the file
    EXPECT_EQ(record["fields"]["asset_tag"], "INV-0042");
    ASSERT_EQ(record["volumes"].size(), 1u) << record["volumes"];
    const json& volume = record["volumes"][0];
    EXPECT_EQ(volume["mount_point"], image.MountPoint());
    EXPECT_EQ(volume["type"], "ext4");
    EXPECT_EQ(volume["uuid"], uuid);
    EXPECT_EQ(volume["label"], "EVIDENCE-7");
    EXPECT_EQ(volume["source"], image.Device());
    ASSERT_TRUE(volume["drive"].is_object()) << volume;
    EXPECT_EQ("/dev/" + volume["drive"]["name"].get<std::string>(), image.Device());
    EXPECT_EQ(volume["drive"]["size"], 24u << 20);
    ASSERT_EQ(record["items"].size(), 71u);
    for (const json& item : record["items"]) {
        EXPECT_EQ(item["volume"], 0) << item;
        // The folder has none; each file the verdict of the storage check (which depends on the
        // machine's disk under the image).
        if (item["kind"] == "folder") EXPECT_EQ(item["storage"], "none");
        else EXPECT_TRUE(item["storage"] == "in place" || item["storage"] == "copies may remain") << item;
    }

    const CliResult check = RunCli({"--check-report", dir / "r.json"}, dir.Path());
    EXPECT_EQ(check.status, 0) << check.err;
    const std::string checksum = check.out.substr(0, 64);
    EXPECT_EQ(checksum, record["sha256"]);

    const std::vector<std::string> pages = PdfPages(dir / "r.pdf", dir / "r.txt");
    ASSERT_GE(pages.size(), 2u);
    const std::string total = std::to_string(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_NE(pages[i].find(id), std::string::npos);
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1) + " of " + total), std::string::npos) << pages[i];
        EXPECT_NE(pages[i].find(checksum), std::string::npos);
    }
    const std::string& first = pages.front();
    EXPECT_LT(first.find("Result: complete"), first.find("Summary")) << first;
    // Which of the 70 files comes first is the folder's hash order, which differs with each image.
    for (const char* expected : {"Müller & Söhne GmbH", "Jürgen Weiß", "INV-0042", "EVIDENCE-7", uuid.c_str(),
                                 "NIST SP 800-88 Rev. 1 \"Clear\"", "Übersicht "}) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected << " in\n" << first;
    }

    // One byte of the content changed (a size digit), and the record no longer checks.
    std::string text = Text(dir / "r.json");
    const std::size_t size = text.find("\"size\": 3000");
    ASSERT_NE(size, std::string::npos);
    text[size + 9] = '4';
    WriteFileText(dir / "r.json", text);
    const CliResult changed = RunCli({"--check-report", dir / "r.json"}, dir.Path());
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.out.find("MISMATCH"), std::string::npos) << changed.out;
    EXPECT_NE(changed.err.find("the record was changed"), std::string::npos) << changed.err;
}

// A run in which an item could not be erased, or that a signal stopped, says so before anything
// else, in both forms.
TEST(RecordProof, FailedOrInterruptedRunSaysSoAtTheTop) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    {
        SCOPED_TRACE("failed");
        TempDir dir;
        ScopedConfigHome config(dir / "no-config");
        MakeDirs(dir / "tree");
        WriteFilled(dir / "tree/a", 100, 'a');
        WriteFilled(dir / "tree/locked", 100, 'l');
        LockedFile lock(dir / "tree/locked");
        const CliResult result = RunCli({"--report", "r.json", "--report-pdf", "r.pdf", "tree"}, dir.Path());
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(json::parse(Text(dir / "r.json"))["result"], "failed");
        const std::vector<std::string> pages = PdfPages(dir / "r.pdf", dir / "r.txt");
        ASSERT_FALSE(pages.empty());
        EXPECT_LT(pages[0].find("Result: FAILED"), pages[0].find("Summary")) << pages[0];
        // The named folder stayed, so nothing the user named was erased, whatever went inside it.
        EXPECT_NE(pages[0].find("0 of 1 erased; 1 failed"), std::string::npos) << pages[0];
        EXPECT_EQ(pages[0].find("Every item was erased"), std::string::npos) << pages[0];
    }
    {
        SCOPED_TRACE("interrupted");
        TempDir dir;
        ScopedConfigHome config(dir / "no-config");
        // Data, not a hole, since holes are not overwritten; passes of ones then write every byte,
        // which the test sees begin.
        ASSERT_EQ(Shell("head -c 256M /dev/zero > '" + dir / "large" + "'"), 0);
        CliProcess process({"-m", "ones", "-n", "5", "--report", "r.json", "--report-pdf", "r.pdf", "large"}, dir.Path());
        const int fd = ::open((dir / "large").c_str(), O_RDONLY);
        unsigned char first = 0;
        for (int i = 0; i < 4000 && (::pread(fd, &first, 1, 0) != 1 || first != 0xFF); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
        ASSERT_EQ(first, 0xFF) << "the overwrite never started";
        ::kill(process.Pid(), SIGTERM);
        const CliResult result = process.Wait(std::chrono::seconds(60));
        EXPECT_EQ(result.status, 143) << result.err;
        EXPECT_EQ(json::parse(Text(dir / "r.json"))["result"], "interrupted");
        const std::vector<std::string> pages = PdfPages(dir / "r.pdf", dir / "r.txt");
        ASSERT_FALSE(pages.empty());
        EXPECT_LT(pages[0].find("Result: INTERRUPTED"), pages[0].find("Summary")) << pages[0];
    }
}

// The record signed with a key made by vantor-cli: --check-report and ssh-keygen both accept it
// as it was written and both reject it once its content changed, checksum recomputed; who signed
// it is said, and a record without a signature says so and fails where signatures are expected.
TEST(RecordProof, SignedRecordIsCheckedByVantorAndByOpenSsh) {
    if (!IsRoot()) GTEST_SKIP() << "only root makes signing keys";
    if (Shell("command -v ssh-keygen >/dev/null") != 0) GTEST_SKIP() << "ssh-keygen (openssh-client) is not installed";
    TempDir dir;
    ScopedConfigHome config(dir / "no-config");
    const CliResult made = RunCli({"--make-signing-key", "key", "--key-name", "records@acme.example"}, dir.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    // Its last line is the one for the allowed signers file.
    const std::string printed = made.out.substr(0, made.out.size() - 1);
    WriteFileText(dir / "allowed_signers", printed.substr(printed.find_last_of('\n') + 1) + "\n");
    EXPECT_EQ(RunCli({"--make-signing-key", "key"}, dir.Path()).status, 1) << "a key was replaced";

    WriteFilled(dir / "a", 100, 'a');
    WriteFilled(dir / "b", 100, 'b');
    WriteFilled(dir / "c", 100, 'c');
    CliResult result = RunCli({"--sign-key", "key", "--report", "r.json", "--report-pdf", "r.pdf", "a"}, dir.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    result = RunCli({"--no-sign", "--report", "u.json", "b"}, dir.Path());
    ASSERT_EQ(result.status, 0) << result.err;

    const auto ssh = [&](const std::string& record) {
        return Shell("cd '" + dir.Path() + "' && ssh-keygen -Y verify -f allowed_signers -I records@acme.example -n " +
                     vantor::report::kSignatureNamespace + " -s " + record + ".sig < " + record + " >/dev/null 2>&1");
    };
    // The forger's five lines, and the genuine signature left beside the result.
    nlohmann::json forged = json::parse(Text(dir / "r.json"));
    forged["fields"]["operator"] = "Mallory";
    forged["sha256"] = vantor::report::RecordChecksum(forged);
    WriteFileText(dir / "f.json", forged.dump(2));
    WriteFileText(dir / "f.json.sig", Text(dir / "r.json.sig"));
    EXPECT_EQ(ssh("r.json"), 0);
    EXPECT_NE(ssh("f.json"), 0);

    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {"genuine", {"--check-report", "r.json", "--allowed-signers", "allowed_signers"}, 0,
         ": OK\nsigned by records@acme.example with the Ed25519 key SHA256:"},
        {"forged", {"--check-report", "f.json", "--allowed-signers", "allowed_signers"}, 1, ": BAD SIGNATURE\n"},
        {"unsigned where records are signed", {"--check-report", "u.json", "--allowed-signers", "allowed_signers"}, 1,
         ": UNSIGNED\nunsigned: "},
        // With no list at all (none at /etc/vantor either), a signature says nothing of who made it.
        {"no list", {"--check-report", "r.json", "--allowed-signers", "/dev/null"}, 1, ": UNTRUSTED\n"},
        {"unsigned and nothing expected", {"--check-report", "u.json"}, 0, ": OK\nunsigned: the checksum shows only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.args.size() == 2 && PathExists(vantor::report::kSystemAllowedSigners)) continue;
        const CliResult check = RunCli(c.args, dir.Path());
        EXPECT_EQ(check.status, c.status) << check.out << check.err;
        EXPECT_NE(check.out.find(c.out), std::string::npos) << check.out;
    }

    // The PDF names the signer's key and how to check it without Vantor.
    const std::vector<std::string> pages = PdfPages(dir / "r.pdf", dir / "r.txt");
    ASSERT_FALSE(pages.empty());
    const std::string fingerprint = made.out.substr(made.out.find("SHA256:"), 50);
    const std::string first = std::regex_replace(pages[0], std::regex("\\s+"), " ");
    EXPECT_NE(first.find("Signed by records@acme.example with the Ed25519 key " + fingerprint + " The signature"), std::string::npos) << first;
    EXPECT_NE(first.find("ssh-keygen -Y verify -f allowed_signers -I records@acme.example -n vantor-erasure-record -s "
                         "r.json.sig < r.json"),
              std::string::npos)
        << first;

    // A key others could read signs nothing, and the run stops before anything is erased.
    ::chmod((dir / "key").c_str(), 0644);
    result = RunCli({"--sign-key", "key", "--report", "x.json", "c"}, dir.Path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("readable by others"), std::string::npos) << result.err;
    EXPECT_TRUE(PathExists(dir / "c"));
    EXPECT_FALSE(PathExists(dir / "x.json"));
}

TEST(RecordProof, UsageOfTheRecordOptions) {
    TempDir dir;
    ScopedConfigHome config(dir.Path());
    WriteFilled(dir / "file", 10, 'f');
    MakeDirs(dir / "Vantor");
    const struct {
        std::vector<std::string> args;
        const char* config;
        int status;
        const char* message;
    } cases[] = {
        {{"--check-report", "r.json", "file"}, "", 2, "--check-report takes its FILE"},
        {{"--check-report", "r.json", "--report", "x.json"}, "", 2, "--check-report takes its FILE"},
        {{"--operator", "Anna", "file"}, "", 2, "apply to --report and --report-pdf"},
        {{"--check-report", "missing.json"}, "", 1, "missing.json"},
        {{"--sign-key", "key", "--report-pdf", "r.pdf", "file"}, "", 2, "the signature covers the JSON record"},
        {{"--allowed-signers", "list", "file"}, "", 2, "--allowed-signers applies to --check-report"},
        {{"--make-signing-key", "key", "file"}, "", 2, "--make-signing-key takes its FILE"},
        {{"--sign-key", "missing-key", "--report", "r.json", "file"}, "", 2, "missing-key: No such file"},
        // A misspelt field in the config file stops the run before anything is erased.
        {{"--report", "r.json", "file"}, "operater = Anna\n", 2, "report.conf:1"},
    };
    for (const auto& c : cases) {
        WriteFileText(dir / "Vantor/report.conf", c.config);
        const CliResult result = RunCli(c.args, dir.Path());
        EXPECT_EQ(result.status, c.status) << c.args[0] << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(PathExists(dir / "file"));
    }
}

}  // namespace
}  // namespace vantor::testing
