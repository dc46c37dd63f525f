// The Drives page on loop devices: a refused drive cannot be checked and says why; the checked
// drives (and only they) are erased at once with a progress row each; Cancel stops every one of
// them mid-way and none is said to be erased.

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>

#include "gui/drives_page.h"
#include "gui_support.h"
#include "support/drive_fixtures.h"

namespace vantor::testing {
namespace {

int RowOf(const DrivesPage& page, const std::string& path) {
    for (int row = 0; row < page.Table()->rowCount(); ++row) {
        if (page.Table()->item(row, DrivesPage::ColDrive)->text() == QString::fromStdString(path)) return row;
    }
    return -1;
}

QString StateOf(const DrivesPage& page, const std::string& path) {
    const int row = RowOf(page, path);
    return row < 0 ? QString() : page.Table()->item(row, DrivesPage::ColState)->text();
}

const TShredReport* ReportOf(const DrivesPage& page, const std::string& path) {
    for (const TShredReport& report : page.LastReports()) {
        if (report.Path == path) return &report;
    }
    return nullptr;
}

TEST(DrivesPage, ARefusedDriveCannotBeCheckedAndSaysWhy) {
    MarkedDrive free(2, "FREE-");
    if (free.Device().empty()) GTEST_SKIP() << free.Reason();
    LoopImage mounted(16);
    VANTOR_REQUIRE_LOOP_IMAGE(mounted);
    DrivesPage page;
    ASSERT_GE(RowOf(page, mounted.Device()), 0);
    EXPECT_TRUE(StateOf(page, mounted.Device()).contains(QString::fromStdString("refused: in use: " + mounted.Device() + " mounted on " + mounted.MountPoint())))
        << StateOf(page, mounted.Device()).toStdString();
    EXPECT_FALSE(page.CheckDrive(QString::fromStdString(mounted.Device())));
    EXPECT_FALSE(page.EraseButton()->isEnabled());

    EXPECT_EQ(StateOf(page, free.Device()), QStringLiteral("free"));
    EXPECT_TRUE(page.CheckDrive(QString::fromStdString(free.Device())));
    EXPECT_TRUE(page.EraseButton()->isEnabled());
}

TEST(DrivesPage, CheckedDrivesAreErasedAtOnceWithAProgressRowEach) {
    MarkedDrive first(4, "PAGE-FIRST-");
    MarkedDrive second(4, "PAGE-SECOND-");
    MarkedDrive unchecked(4, "PAGE-UNCHECKED-");
    if (first.Device().empty() || second.Device().empty() || unchecked.Device().empty()) GTEST_SKIP() << first.Reason();
    ScriptedDialogs dialogs;
    DrivesPage page;
    page.SetConfigure([](TShredder& shredder) { shredder.IntMethod = smUSDOD_E; });
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(first.Device())));
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(second.Device())));
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    ASSERT_TRUE(finished.wait(60000));

    // One question, naming what is about to go.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].find("ConfirmErase:"), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find(first.Device()), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find(second.Device()), std::string::npos);
    EXPECT_EQ(dialogs.calls[0].find(unchecked.Device()), std::string::npos);

    ASSERT_EQ(page.LastReports().size(), 2u);
    for (const MarkedDrive* drive : {&first, &second}) {
        SCOPED_TRACE(drive->Device());
        const TShredReport* report = ReportOf(page, drive->Device());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Outcome, soDone) << report->Reason;
        EXPECT_TRUE(report->Verified);
        EXPECT_EQ(report->PassesCompleted, 3);
        EXPECT_TRUE(StateOf(page, drive->Device()).startsWith(QStringLiteral("erased and verified")));
        const auto* bar = qobject_cast<QProgressBar*>(page.Table()->cellWidget(RowOf(page, drive->Device()), DrivesPage::ColProgress));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_FALSE(drive->MarkerLeft());
    }
    EXPECT_TRUE(unchecked.MarkerLeft());
    EXPECT_EQ(StateOf(page, unchecked.Device()), QStringLiteral("free"));
}

TEST(DrivesPage, CancelStopsEveryDriveMidwayAndNoneIsErased) {
    MarkedDrive first(8, "CANCEL-FIRST-");
    MarkedDrive second(8, "CANCEL-SECOND-");
    if (first.Device().empty() || second.Device().empty()) GTEST_SKIP() << first.Reason();
    ScriptedDialogs dialogs;
    Gate gate;
    DrivesPage page;
    // Each worker is held after four blocks of its first pass, until Cancel has been clicked.
    page.SetConfigure([&gate](TShredder& shredder) {
        shredder.OnCheckForUserCancel = [&gate](TShredder&, bool&) {
            thread_local int checks = 0;
            if (++checks == 5) gate.Wait();
        };
    });
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(first.Device())));
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(second.Device())));
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    ASSERT_TRUE(page.Running());
    for (int i = 0; i < 6000 && gate.Waiters() < 2; ++i) QTest::qWait(10);
    ASSERT_EQ(gate.Waiters(), 2);
    EXPECT_TRUE(page.CancelButton()->isEnabled());
    page.CancelButton()->click();
    gate.Open();
    ASSERT_TRUE(finished.wait(60000));

    for (const MarkedDrive* drive : {&first, &second}) {
        SCOPED_TRACE(drive->Device());
        const TShredReport* report = ReportOf(page, drive->Device());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Outcome, soInterrupted);
        EXPECT_EQ(report->BytesOverwritten, 4u << 20);
        EXPECT_TRUE(StateOf(page, drive->Device()).startsWith(QStringLiteral("cancelled: not erased (4.0 MiB written)")))
            << StateOf(page, drive->Device()).toStdString();
        EXPECT_TRUE(drive->MarkerLeft());
    }
    EXPECT_FALSE(page.Running());
    EXPECT_TRUE(page.RefreshButton()->isEnabled());
}

}  // namespace
}  // namespace vantor::testing
