// One whole drive's erase on loop devices: the checks that keep it from writing to a drive that is
// not the one chosen or that someone uses, the finishing step read back as zeros, and a cancel
// that says how far it got.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "engine/drive_erase.h"
#include "support/drive_fixtures.h"

namespace vantor {
namespace {

using platform::Drive;
using testing::MarkedDrive;

std::optional<Drive> Listed(const std::string& path) {
    for (Drive& drive : platform::ListDrives()) {
        if (drive.path == path) return std::move(drive);
    }
    return std::nullopt;
}

TShredReport Erase(const Drive& chosen, TDriveFinish finish = TDriveFinish::None,
                   const std::function<void(TShredder&)>& configure = {}) {
    TShredder shredder;
    shredder.IntMethod = smPseudorandom;
    shredder.IntPasses = 1;
    if (configure) configure(shredder);
    TDriveProgress progress;
    TShredReport report = EraseDrive(shredder, chosen, finish, progress);
    EXPECT_TRUE(progress.Finished);
    return report;
}

// What the user chose no longer matches the drive behind the name: nothing is written.
TEST(DriveErase, ADriveThatIsNotTheOneChosenIsLeftUntouched) {
    MarkedDrive target(2, "CHOSEN-");
    MarkedDrive other(2, "OTHER-");
    if (target.Device().empty() || other.Device().empty()) GTEST_SKIP() << target.Reason();
    const std::optional<Drive> listed = Listed(target.Device());
    ASSERT_TRUE(listed);
    const struct {
        const char* what;
        std::function<void(Drive&)> change;
        const char* said;
    } cases[] = {
        {"another serial", [](Drive& d) { d.serial = "WD-OTHER"; }, "serial"},
        {"another size", [](Drive& d) { d.size += 512; }, "size"},
        {"another backing file", [](Drive& d) { d.backingFile += ".old"; }, "backing file"},
        {"another model", [](Drive& d) { d.model = "Stick"; }, "model"},
        {"the number of another drive", [&](Drive& d) { d.device = other.Number(); }, "no longer there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drive chosen = *listed;
        c.change(chosen);
        const TShredReport report = Erase(chosen);
        EXPECT_EQ(report.Outcome, soFailed);
        EXPECT_EQ(report.Step, ssChanged);
        EXPECT_NE(report.Reason.find(c.said), std::string::npos) << report.Reason;
        EXPECT_EQ(report.BytesOverwritten, 0u);
        EXPECT_TRUE(target.MarkerLeft());
        EXPECT_TRUE(other.MarkerLeft());
    }
}

// The drive was free when it was chosen; a use that came since is found before anything is
// written, whether sysfs shows it (swap) or only the kernel's exclusive open does.
TEST(DriveErase, AUseThatCameAfterTheChoiceIsRefused) {
    testing::SwapDrive swap("SWAPPED-");
    if (!swap.Available()) GTEST_SKIP() << swap.Reason();
    std::optional<Drive> chosen = Listed(swap.Drive().Device());
    ASSERT_TRUE(chosen);
    chosen->uses.clear();
    chosen->holdsSystem = false;
    const TShredReport swapped = Erase(*chosen);
    EXPECT_EQ(swapped.Step, ssRefusedKind);
    EXPECT_NE(swapped.Reason.find("holds the running system: active swap on " + swap.Drive().Device()),
              std::string::npos)
        << swapped.Reason;
    EXPECT_EQ(swapped.BytesOverwritten, 0u);
    EXPECT_TRUE(swap.Drive().MarkerLeft());

    MarkedDrive held(2, "HELD-");
    if (held.Device().empty()) GTEST_SKIP() << held.Reason();
    const std::optional<Drive> free = Listed(held.Device());
    ASSERT_TRUE(free);
    const int holder = ::open(held.Device().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const TShredReport busy = Erase(*free);
    ::close(holder);
    // Asked with an exclusive open of its own before the erase opens the drive to write.
    EXPECT_EQ(busy.Step, ssRefusedKind);
    EXPECT_NE(busy.Reason.find("in use: " + held.Device() + " held open exclusively by another program"),
              std::string::npos)
        << busy.Reason;
    EXPECT_TRUE(held.MarkerLeft());
}

TEST(DriveErase, FinishingStepReadsBackAsZeros) {
    for (const TDriveFinish finish : {TDriveFinish::Zero, TDriveFinish::Discard}) {
        SCOPED_TRACE(DriveFinishName(finish));
        MarkedDrive drive(4, "FINISHED-");
        if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
        const std::optional<Drive> chosen = Listed(drive.Device());
        ASSERT_TRUE(chosen);
        const TShredReport report =
            Erase(*chosen, finish, [](TShredder& shredder) { shredder.IntVerify = vmLastPass; });
        EXPECT_EQ(report.Outcome, soDone) << report.Reason;
        EXPECT_TRUE(report.FinishDone);
        EXPECT_TRUE(report.Verified);
        EXPECT_EQ(report.Finish, DriveFinishName(finish));
        EXPECT_EQ(report.BytesOverwritten, 4u << 20);
        ASSERT_TRUE(report.Drive);
        EXPECT_EQ(report.Drive->backingFile, drive.Image());
        const testing::Bytes image = testing::ReadFileBytes(drive.Image());
        EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(DriveErase, ACancelSaysHowManyBytesWereWrittenAndIsNeverDone) {
    MarkedDrive drive(16, "CANCELLED-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    const std::optional<Drive> chosen = Listed(drive.Device());
    ASSERT_TRUE(chosen);
    int checks = 0;
    // One check per block of 1 MiB: the cancel comes in the second of three passes.
    const TShredReport report = Erase(*chosen, TDriveFinish::None, [&](TShredder& shredder) {
        shredder.IntMethod = smUSDOD_E;
        shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancelled) { cancelled = ++checks > 24; };
    });
    EXPECT_EQ(report.Outcome, soInterrupted);
    EXPECT_EQ(report.Step, ssCancelled);
    EXPECT_GT(report.BytesOverwritten, 16u << 20);
    EXPECT_LT(report.BytesOverwritten, 2u * (16u << 20));
    EXPECT_EQ(report.PassesCompleted, 1);
    EXPECT_NE(report.Reason.find(std::to_string(report.BytesOverwritten) + " bytes"), std::string::npos)
        << report.Reason;
    EXPECT_NE(report.Reason.find("not erased"), std::string::npos) << report.Reason;
}

}  // namespace
}  // namespace vantor
