// vantor-cli at work: what it prints and reports for each item, and what it leaves on disk.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "cli_runner.h"

namespace vantor::testing {
namespace {

using nlohmann::json;

std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        group = (group << 6) | static_cast<std::uint32_t>(kAlphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(CliFailure, LockedFileNamedIsReportedAndStays) {
    TempDir dir;
    const Bytes contents = Repeated("LOCKED-CONTENTS", 5000);
    WriteFileBytes(dir / "locked", contents);
    LockedFile lock(dir / "locked");

    const CliResult result = RunCli({"--json", "--report", dir / "report.json", dir / "locked"}, dir.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("vantor-cli: " + dir / "locked" + ": ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

    const std::vector<json> objects = JsonLines(result.out);
    const json item = ItemFor(objects, dir / "locked");
    ASSERT_TRUE(item.is_object()) << result.out;
    EXPECT_EQ(item["outcome"], "failed");
    EXPECT_EQ(item["kind"], "file");
    EXPECT_EQ(item["left_in_place"], true);
    EXPECT_EQ(objects.back()["type"], "summary");
    EXPECT_EQ(objects.back()["failed"], 1);
    EXPECT_EQ(objects.back()["exit_status"], 1);
    EXPECT_FALSE(MadeFromOutcome(item));
    // The report file is the erasure record: the same item, by its absolute path.
    const Bytes document = ReadFileBytes(dir / "report.json");
    const json record = json::parse(std::string(document.begin(), document.end()));
    ASSERT_EQ(record["items"].size(), 1u);
    EXPECT_EQ(record["items"][0]["path"], dir / "locked");
    EXPECT_EQ(record["items"][0]["outcome"], "failed");
    EXPECT_EQ(record["totals"]["failed"], 1);
    EXPECT_EQ(ReadFileBytes(dir / "locked"), contents);
}

// One locked file inside a folder: the line on stderr names that file and the step where it
// stopped; the other files are not hidden behind the folder's verdict.
TEST(CliFailure, LockedFileInsideFolderIsNamed) {
    TempDir dir;
    MakeDirs(dir / "tree/sub");
    WriteFilled(dir / "tree/a", 4096, 'a');
    WriteFilled(dir / "tree/sub/locked", 4096, 'l');
    WriteFilled(dir / "tree/sub/z", 4096, 'z');
    LockedFile lock(dir / "tree/sub/locked");

    const CliResult result = RunCli({"--json", "tree"}, dir.Path());
    EXPECT_EQ(result.status, 1);
    const std::vector<json> objects = JsonLines(result.out);
    const json locked = ItemFor(objects, "tree/sub/locked");
    ASSERT_TRUE(locked.is_object()) << result.out;
    for (const json& object : objects) EXPECT_FALSE(MadeFromOutcome(object)) << object;
    EXPECT_EQ(locked["outcome"], "failed");
    EXPECT_EQ(locked["step"], "open");
    EXPECT_NE(locked["error"], 0);
    EXPECT_NE(result.err.find("vantor-cli: tree/sub/locked: open: "), std::string::npos) << result.err;
    EXPECT_GE(objects.back()["failed"].get<int>(), 1);
    EXPECT_TRUE(PathExists(dir / "tree/sub/locked"));
}

// Names that are not UTF-8, or that hold a line break, are escaped for people and carried exactly
// in JSON.
TEST(CliNames, OddNamesAreEscapedAndRecoverable) {
    struct NameCase {
        std::string name;
        std::string shown;  // in the human line
        bool hasBytesField;
    };
    const NameCase cases[] = {
        {"bad\xff\xfe.bin", "bad\\xff\\xfe.bin", true},
        {"line\nbreak", "line\\x0abreak", false},
        {"caf\xc3\xa9", "caf\xc3\xa9", false},
        {"over\xc0\xaflong", "over\\xc0\\xaflong", true},
        {"AT\u202Eevil.exe", "AT\\u202eevil.exe", false},
        {"pay\u200Bpal", "pay\\u200bpal", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.shown);
        TempDir dir;
        WriteFilled(dir / c.name, 3000, 'n');
        const CliResult result = RunCli({"-v", "--json", c.name}, dir.Path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(PathExists(dir / c.name));
        EXPECT_NE(result.err.find("done file " + c.shown), std::string::npos) << result.err;
        const std::vector<json> objects = JsonLines(result.out);
        ASSERT_EQ(objects.size(), 2u) << result.out;
        const json& item = objects[0];
        EXPECT_EQ(item.contains("path_bytes"), c.hasBytesField);
        const std::string exact =
            c.hasBytesField ? DecodeBase64(item["path_bytes"].get<std::string>()) : item["path"].get<std::string>();
        EXPECT_EQ(exact, c.name);
        // A name that is not UTF-8 reads in the JSON as on the terminal.
        if (c.hasBytesField) {
            EXPECT_EQ(item["path"], c.shown);
        }
    }
}

// Everything lstat and a read can tell about a tree.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::ostringstream facts;
        facts << st.st_mode << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' '
              << st.st_ino << ' ' << st.st_nlink;
        if (S_ISREG(st.st_mode)) {
            const Bytes bytes = ReadFileBytes(entry.path());
            facts << ' ' << std::string(bytes.begin(), bytes.end());
        }
        entries[entry.path()] = facts.str();
    }
    return entries;
}

TEST(CliDryRun, ListsEverythingAndChangesNothing) {
    TempDir dir;
    MakeDirs(dir / "tree/.hidden/deep");
    WriteFilled(dir / "tree/a", 5000, 'a');
    WriteFilled(dir / "tree/.hidden/deep/b", 7, 'b');
    WriteFilled(dir / "tree/read-only", 10, 'r');
    ::chmod((dir / "tree/read-only").c_str(), 0444);
    WriteFilled(dir / "tree/odd\xff", 1, 'o');
    ASSERT_EQ(::symlink("a", (dir / "tree/link").c_str()), 0);
    ::mkfifo((dir / "tree/fifo").c_str(), 0600);
    const auto before = Snapshot(dir / "tree");

    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--json"}, {"--keep", "-m", "gutmann"}}) {
        std::vector<std::string> args = {"--dry-run", "tree"};
        args.insert(args.begin(), extra.begin(), extra.end());
        const CliResult result = RunCli(args, dir.Path());
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Snapshot(dir / "tree"), before);
        const bool jsonOut = std::find(extra.begin(), extra.end(), "--json") != extra.end();
        const std::string human = jsonOut ? result.err : result.out;
        EXPECT_NE(human.find("tree/.hidden/deep/b"), std::string::npos) << human;
        EXPECT_NE(human.find("tree/odd\\xff"), std::string::npos) << human;
        EXPECT_NE(human.find("4 files (4.9 KiB), 3 folders, 2 other names"), std::string::npos) << human;
    }
}

// A FIFO with no reader would block an open for writing forever: it is removed as a name.
TEST(CliKinds, FifoIsNeverOpened) {
    TempDir dir;
    MakeDirs(dir / "tree");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    ::mkfifo((dir / "tree/fifo").c_str(), 0600);
    CliProcess process({"fifo", "tree"}, dir.Path());
    const CliResult result = process.Wait(std::chrono::seconds(20));
    ASSERT_FALSE(result.timedOut) << "hung on a FIFO";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(PathExists(dir / "fifo"));
    EXPECT_FALSE(PathExists(dir / "tree"));
}

// --keep: every file in place with its length, none of its old bytes; every name kept.
TEST(CliKeep, EveryFileStaysWithNoneOfItsBytes) {
    TempDir dir;
    const std::map<std::string, std::size_t> files = {
        {"tree/empty", 0},          {"tree/one", 1},     {"tree/block", 4096},
        {"tree/sub/odd", 4097},     {"tree/sub/big", (1 << 20) + 3},
        {"tree/.hidden/inner", 777}, {"single", 9000},
    };
    MakeDirs(dir / "tree/sub");
    MakeDirs(dir / "tree/.hidden");
    for (const auto& [name, size] : files) WriteFileBytes(dir / name, Repeated("KEEP-MARKER-" + name, size));
    ASSERT_EQ(::symlink("one", (dir / "tree/link").c_str()), 0);

    const CliResult result = RunCli({"--keep", "--json", "tree", "single"}, dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(PathExists(dir / name));
        const Bytes now = ReadFileBytes(dir / name);
        EXPECT_EQ(now.size(), size);
        if (size >= 12) {
            EXPECT_FALSE(Contains(now, AsBytes("KEEP-MARKER-" + name)));
        } else if (size > 0) {
            EXPECT_NE(now, Repeated("KEEP-MARKER-" + name, size));
        }
    }
    EXPECT_TRUE(PathExists(dir / "tree/link"));
    const std::vector<json> objects = JsonLines(result.out);
    EXPECT_EQ(objects.back()["failed"], 0);
    for (const auto& [name, size] : files) {
        const json item = ItemFor(objects, name);
        EXPECT_EQ(item.value("outcome", ""), "done") << name << "\n" << result.out;
        EXPECT_EQ(item.value("left_in_place", false), true) << name;
    }
}

TEST(CliSegment, OnlyTheRangeIsOverwritten) {
    TempDir dir;
    const Bytes contents = Repeated("SEGMENT-", 12288);
    WriteFileBytes(dir / "file", contents);
    const CliResult result = RunCli({"--keep", "-m", "zeros", "--segment", "4K:4K", "file"}, dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes now = ReadFileBytes(dir / "file");
    ASSERT_EQ(now.size(), contents.size());
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + 4096, contents.begin()));
    EXPECT_TRUE(std::all_of(now.begin() + 4096, now.begin() + 8192, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(now.begin() + 8192, now.end(), contents.begin() + 8192));

    // A segment past the end names nothing of the file: a failure, not "done", and the file as it was.
    const Bytes before = ReadFileBytes(dir / "file");
    const CliResult past = RunCli({"--keep", "--segment", "10G:1", "file"}, dir.Path());
    EXPECT_EQ(past.status, 1) << past.err;
    EXPECT_NE(past.err.find("past the end"), std::string::npos) << past.err;
    EXPECT_EQ(ReadFileBytes(dir / "file"), before);
}

// Waits until a pass of ones has reached the first byte of a file of zeros: the erase is then
// under way on it.
bool PassOfOnesBegan(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    unsigned char first = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((::pread(fd, &first, 1, 0) != 1 || first != 0xFF) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(fd);
    return first == 0xFF;
}

// A large file made at once: preallocated, not sparse (a hole is never written), so that the passes
// of ones write every byte of it.
bool Preallocated(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool made = ::posix_fallocate(fd, 0, size) == 0;
    ::close(fd);
    return made;
}

// Ctrl-C or SIGTERM during a pass over a large file: out within a second, the file interrupted.
TEST(CliCancel, SignalEndsThePassWithinASecond) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string file = dir / "large";
        ASSERT_TRUE(Preallocated(file, 512 << 20));
        CliProcess process({"--json", "-m", "ones", "-n", "5", "large"}, dir.Path());

        ASSERT_TRUE(PassOfOnesBegan(file)) << "the overwrite never started";

        const auto sent = std::chrono::steady_clock::now();
        ::kill(process.Pid(), signal);
        const CliResult result = process.Wait(std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_EQ(result.status, status) << result.err;
        const std::vector<json> objects = JsonLines(result.out);
        const json item = ItemFor(objects, "large");
        ASSERT_TRUE(item.is_object()) << result.out;
        EXPECT_EQ(item["outcome"], "interrupted");
        EXPECT_EQ(objects.back()["interrupted"], 1);
        EXPECT_EQ(objects.back()["exit_status"], status);
        EXPECT_NE(result.err.find("vantor-cli: large: "), std::string::npos) << result.err;
    }
}

// A file that cannot be erased stops nothing else, as with rm -r: every other file of the tree is
// erased (or, with --keep, overwritten), and only the folders that hold the survivor stay. The
// subfolder's files come after the locked one in any listing order, since a folder's own files
// are taken before its subfolders; one job makes the order certain.
TEST(CliContinue, TreeGoesOnPastAFileThatFails) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep" : "erase");
        TempDir dir;
        MakeDirs(dir / "tree/sub");
        const Bytes locked = Repeated("LOCKED-MARKER", 6000);
        WriteFileBytes(dir / "tree/locked", locked);
        const std::vector<std::string> others = {"tree/sub/f0", "tree/sub/f1", "tree/sub/f2", "tree/top"};
        for (const std::string& name : others) WriteFileBytes(dir / name, Repeated("OTHER-MARKER", 5000));
        LockedFile lock(dir / "tree/locked");

