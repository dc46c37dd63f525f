// The privileged helper's actions, run as root here without pkexec: what it does with a device
// number it is given, what it refuses, and the channel its callers speak through.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "privileged/helper_actions.h"
#include "privileged/helper_client.h"
#include "privileged/wire.h"
#include "support/drive_fixtures.h"
#include "support/fixtures.h"

namespace vantor::privileged {
namespace {

using testing::LoopImage;
using testing::TempDir;

// Gives the st_dev of the file system that holds the path, the number the helper is handed; after
// a failed stat the zeroed struct gives 0.
std::uint64_t DeviceOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_dev;
}

TEST(HelperJournal, CheckpointsOnlyAMountedExt4FoundByItsDeviceNumber) {
    LoopImage ext4(32);
    VANTOR_REQUIRE_LOOP_IMAGE(ext4);
    // A mounted ext4 is found by its st_dev alone.
    EXPECT_TRUE(CheckpointMounted(DeviceOf(ext4.MountPoint()), true).ok());

    // Numbers that name no ext4 mount: an unmounted device, a mounted tmpfs, a made-up number.
    testing::TmpfsMount tmpfs;
    // tmpfs is required here, while the xfs image is optional and checked only when it came up.
    ASSERT_TRUE(tmpfs.Available()) << tmpfs.Reason();
    LoopImage xfs(300, "", "xfs");
    struct Case {
        const char* what;
        std::uint64_t device;
    } cases[] = {{"tmpfs", DeviceOf(tmpfs.Path())}, {"made up", makedev(4095, 1048575)}};
    // Each number that leads to no mounted ext4 answers ENOENT rather than a checkpoint of another
    // file system.
    for (const Case& one : cases) EXPECT_EQ(CheckpointMounted(one.device, false).error, ENOENT) << one.what;
    if (xfs.Available()) {
        EXPECT_EQ(CheckpointMounted(DeviceOf(xfs.MountPoint()), false).error, ENOENT);
    }
}

TEST(HelperJournal, AnswersEveryRequestAndTakesNothingButADeviceNumber) {
    LoopImage ext4(32);
    VANTOR_REQUIRE_LOOP_IMAGE(ext4);
    const std::uint64_t device = DeviceOf(ext4.MountPoint());
    std::vector<std::string> requests = {
        nlohmann::json{{"checkpoint", device}, {"zero", true}}.dump(),
        // A path is not a device number: nothing is looked up by it.
        nlohmann::json{{"checkpoint", ext4.MountPoint()}}.dump(),
        "not json",
        nlohmann::json{{"checkpoint", -1}}.dump(),
    };
    std::size_t next = 0;
    std::vector<int> answers;
    // The reader hands out the requests in order and returns false once they are used up, which
    // ends ServeJournal; the writer keeps each answer's error number, and at() throws if an answer
    // lacks one.
    ServeJournal(
        [&](std::string& line) {
            if (next == requests.size()) return false;
            line = requests[next++];
            return true;
        },
        [&](const std::string& line) { answers.push_back(nlohmann::json::parse(line).at("error").get<int>()); });
    // Only the first request, a device number with zero set, succeeds; a path, a line that isn't
    // JSON and a negative number all get EINVAL, and none is left unanswered.
    EXPECT_EQ(answers, (std::vector<int>{0, EINVAL, EINVAL, EINVAL}));
}

// A stand-in for pkexec: a script that answers as the helper would, or exits as pkexec does when
// consent is refused.
std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir / name;
    // The temporary stream is flushed and closed at the end of this statement, before chmod makes
    // the script executable.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(HelperJournal, SaysWhyWhenConsentIsNotGiven) {
    TempDir dir;
    struct Case {
        const char* body;
        const char* why;
    } cases[] = {
        {"echo 'Error executing command as another user: Not authorized' >&2; exit 127",
         "the administrator's consent was not given"},
        {"exit 126", "the request for the administrator's consent was dismissed"},
        {"echo 'pkexec must be setuid root' >&2; exit 1",
         "the privileged helper did not start (exit status 1): pkexec must be setuid root"},
    };
    // Exit statuses 127 and 126 each get their own explanation; any other status is reported with
    // its number and the script's error output.
    for (const Case& one : cases) {
        HelperJournal helper({Script(dir, "refusing", one.body)});
        std::string why;
        EXPECT_FALSE(helper.Ready(why));
        EXPECT_EQ(why, one.why);
        EXPECT_EQ(helper.Checkpoint(1, false).error, EPERM) << "a helper that never started is not asked";
    }
}

