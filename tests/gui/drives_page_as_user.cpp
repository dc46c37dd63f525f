// Not registered by itself: tests/privileged/test_drives_page_consent.sh runs it as a normal user
// inside a private polkit, on a loop device that root made. It checks the drive named by
// VANTOR_TEST_DRIVE on the Drives page, confirms, and checks what became of it against
// VANTOR_TEST_EXPECT: "erased" (consent given) or "refused" (no consent: nothing touched).

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QPushButton>

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "gui/drives_page.h"
#include "gui_support.h"

namespace vantor::testing {
namespace {

TEST(DrivesPageAsUser, ErasesOnlyWithAnAdministratorsConsent) {
    const char* drive = std::getenv("VANTOR_TEST_DRIVE");
    const char* expect = std::getenv("VANTOR_TEST_EXPECT");
    ASSERT_TRUE(drive && expect) << "run by test_drives_page_consent.sh";
    ASSERT_NE(geteuid(), 0u) << "the point is a user who is not root";
    ScriptedDialogs dialogs;
    DrivesPage page;
    ASSERT_TRUE(page.CheckDrive(QString::fromUtf8(drive))) << "the drive cannot be checked";
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    // The question says that consent will be asked for, before anything else happens.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].find("ConfirmErase:"), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find("administrator's password"), std::string::npos) << dialogs.calls[0];
    ASSERT_TRUE(finished.wait(120000)) << "the erase did not end";
    const QString summary = page.findChild<QLabel*>(QStringLiteral("DrivesSummary"))->text();
    QString state;
    for (int row = 0; row < page.Table()->rowCount(); ++row) {
        if (page.Table()->item(row, DrivesPage::ColDrive)->text() == QString::fromUtf8(drive))
            state = page.Table()->item(row, DrivesPage::ColState)->text();
    }
    std::printf("state: %s\nsummary: %s\n", qPrintable(state), qPrintable(summary));
    if (std::string(expect) == "erased") {
        ASSERT_EQ(page.LastReports().size(), 1u);
        EXPECT_EQ(page.LastReports()[0].Outcome, soDone) << page.LastReports()[0].Reason;
        EXPECT_TRUE(state.startsWith(QStringLiteral("erased"))) << state.toStdString();
        EXPECT_EQ(summary, QStringLiteral("1 of 1 drives erased."));
    } else {
        EXPECT_TRUE(page.LastReports().empty());
        EXPECT_EQ(state, QStringLiteral("not erased: the administrator's consent was not given")) << state.toStdString();
        EXPECT_EQ(summary, QStringLiteral("No drive was erased: the administrator's consent was not given."));
    }
}

}  // namespace
}  // namespace vantor::testing
