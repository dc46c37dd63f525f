// A record that survives its own writing: an earlier record at the target stays whole when the
// new one cannot be written (a full disk, a write that fails, a process killed in the middle), and
// a record lands where a plain write would have put it, with the permissions the user expects.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/erasure_report.h"
#include "support/fixtures.h"

namespace vantor::report {
namespace {

using testing::ListNames;
using testing::ReadFileBytes;
using testing::TempDir;

// A record of `items` files with long names and reasons, so that its size can be chosen.
ErasureRecord RecordOf(int items) {
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.Method = "Zeros";
    record.Passes = 1;
    for (int i = 0; i < items; ++i) {
        TShredReport item;
        item.Path = "/srv/clients/acme/contracts/" + std::string(120, 'c') + std::to_string(i) + ".pdf";
        item.Kind = platform::EntryKind::Regular;
        item.Outcome = soDone;
        item.Named = true;
        item.Size = 4096;
        item.StorageReason = "the file system keeps copies of changed blocks " + std::string(200, 'r');
        record.Items.push_back(item);
    }
    return record;
}

using Writer = std::function<bool(const ErasureRecord&, const std::string&, std::string&)>;

// The disk is full but for a few pages when the new record, larger than the earlier one and the
// free space together, is written: it fails, and the earlier record is there as it was (not
// emptied, not cut short), with nothing of the new one beside it.
TEST(RecordWrites, FullDiskLeavesTheEarlierRecordWhole) {
    testing::TmpfsMount disk("size=2m");
    if (!disk.Available()) GTEST_SKIP() << disk.Reason();
    const std::pair<const char*, Writer> writers[] = {{"r.json", WriteJson}, {"r.pdf", WritePdf}};
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const std::string target = disk.Path() + "/" + name;
        std::string error;
        ASSERT_TRUE(write(RecordOf(1), target, error)) << error;
        const testing::Bytes earlier = ReadFileBytes(target);
        const std::string filler = disk.Path() + "/filler";
        ASSERT_EQ(testing::Shell("head -c 4m /dev/zero > '" + filler + "' 2>/dev/null; truncate -s -16k '" + filler + "'"), 0);

        error.clear();
        EXPECT_FALSE(write(RecordOf(600), target, error));
        EXPECT_EQ(error, SystemErrorText(ENOSPC));
        EXPECT_EQ(ReadFileBytes(target), earlier) << "the earlier record was changed";
        EXPECT_EQ(ListNames(disk.Path()), (std::vector<std::string>{"filler", name}));
        ASSERT_EQ(::unlink(filler.c_str()), 0);
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

// Whatever stops the writing of the new record before it is whole, the earlier one stays: a write
// that fails says why and leaves nothing beside it; a process killed in the middle leaves its
// unfinished file under a name of its own, never under the record's.
TEST(RecordWrites, StoppedWriteLeavesTheEarlierRecordWhole) {
    TempDir dir;
    const std::string target = dir / "r.json";
    std::string error;
    ASSERT_TRUE(WriteJson(RecordOf(3), target, error)) << error;
    const testing::Bytes earlier = ReadFileBytes(target);
    const auto half = [](std::FILE* out) {
        std::fputs("{\"type\": \"erasure-rec", out);
        return std::fflush(out) == 0 ? 0 : errno;
    };

    EXPECT_FALSE(WriteWhole(target, 0666, [&](std::FILE* out) { return half(out) == 0 ? EIO : errno; }, error));
    EXPECT_EQ(error, SystemErrorText(EIO));
    EXPECT_EQ(ReadFileBytes(target), earlier);
    EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"r.json"});

    const pid_t child = ::fork();
    if (child == 0) {
        std::string ignored;
        WriteWhole(target, 0666, [&](std::FILE* out) {
            half(out);
            ::raise(SIGKILL);
            return 0;
        }, ignored);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the write was never under way when killed";
    EXPECT_EQ(ReadFileBytes(target), earlier);
    EXPECT_EQ(CheckRecordFile(target).result, ChecksumCheck::Matches);
}

// The record lands where a plain write would: through a link (which stays a link), into a device
// such as /dev/null (which is never replaced), as a new file with the umask's permissions, over an
// earlier record with that one's permissions. Nothing is left beside it.
TEST(RecordWrites, LandsWhereAPlainWriteWould) {
    const mode_t umaskBefore = ::umask(027);
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> make;  // returns the path to write to
        std::function<void(const TempDir&, const std::string&)> check;
    };
    const auto written = [](const std::string& path) { EXPECT_EQ(CheckRecordFile(path).result, ChecksumCheck::Matches); };
    const auto mode = [](const std::string& path) { return testing::StatOf(path).st_mode & 07777; };
    const Case cases[] = {
        {"a new file", [](const TempDir& dir) { return dir / "r.json"; },
         [&](const TempDir&, const std::string& path) {
             written(path);
             EXPECT_EQ(mode(path), 0640u);
         }},
        {"an earlier record",
         [](const TempDir& dir) {
             testing::WriteFileText(dir / "r.json", "earlier");
             ::chmod((dir / "r.json").c_str(), 0604);
             return dir / "r.json";
         },
         [&](const TempDir&, const std::string& path) {
             written(path);
             EXPECT_EQ(mode(path), 0604u);
         }},
        {"a link to a record elsewhere",
         [](const TempDir& dir) {
             testing::MakeDirs(dir / "elsewhere");
             testing::WriteFileText(dir / "elsewhere/r.json", "earlier");
             EXPECT_EQ(::symlink("elsewhere/r.json", (dir / "r.json").c_str()), 0);
             return dir / "r.json";
         },
         [&](const TempDir& dir, const std::string& path) {
             EXPECT_TRUE(S_ISLNK(testing::ModeOf(path))) << "the link was replaced";
             written(dir / "elsewhere/r.json");
             EXPECT_EQ(ListNames(dir / "elsewhere"), std::vector<std::string>{"r.json"});
         }},
        {"/dev/null", [](const TempDir&) { return std::string("/dev/null"); },
         [&](const TempDir&, const std::string& path) {
             EXPECT_TRUE(S_ISCHR(testing::ModeOf(path))) << "/dev/null was replaced";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.make(dir);
        const std::vector<std::string> before = ListNames(dir.Path());
        std::string error;
        EXPECT_TRUE(WriteJson(RecordOf(2), path, error)) << error;
        c.check(dir, path);
        const bool made = before.empty() && path == dir / "r.json";
        EXPECT_EQ(ListNames(dir.Path()), made ? std::vector<std::string>{"r.json"} : before);
    }
    ::umask(umaskBefore);
}

}  // namespace
}  // namespace vantor::report