        std::vector<std::string> args = {"--json", "-j", "1", "tree"};
        if (keep) args.insert(args.begin(), "--keep");
        const CliResult result = RunCli(args, dir.Path());
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(ReadFileBytes(dir / "tree/locked"), locked);
        const std::vector<json> objects = JsonLines(result.out);
        EXPECT_EQ(ItemFor(objects, "tree/locked").value("step", ""), "open") << result.out;
        EXPECT_EQ(objects.back()["not_started"], 0) << result.out;
        for (const std::string& name : others) {
            SCOPED_TRACE(name);
            if (keep) {
                EXPECT_EQ(ReadFileBytes(dir / name).size(), 5000u);
                EXPECT_FALSE(Contains(ReadFileBytes(dir / name), "OTHER-MARKER"));
            } else {
                EXPECT_FALSE(PathExists(dir / name));
            }
        }
        EXPECT_EQ(PathExists(dir / "tree/sub"), keep);
    }
}

// A PATH that fails never keeps the later ones from being erased.
TEST(CliContinue, LaterPathsAreErasedAfterAnEarlierOneFails) {
    struct FirstPath {
        const char* path;
        // Makes what the PATH names; what it returns holds a lock until the run is over.
        std::function<std::unique_ptr<LockedFile>(const TempDir&)> make;
        const char* failedItem;
    };
    const FirstPath cases[] = {
        {"missing", [](const TempDir&) { return nullptr; }, "missing"},
        {"first",
         [](const TempDir& dir) {
             WriteFilled(dir / "first", 3000, 'f');
             return std::make_unique<LockedFile>(dir / "first");
         },
         "first"},
        {"first",
         [](const TempDir& dir) {
             MakeDirs(dir / "first");
             WriteFilled(dir / "first/locked", 3000, 'f');
             return std::make_unique<LockedFile>(dir / "first/locked");
         },
         "first/locked"},
        {"/dev/null", [](const TempDir&) { return nullptr; }, "/dev/null"},
    };
    for (const FirstPath& c : cases) {
        SCOPED_TRACE(c.failedItem);
        TempDir dir;
        const std::unique_ptr<LockedFile> lock = c.make(dir);
        MakeDirs(dir / "later-tree/sub");
        WriteFilled(dir / "later-tree/sub/x", 5000, 'x');
        WriteFilled(dir / "later-file", 5000, 'y');

        const CliResult result = RunCli({"--json", c.path, "later-tree", "later-file"}, dir.Path());
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(ItemFor(JsonLines(result.out), c.failedItem).value("outcome", ""), "failed") << result.out;
        EXPECT_FALSE(PathExists(dir / "later-tree"));
        EXPECT_FALSE(PathExists(dir / "later-file"));
    }
}

