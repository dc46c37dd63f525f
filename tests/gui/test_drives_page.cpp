// The Drives page on loop devices: a refused drive cannot be checked and says why; the checked
// drives (and only they) are erased at once with a progress row each; Cancel stops every one of
// them mid-way and none is said to be erased; "Save report..." writes the erase's record.

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>

#include "gui/drives_page.h"
#include "gui/main_window.h"
#include "gui_support.h"
#include "support/drive_fixtures.h"

namespace vantor::testing {
namespace {

// Scans the table row by row for the one whose drive cell shows `path` exactly; -1 when no row
// shows it, which the tests turn into a failed ASSERT_GE or, through StateOf, an empty state.
int RowOf(const DrivesPage& page, const std::string& path) {
    for (int row = 0; row < page.Table()->rowCount(); ++row) {
        if (page.Table()->item(row, DrivesPage::ColDrive)->text() == QString::fromStdString(path)) return row;
    }
    return -1;
}

QString StateOf(const DrivesPage& page, const std::string& path) {
    const int row = RowOf(page, path);
    // A drive with no row gives an empty string, so a later contains/startsWith check fails rather
    // than reading a cell that is not there.
    return row < 0 ? QString() : page.Table()->item(row, DrivesPage::ColState)->text();
}

const TShredReport* ReportOf(const DrivesPage& page, const std::string& path) {
    // Takes the first report of the last erase whose Path equals `path`; nullptr when the erase
    // had no report for that drive.
    for (const TShredReport& report : page.LastReports()) {
        if (report.Path == path) return &report;
    }
    return nullptr;
}

// The record the page's "Save report..." writes, as JSON into `folder`; empty when none.
QJsonObject SavedRecord(DrivesPage& page, ScriptedDialogs& dialogs, const TempDir& folder) {
    // The save dialog is scripted before the click, so the page's own file dialog is answered with
    // a JSON file in `folder` and the JSON filter.
    dialogs.saveAnswer = QFile::decodeName((folder / "drives.json").c_str());
    dialogs.saveFilterAnswer = QStringLiteral("JSON document (*.json)");
    page.SaveReportButton()->click();
    QFile written(dialogs.saveAnswer);
    // If nothing was written there (no record, or the button did nothing), the open fails and an
    // empty object comes back; the tests check that with isEmpty.
    if (!written.open(QIODevice::ReadOnly)) return {};
    // Data that is not a JSON document gives a null document, whose object() is also empty.
    return QJsonDocument::fromJson(written.readAll()).object();
}

TEST(DrivesPage, ARefusedDriveCannotBeCheckedAndSaysWhy) {
    MarkedDrive free(2, "FREE-");
    // The fixture could not give a drive here; the test is skipped with its reason rather than
    // failed.
    if (free.Device().empty()) GTEST_SKIP() << free.Reason();
    LoopImage mounted(16);
    VANTOR_REQUIRE_LOOP_IMAGE(mounted);
    // The page is built only after both drives exist, and the rows are looked up with no refresh,
    // so the page must list the drives as it is constructed.
    DrivesPage page;
    ASSERT_GE(RowOf(page, mounted.Device()), 0);
    // The refusal names the device and where it is mounted, e.g. "refused: in use: <device>
    // mounted on <mount point>", as part of the state text.
    EXPECT_TRUE(StateOf(page, mounted.Device()).contains(QString::fromStdString("refused: in use: " + mounted.Device() + " mounted on " + mounted.MountPoint())))
        << StateOf(page, mounted.Device()).toStdString();
    // CheckDrive reports whether the drive could be checked; a refused drive gives false, and with
    // nothing checked Erase stays disabled.
    EXPECT_FALSE(page.CheckDrive(QString::fromStdString(mounted.Device())));
    EXPECT_FALSE(page.EraseButton()->isEnabled());

    EXPECT_EQ(StateOf(page, free.Device()), QStringLiteral("free"));
    // A free drive can be checked, and one checked drive is enough to enable Erase.
    EXPECT_TRUE(page.CheckDrive(QString::fromStdString(free.Device())));
    EXPECT_TRUE(page.EraseButton()->isEnabled());
}

TEST(DrivesPage, CheckedDrivesAreErasedAtOnceWithAProgressRowEach) {
    MarkedDrive first(4, "PAGE-FIRST-");
    MarkedDrive second(4, "PAGE-SECOND-");
    MarkedDrive unchecked(4, "PAGE-UNCHECKED-");
    // Any one missing drive skips the test; the reason shown is the first fixture's.
    if (first.Device().empty() || second.Device().empty() || unchecked.Device().empty()) GTEST_SKIP() << first.Reason();
    ScriptedDialogs dialogs;
    DrivesPage page;
    // The shredder is set to smUSDOD_E for each erase, which is why three completed passes are
    // expected below.
    page.SetConfigure([](TShredder& shredder) { shredder.IntMethod = smUSDOD_E; });
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(first.Device())));
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(second.Device())));
    // The spy is made before the click, so a finish that comes quickly is still caught.
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    ASSERT_TRUE(finished.wait(60000));

    // One question, naming what is about to go.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The only dialog is the erase confirmation; it lists both checked devices and must not list
    // the unchecked one.
    EXPECT_NE(dialogs.calls[0].find("ConfirmErase:"), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find(first.Device()), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find(second.Device()), std::string::npos);
    EXPECT_EQ(dialogs.calls[0].find(unchecked.Device()), std::string::npos);

    // Only the checked drives are erased, so exactly two reports are kept.
    ASSERT_EQ(page.LastReports().size(), 2u);
    for (const MarkedDrive* drive : {&first, &second}) {
        SCOPED_TRACE(drive->Device());
        const TShredReport* report = ReportOf(page, drive->Device());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Outcome, soDone) << report->Reason;
        EXPECT_TRUE(report->Verified);
        EXPECT_EQ(report->PassesCompleted, 3);
        EXPECT_TRUE(StateOf(page, drive->Device()).startsWith(QStringLiteral("erased and verified")));
        // Each drive row has a progress bar as its cell widget in the progress column; at the end
        // it stands at its maximum.
        const auto* bar = qobject_cast<QProgressBar*>(page.Table()->cellWidget(RowOf(page, drive->Device()), DrivesPage::ColProgress));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), bar->maximum());
        // The marker written into the drive is gone, so the drive's data was overwritten.
        EXPECT_FALSE(drive->MarkerLeft());
    }
    // The unchecked drive keeps its marker and its "free" state: it was not touched.
    EXPECT_TRUE(unchecked.MarkerLeft());
    EXPECT_EQ(StateOf(page, unchecked.Device()), QStringLiteral("free"));
}

