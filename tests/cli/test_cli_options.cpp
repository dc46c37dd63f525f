// The options of vantor-cli, good and bad, with the exit status and the message each gives.

#include <string>
#include <vector>

#include "cli_runner.h"

namespace vantor::testing {
namespace {

struct OptionCase {
    std::vector<std::string> args;  // "FILE" and "DIR" stand for a fresh file and folder
    int status;
    std::string message;  // found on stderr (on stdout for --help and --version)
};

class CliOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CliOptionsTest, ExitStatusAndMessage) {
    TempDir dir;
    WriteFilled(dir / "file", 8192, 'x');
    MakeDirs(dir / "dir");
    WriteFilled(dir / "dir/inner", 100, 'y');
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "FILE") arg = "file";  // relative: the program runs in the folder
        if (arg == "DIR") arg = dir / "dir";
    }
    const CliResult result = RunCli(args, dir.Path());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_NE((result.err + result.out).find(GetParam().message), std::string::npos)
        << "stderr: " << result.err << "\nstdout: " << result.out;
    // A usage error touches nothing.
    if (result.status == 2) {
        EXPECT_TRUE(PathExists(dir / "file"));
    }
}

// Named by its arguments in the test list, instead of gtest's dump of the bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << arg << ' ';
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOptionsTest,
    ::testing::Values(
        OptionCase{{"--help"}, 0, "Usage: vantor-cli [OPTIONS] PATH..."},
        OptionCase{{"--version"}, 0, "vantor-cli 0.1.0"},
        OptionCase{{}, 2, "PATH is required"},
        OptionCase{{""}, 2, "an empty PATH names nothing"},
        OptionCase{{"FILE", ""}, 2, "an empty PATH names nothing"},
        OptionCase{{"--bogus", "FILE"}, 2, "--bogus\nTry 'vantor-cli --help' for more information."},
        OptionCase{{"-m", "zeros", "FILE"}, 0, ""},
        OptionCase{{"--method", "gutmann", "FILE"}, 0, ""},
        OptionCase{{"--method", "pseudorandom", "FILE"}, 2, "--method"},
        OptionCase{{"--method", "", "FILE"}, 2, "--method"},
        OptionCase{{"-n", "3", "-m", "ones", "FILE"}, 0, ""},
        OptionCase{{"-n", "1000", "--dry-run", "FILE"}, 0, "1000 passes"},
        OptionCase{{"-n", "0", "FILE"}, 2, "--passes"},
        OptionCase{{"-n", "1001", "FILE"}, 2, "--passes"},
        OptionCase{{"-n", "-1", "FILE"}, 2, "--passes"},
        OptionCase{{"-n", "two", "FILE"}, 2, "--passes"},
        OptionCase{{"-n", "3", "-m", "dod-e", "FILE"}, 2, "fixed number of passes"},
        OptionCase{{"-m", "rcmp", "-n", "1", "FILE"}, 2, "fixed number of passes"},
        OptionCase{{"--segment", "1K:2K", "--keep", "FILE"}, 0, ""},
        // A segment overwrite never deletes: without --keep there is nothing it could mean.
        OptionCase{{"--segment", "1K:2K", "FILE"}, 2, "--segment overwrites part of a file and needs --keep"},
        OptionCase{{"--segment", "10G:1", "DIR"}, 2, "--segment overwrites part of a file and needs --keep"},
        OptionCase{{"--segment", "0:1T", "--keep", "FILE"}, 0, ""},
        OptionCase{{"--segment", "4096", "FILE"}, 2, "OFFSET:LENGTH"},
        OptionCase{{"--segment", "1Q:2", "FILE"}, 2, "OFFSET:LENGTH"},
        OptionCase{{"--segment", "0:0", "FILE"}, 2, "OFFSET:LENGTH"},
        OptionCase{{"--segment", "99999999999T:1", "FILE"}, 2, "OFFSET:LENGTH"},
        OptionCase{{"--segment", "0:4K", "--keep", "DIR"}, 1, ": bad input: --segment applies to files only"},
        // Safe to try: were the root not refused as such, --segment would refuse it as a folder.
        OptionCase{{"--keep", "--segment", "0:1", "/"}, 1, "vantor-cli: /: refused: the root of the system is never erased"},
        OptionCase{{"--keep", "--segment", "0:1", "/.."}, 1, "vantor-cli: /..: refused: the root of the system is never erased"},
        OptionCase{{"-v", "-q", "FILE"}, 2, "--verbose and --quiet exclude each other"},
        OptionCase{{"--report", "/nonexistent/folder/report.json", "FILE"}, 2, "cannot create the report"},
        OptionCase{{"--report-pdf", "/nonexistent/folder/report.pdf", "FILE"}, 2, "cannot create the report"},
        OptionCase{{"--report-no-paths", "FILE"}, 2, "--report-no-paths applies to --report and --report-pdf"},
        OptionCase{{"--dry-run", "--report", "r.json", "FILE"}, 2, "--dry-run changes nothing"},
        OptionCase{{"--verify", "FILE"}, 0, ""},
        OptionCase{{"--verify=all", "-n", "2", "FILE"}, 0, ""},
        OptionCase{{"--verify=some", "FILE"}, 2, "expected --verify or --verify=all"},
        // "--verify all" leaves "all" a PATH, which is missing.
        OptionCase{{"--verify", "all"}, 1, "vantor-cli: all: open: No such file or directory"},
        OptionCase{{"--jobs", "1", "DIR"}, 0, ""},
        OptionCase{{"-j", "64", "DIR"}, 0, ""},
        OptionCase{{"--jobs", "0", "FILE"}, 2, "--jobs"},
        OptionCase{{"--jobs", "65", "FILE"}, 2, "--jobs"},
        OptionCase{{"--free-space", "DIR", "FILE"}, 2, "--free-space takes its FOLDER and no PATH"},
        OptionCase{{"--free-space", "DIR", "--keep"}, 2, "--free-space cannot be combined"},
        OptionCase{{"--free-space"}, 2, "--free-space"},
        OptionCase{{"missing"}, 1, "vantor-cli: missing: open: No such file or directory"},
        OptionCase{{"-q", "missing"}, 1, "vantor-cli: missing: open: No such file or directory"}));

// A name that looks like an option is a PATH after "--".
TEST(CliOptions, DashNameAfterDoubleDash) {
    TempDir dir;
    WriteFilled(dir / "-v", 100, 'x');
    const CliResult result = RunCli({"--", "-v"}, dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(PathExists(dir / "-v"));
}

}  // namespace
}  // namespace vantor::testing