// Stopped by SIGTERM in a tree's first file: every item the erase never reached is reported as
// not started, in one line for the tree, one line each with -v, one JSON object each, and each in
// the erasure record; so is a later PATH the erase never began.
TEST(CliCancel, ItemsNotReachedAreEachReported) {
    TempDir dir;
    MakeDirs(dir / "tree/sub");
    ASSERT_TRUE(Preallocated(dir / "tree/large", 512 << 20));
    std::vector<std::string> waiting = {"tree/sub"};
    for (int i = 0; i < 12; ++i) waiting.push_back("tree/sub/f" + std::to_string(i));
    for (std::size_t i = 1; i < waiting.size(); ++i) WriteFilled(dir / waiting[i], 2000, 'w');
    WriteFilled(dir / "later", 2000, 'l');
    waiting.push_back("later");

    CliProcess process({"-v", "--json", "-j", "1", "-m", "ones", "-n", "5", "--report", "record.json", "tree", "later"},
                       dir.Path());
    ASSERT_TRUE(PassOfOnesBegan(dir / "tree/large")) << "the overwrite never started";
    ::kill(process.Pid(), SIGTERM);
    const CliResult result = process.Wait(std::chrono::seconds(20));
    EXPECT_EQ(result.status, 143) << result.err;

    const std::vector<json> objects = JsonLines(result.out);
    const Bytes document = ReadFileBytes(dir / "record.json");
    const json record = json::parse(std::string(document.begin(), document.end()));
    for (const std::string& name : waiting) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PathExists(dir / name));
        const json item = ItemFor(objects, name);
        EXPECT_EQ(item.value("step", ""), "not started") << result.out;
        EXPECT_EQ(item.value("left_in_place", false), true);
        EXPECT_NE(result.err.find(" " + name + "\n"), std::string::npos) << result.err;
        int inRecord = 0;
        for (const json& recorded : record["items"])
            inRecord += recorded["path"] == dir / name && recorded["step"] == "not started";
        EXPECT_EQ(inRecord, 1);
    }
    EXPECT_EQ(objects.back()["not_started"], waiting.size());
    EXPECT_NE(result.err.find("vantor-cli: tree: not started: 13 items left in place"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("vantor-cli: later: not started: 1 item left in place"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vantor::testing