// The drive's own erase chosen for a drive that has none (a loop device answers no identify
// command): the question says so before anything is sent, and the drive is left as it was, not
// called erased.
TEST(DrivesPage, TheDrivesOwnEraseOnADriveWithoutOneIsNotSupported) {
    MarkedDrive drive(4, "PAGE-FIRMWARE-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    ScriptedDialogs dialogs;
    DrivesPage page;
    // The entry is found by a substring of its text; findText gives -1 when there is none, hence
    // the ASSERT_GE.
    const int firmware = page.FinishBox()->findText(QStringLiteral("the drive's own erase"), Qt::MatchContains);
    ASSERT_GE(firmware, 0);
    page.FinishBox()->setCurrentIndex(firmware);
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(drive.Device())));
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    ASSERT_TRUE(finished.wait(60000));

    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The confirmation itself already says the drive's own erase is not supported, before the
    // erase is started.
    EXPECT_NE(dialogs.calls[0].find("not supported by the drive"), std::string::npos) << dialogs.calls[0];
    const TShredReport* report = ReportOf(page, drive.Device());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Outcome, soFailed);
    // The failure is at the not-supported step with nothing overwritten, so the state says
    // "failed: not erased" and the marker stays.
    EXPECT_EQ(report->Step, ssNotSupported);
    EXPECT_EQ(report->BytesOverwritten, 0u);
    EXPECT_TRUE(StateOf(page, drive.Device()).startsWith(QStringLiteral("failed: not erased")));
    EXPECT_TRUE(StateOf(page, drive.Device()).contains(QStringLiteral("not supported by the drive")));
    EXPECT_TRUE(drive.MarkerLeft());
}