TEST(HelperJournal, AsksTheHelperOnceStartedAndReadsItsAnswer) {
    TempDir dir;
    // Started once, whatever the number of calls: the script counts its starts.
    const std::string starts = dir / "starts";
    // The script logs each start to the starts file, prints "ready", then answers every line with
    // error 0 when it carries "zero":true and 5 otherwise.
    HelperJournal helper({Script(dir, "helper",
                                 "echo started >>" + starts +
                                     "; echo ready; while read -r line; do "
                                     "case \"$line\" in *'\"zero\":true'*) echo '{\"error\":0}';; "
                                     "*) echo '{\"error\":5}';; esac; done")});
    std::string why;
    ASSERT_TRUE(helper.Ready(why)) << why;
    EXPECT_TRUE(helper.Checkpoint(7, true).ok());
    // The script's 5 comes back as the Status error EIO, so the helper's error number is passed
    // through as it arrived.
    EXPECT_EQ(helper.Checkpoint(7, false).error, EIO);
    std::ifstream in(starts);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One line in the log after Ready and two checkpoints: the helper was started once and reused.
    EXPECT_EQ(all, "started\n");
}

TEST(HelperWire, AReportCrossesWhole) {
    TShredReport report;
    report.Path = "/dev/loop7";
    report.Kind = platform::EntryKind::BlockDevice;
    report.Outcome = soFailed;
    report.Step = ssVerify;
    report.Error = EIO;
    report.Reason = "bad \xff bytes\n";
    report.Size = 1u << 30;
    // 3u << 29 is 1610612736, above what a signed 32-bit value holds, so a narrow field on the
    // wire would show up here.
    report.BytesOverwritten = 3u << 29;
    report.PassesCompleted = 2;
    report.PassesTotal = 3;
    report.Named = true;
    report.Storage = svCopiesMayRemain;
    report.StorageReason = "flash";
    report.Verify = vmAllPasses;
    report.FirstBadOffset = 4096;
    report.BadBytes = 512;
    report.Finish = "zero";
    report.FinishReason = "the device refused";
    report.Drive = platform::Drive{};
    report.Drive->name = "loop7";
    report.Drive->device = makedev(7, 7);
    report.Drive->serial = "S1";
    report.FirmwareErase = TShredReport::Firmware{"auto", "NVMe Format NVM (user data erase)", "success", "all zeros", true};
    report.Category = "Purge";
    // The lone high byte in Reason is not UTF-8, so the dump uses the replace error handler
    // instead of throwing; ensure_ascii is off, so other text is written as UTF-8 rather than
    // escaped.
    const TShredReport back = ReportFromWire(nlohmann::json::parse(ReportToWire(report).dump(-1, ' ', false,
                                                                                              nlohmann::json::error_handler_t::replace)));
    EXPECT_EQ(back.Path, report.Path);
    EXPECT_EQ(back.Kind, report.Kind);
    EXPECT_EQ(back.Outcome, report.Outcome);
    EXPECT_EQ(back.Step, report.Step);
    EXPECT_EQ(back.Error, report.Error);
    EXPECT_EQ(back.BytesOverwritten, report.BytesOverwritten);
    EXPECT_EQ(back.PassesTotal, 3);
    EXPECT_TRUE(back.Named);
    EXPECT_EQ(back.Storage, svCopiesMayRemain);
    EXPECT_EQ(back.Verify, vmAllPasses);
    EXPECT_EQ(back.BadBytes, 512u);
    EXPECT_EQ(back.FinishReason, report.FinishReason);
    ASSERT_TRUE(back.Drive.has_value());
    EXPECT_EQ(back.Drive->device, report.Drive->device);
    EXPECT_EQ(back.Drive->serial, "S1");
    ASSERT_TRUE(back.FirmwareErase.has_value());
    EXPECT_EQ(back.FirmwareErase->Command, report.FirmwareErase->Command);
    EXPECT_EQ(back.FirmwareErase->ReadBack, "all zeros");
    EXPECT_TRUE(back.FirmwareErase->ReadBackHeld);
    EXPECT_EQ(back.Category, "Purge");
}