TEST(DrivesPage, CancelStopsEveryDriveMidwayAndNoneIsErased) {
    MarkedDrive first(8, "CANCEL-FIRST-");
    MarkedDrive second(8, "CANCEL-SECOND-");
    if (first.Device().empty() || second.Device().empty()) GTEST_SKIP() << first.Reason();
    ScriptedDialogs dialogs;
    Gate gate;
    DrivesPage page;
    // Each worker is held as it asks for the data of the fifth block of its first pass (the four
    // before are written), until Cancel has been clicked: that block goes out, none after it.
    // Only the drives' workers ask for data.
    page.SetConfigure([&gate](TShredder& shredder) {
        // This data request replaces the shredder's own fill, so each block the worker writes
        // comes from here.
        shredder.OnOverwriteDataReq = [&gate](TShredder&, std::int32_t, std::uint32_t bytes, bool& made,
                                              TShredBlock& block) {
            // The counter is per thread: each drive's worker counts its own requests, so each one
            // stops at its own fifth block.
            thread_local int blocks = 0;
            // The fifth request blocks until the gate opens; four blocks are already written by
            // then.
            if (++blocks == 5) gate.Wait();
            // The block is filled with `bytes` bytes of 0x5A, and `made` tells the shredder that
            // data was supplied.
            block.assign(bytes, 0x5A);
            made = true;
        };
    });
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(first.Device())));
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(second.Device())));
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    // The erase runs in the background: right after the click, the page already reports it as
    // running.
    ASSERT_TRUE(page.Running());
    // Polls for up to 6000 × 10 ms = 60 s, with events handled meanwhile, until both workers are
    // held at the gate.
    for (int i = 0; i < 6000 && gate.Waiters() < 2; ++i) QTest::qWait(10);
    ASSERT_EQ(gate.Waiters(), 2);
    EXPECT_TRUE(page.CancelButton()->isEnabled());
    // Cancel is clicked while both workers are still held, so each sees the cancel just after its
    // held block goes out.
    page.CancelButton()->click();
    gate.Open();
    ASSERT_TRUE(finished.wait(60000));

    for (const MarkedDrive* drive : {&first, &second}) {
        SCOPED_TRACE(drive->Device());
        const TShredReport* report = ReportOf(page, drive->Device());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Outcome, soInterrupted);
        // 5u << 20 = 5,242,880 bytes. That is five blocks of 1 MiB: the four written before the
        // hold and the held fifth. The state shows it as "5.0 MiB written".
        EXPECT_EQ(report->BytesOverwritten, 5u << 20);
        EXPECT_TRUE(StateOf(page, drive->Device()).startsWith(QStringLiteral("cancelled: not erased (5.0 MiB written)")))
            << StateOf(page, drive->Device()).toStdString();
        EXPECT_TRUE(drive->MarkerLeft());
    }
    EXPECT_FALSE(page.Running());
    EXPECT_TRUE(page.RefreshButton()->isEnabled());
    // With none finished, the summary counts 0 of the 2 drives that were started.
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("DrivesSummary"))->text(), QStringLiteral("0 of 2 drives erased."));
#if defined(VANTOR_HAVE_REPORT)
    TempDir saved;
    EXPECT_EQ(SavedRecord(page, dialogs, saved)[QStringLiteral("result")].toString(), QStringLiteral("interrupted"));
#endif
}

// A drive mounted between its check and its erase is refused then, with a reason as long as its
// mount point: the row says all of it, wrapped, and the window keeps its size.
TEST(DrivesPage, ALongFailureWrapsInItsRowAndTheWindowKeepsItsSize) {
    MarkedDrive drive(8, "PAGE-LONG-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    const TempDir where;
    // The 100 'm's make the mount point, and with it the refusal reason, far longer than the state
    // column.
    const std::string mountPoint = where / ("mounted-after-it-was-checked-" + std::string(100, 'm'));
    MakeDirs(mountPoint);
    // The destructor unmounts on every way out of the test, skips included. Declared after
    // `where`, it runs before the temporary folder is removed, and any umount error output is
    // discarded.
    struct Unmount {
        std::string at;
        ~Unmount() { Shell("umount " + ShellQuoted(at) + " 2>/dev/null"); }
    } unmount{mountPoint};
    ScriptedDialogs dialogs;
    // The whole main window is used, so that its size can be compared before and after the long
    // reason is shown.
    TForm1 window;
    window.show();
    auto* page = window.findChild<DrivesPage*>();
    ASSERT_NE(page, nullptr);
    window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentWidget(page);
    // The drive is checked while it is still unmounted, so the check passes; it is mounted only
    // afterwards.
    ASSERT_TRUE(page->CheckDrive(QString::fromStdString(drive.Device())));
    // Pending layout events are run before the size is taken, so the size is that of the settled
    // window.
    QCoreApplication::processEvents();
    const QSize size = window.size();
    // Formatting and mounting need the tools and rights; if either fails, the test is skipped, not
    // failed.
    if (Shell("mkfs.ext4 -q -F " + ShellQuoted(drive.Device()) + " >/dev/null 2>&1") != 0 ||
        Shell("mount " + ShellQuoted(drive.Device()) + " " + ShellQuoted(mountPoint)) != 0)
        GTEST_SKIP() << "the drive cannot be given a file system and mounted here";

    QSignalSpy finished(page, &DrivesPage::EraseFinished);
    page->EraseButton()->click();
    ASSERT_TRUE(finished.wait(60000));
    QCoreApplication::processEvents();

    const QString state = StateOf(*page, drive.Device());
    // The drive is refused when the erase starts, so nothing is written: "0 B written", then the
    // in-use reason.
    EXPECT_TRUE(state.startsWith(QStringLiteral("failed: not erased (0 B written): in use: "))) << state.toStdString();
    EXPECT_TRUE(state.endsWith(QString::fromStdString(mountPoint))) << state.toStdString();
    const int row = RowOf(*page, drive.Device());
    // A row taller than two lines of the table's font means the reason was wrapped over several
    // lines.
    EXPECT_GT(page->Table()->rowHeight(row), 2 * page->Table()->fontMetrics().height()) << "the reason is not wrapped";
    EXPECT_EQ(window.size(), size);
}

// "Save report..." shows once a drive erase is over and writes its record: the drive erased, with
// the method and the result the erase came to, counted as the erase job counts it, and the drive's
// certificate.
TEST(DrivesPage, SaveReportWritesTheRecordOfTheDriveErase) {
#if !defined(VANTOR_HAVE_REPORT)
    // Without the report module there is no record to save, so the test is skipped as a whole.
    GTEST_SKIP() << "this build has no report module";
#else
    MarkedDrive drive(4, "PAGE-RECORD-");
    if (drive.Device().empty()) GTEST_SKIP() << drive.Reason();
    ScriptedDialogs dialogs;
    DrivesPage page;
    page.SetConfigure([](TShredder& shredder) { shredder.IntMethod = smUSDOD_E; });
    // Before any erase, and while one runs, there is no record to offer, so the button stays
    // hidden.
    EXPECT_TRUE(page.SaveReportButton()->isHidden());
    ASSERT_TRUE(page.CheckDrive(QString::fromStdString(drive.Device())));
    QSignalSpy finished(&page, &DrivesPage::EraseFinished);
    page.EraseButton()->click();
    EXPECT_TRUE(page.SaveReportButton()->isHidden()) << "a record offered while the erase runs";
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(drive.MarkerLeft());
    // One drive checked and erased gives the summary "1 of 1 drives erased."
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("DrivesSummary"))->text(), QStringLiteral("1 of 1 drives erased."));
    ASSERT_FALSE(page.SaveReportButton()->isHidden());

    TempDir saved;
    const QJsonObject record = SavedRecord(page, dialogs, saved);
    ASSERT_FALSE(record.isEmpty()) << "no record was written";
    EXPECT_EQ(record[QStringLiteral("result")].toString(), QStringLiteral("complete"));
    // smUSDOD_E gives three passes; the record names the verify mode as "last-pass".
    EXPECT_EQ(record[QStringLiteral("passes")].toInt(), 3);
    EXPECT_EQ(record[QStringLiteral("verify")].toString(), QStringLiteral("last-pass"));
    // The record's totals for the named items count the one drive: one item, one erased.
    const QJsonObject named = record[QStringLiteral("totals")][QStringLiteral("named")].toObject();
    EXPECT_EQ(named[QStringLiteral("items")].toInt(), 1);
    EXPECT_EQ(named[QStringLiteral("erased")].toInt(), 1);
    const QJsonArray items = record[QStringLiteral("items")].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][QStringLiteral("path")].toString(), QString::fromStdString(drive.Device()));

    // The drive's certificate, as the command line's: in the JSON and on a page of the PDF.
    const QJsonArray certificates = record[QStringLiteral("certificates")].toArray();
    // Exactly one certificate, for the one drive that was erased.
    ASSERT_EQ(certificates.size(), 1);
    const QJsonObject certificate = certificates[0].toObject();
    // A loop device reports no serial, so the certificate gives the stated text instead.
    EXPECT_EQ(certificate[QStringLiteral("media")][QStringLiteral("serial")].toString(),
              QStringLiteral("not reported by the device"));
    EXPECT_EQ(certificate[QStringLiteral("verification")][QStringLiteral("result")].toString(),
              QStringLiteral("verified: every byte read back as expected"));
    EXPECT_TRUE(certificate[QStringLiteral("sanitization")][QStringLiteral("category")].toString().startsWith(QStringLiteral("Clear")));
    // The JSON checks above have run by now; only the PDF part needs pdftotext, so only that part
    // is skipped without it.
    if (Shell("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    dialogs.saveAnswer = QFile::decodeName((saved / "drives.pdf").c_str());
    // Same dialog, but a .pdf name and the PDF filter this time; the second save is written as a
    // PDF.
    dialogs.saveFilterAnswer = QStringLiteral("PDF document (*.pdf)");
    page.SaveReportButton()->click();
    // The PDF is turned into plain text, so the phrases below can be found in its pages.
    ASSERT_EQ(Shell("pdftotext " + ShellQuoted(saved / "drives.pdf") + " " + ShellQuoted(saved / "drives.txt")), 0);
    const Bytes text = ReadFileBytes(saved / "drives.txt");
    const std::string words(text.begin(), text.end());
    for (const char* expected : {"Certificate of sanitization", "Media information", "not reported by the device",
                                 "US DoD 5220.22-M (E)", "Verification result", "Validation"})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << words;
#endif
}

}  // namespace
}  // namespace vantor::testing