TEST(HelperWire, RefusesOptionsOutOfRange) {
    // The default options must pass, so each bad case below differs from a valid document in one
    // field only.
    const nlohmann::json good = DriveOptionsToWire(TEraseOptions{});
    EXPECT_NO_THROW(DriveOptionsFromWire(good));
    for (const auto& [field, value] : std::vector<std::pair<std::string, int>>{
             {"method", 7}, {"method", -1}, {"passes", 0}, {"passes", 1001}, {"finish", 3}, {"verify", 9},
             {"firmware", 10}, {"firmware", -1}}) {
        nlohmann::json bad = good;
        bad[field] = value;
        // Any std::exception counts as the refusal.
        EXPECT_THROW(DriveOptionsFromWire(bad), std::exception) << field << " " << value;
    }
}

// The drive erase as the helper runs it: the drive is found by its number, never by the path the
// caller sent, and a drive that changed since it was chosen is refused untouched.
TEST(HelperDrives, ErasesTheDriveFoundByNumberAndRefusesAChangedOne) {
    testing::MarkedDrive drive(4, "HELPERMARK");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    testing::MarkedDrive other(4, "OTHERMARK");
    if (other.Device().empty()) GTEST_SKIP() << other.Reason();
    // chosen is the drive as found by its number; lying keeps that number but carries the other
    // drive's path.
    const std::optional<platform::Drive> chosen = platform::DriveOf(drive.Number());
    ASSERT_TRUE(chosen);
    platform::Drive lying = *chosen;
    lying.path = other.Device();  // a caller's path is not followed
    std::optional<platform::Drive> changed = platform::DriveOf(other.Number());
    ASSERT_TRUE(changed);
    changed->serial = "not what it was";  // as the user saw it: it has changed since

    TEraseOptions options;
    options.Method = smZeros;
    nlohmann::json request = {{"options", DriveOptionsToWire(options)},
                              {"drives", {DriveToWire(lying), DriveToWire(*changed)}}};
    std::vector<TShredReport> reports;
    bool ended = false;
    // The writer parses each line as JSON and keeps every report and whether an end message came;
    // the third callback always returns false.
    ServeDriveErase(
        request,
        [&](const std::string& line) {
            const nlohmann::json message = nlohmann::json::parse(line);
            if (message.contains("report")) reports.push_back(ReportFromWire(message["report"]));
            if (message.contains("end")) ended = true;
        },
        [] { return false; });
    EXPECT_TRUE(ended);
    ASSERT_EQ(reports.size(), 2u);
    // The first drive was erased at its own node, found by number despite the path sent, and its
    // marker is gone.
    EXPECT_EQ(reports[0].Outcome, soDone) << reports[0].Reason;
    EXPECT_EQ(reports[0].Path, drive.Device());
    EXPECT_FALSE(drive.MarkerLeft());
    EXPECT_NE(reports[1].Outcome, soDone);
    // The second drive was refused at the ssChanged step and its marker remains, so nothing was
    // written to it.
    EXPECT_EQ(reports[1].Step, ssChanged) << reports[1].Reason;
    EXPECT_TRUE(other.MarkerLeft());
}

}  // namespace
}  // namespace vantor::privileged
