/*
 * Tests for TVelProgressDialog, driven through a fixture that swaps the dialog's Clock for a
 * lambda reading `now`, so each test sets the time before it moves the bar. Results are read from
 * child widgets found by object name. Whether a call processed events is seen two ways: a
 * PaintCounter on the Cancel button, and a queued marker call. Table tests build a fresh dialog
 * for each case, so state cannot carry over between cases. The last test covers how
 * WorkProgressDialog splits its heading into lines.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "gui/progress_dialog.h"
#include "gui/work_progress.h"

// Failures print texts, not arrays of bytes.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// Lets the size comparison in the layout test print as width x height.
void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }

namespace {

using vantor::TDateTime;
using vantor::TVelProgressDialog;

// TDateTime counts in days, so one second is a 86400th of a day; ten seconds after the start is
// kStart + 10 * kSecond.
constexpr double kSecond = 1.0 / 86400;
// Bounds for disk-sized ranges, where 100 times a position overflows a signed 64-bit value.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Counts the paint events a widget receives. Set on the Cancel button, it tells whether the whole
// dialog was repainted: the bar repaints itself and its background when its value changes.
class PaintCounter : public QObject {
public:
    // The filter stays in place for as long as this counter lives; the tests keep it on the stack
    // next to the dialog.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets the paint still reach the widget; the counter only watches.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A dialog whose clock reads `now`, shown at kStart so that StartTime is kStart.
class ProgressDialogTest : public ::testing::Test {
protected:
    // A fixed moment; the tests only ever look at offsets from it.
    static constexpr TDateTime kStart = 45000.5;

    // The lambda reads `now` at each call, so assigning `now` before a dialog call sets the time
    // that call sees.
    ProgressDialogTest() { dialog.Clock = [this] { return now; }; }

    // These lookups go by object name and return null if a name no longer matches.
    QProgressBar* Bar() { return dialog.findChild<QProgressBar*>(QStringLiteral("pgbOverall")); }
    QLabel* EstimateLabel() { return dialog.findChild<QLabel*>(QStringLiteral("lblEstTimeRemaining")); }
    QLabel* EstimateCaption() { return dialog.findChild<QLabel*>(QStringLiteral("lblEstTimeRemainText")); }
    QPushButton* CancelButton() { return dialog.findChild<QPushButton*>(QStringLiteral("pbCancel")); }

    // Sets `now` before Show so that Show stamps kStart as StartTime. It waits for exposure so
    // that the visibility checks mean something.
    void ShowAtStart() {
        now = kStart;
        dialog.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // Shown with the estimate on and a range of 0..100, so a position is a percentage.
    void ShowWithEstimate() {
        // Shown first so the start is stamped; the range of 0..100 is set afterwards.
        ShowAtStart();
        dialog.SetEstimateShown(true);
        dialog.SetRangeLow64(0);
        dialog.SetRangeHigh64(100);
    }

    // The clock moves before the position, because SetPosition64 reads it. For example, MoveAt(10,
    // 50) means 10 seconds spent for half the work.
    void MoveAt(double secondsSinceStart, std::int64_t position) {
        now = kStart + secondsSinceStart * kSecond;
        dialog.SetPosition64(position);
    }

    // Queues a call that only runs when the application processes its events.
    void QueueMarker() {
        // Reset so that each check sees only the marker queued here.
        markerRan = false;
        // A queued call runs only when posted events are processed, so markerRan tells whether a
        // dialog call ran the event loop.
        QMetaObject::invokeMethod(&dialog, [this] { markerRan = true; }, Qt::QueuedConnection);
    }

    TDateTime now = kStart;
    bool markerRan = false;
    // Declared last, so it is destroyed before `now`, the value its Clock reads.
    TVelProgressDialog dialog;
};

TEST_F(ProgressDialogTest, AsFirstSeen) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // A tool window with a title bar but no system menu, close, minimise or maximise buttons.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));

    EXPECT_EQ(Bar()->minimum(), 0);
    EXPECT_EQ(Bar()->maximum(), 100);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(EstimateCaption()->text(), QStringLiteral("Estimated time remaining:"));
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("<unknown>"));
    EXPECT_EQ(CancelButton()->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(CancelButton()->isDefault());
    EXPECT_FALSE(dialog.CancelRequested());
    EXPECT_FALSE(dialog.EstimateShown());
    // StartTime stays 0 until the first Show.
    EXPECT_EQ(dialog.StartTime(), 0.0);
    // Both panels are drawn without a frame.
    for (const char* name : {"pnlProgressBar", "pnlProgressBarPlaceholder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dialog.findChild<QFrame*>(QString::fromLatin1(name))->frameWidth(), 0);
    }

    ShowAtStart();
    EXPECT_TRUE(CancelButton()->isEnabled());
    EXPECT_TRUE(CancelButton()->isVisible());
    EXPECT_FALSE(EstimateLabel()->isVisible());
    EXPECT_FALSE(EstimateCaption()->isVisible());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the user cannot resize it";
    const QRect screen = dialog.screen()->availableGeometry();
    // The dialog is centred on the screen's available area, within 2 pixels.
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

// The bar shows (position - low) * 100 / (high - low), truncated and clamped to 0..100. For
// example, 999 of 1000 is 99.9, shown as 99; 150 in 100..200 is 50. In every case the stored
// values come back unchanged, even when they lie out of range.
TEST_F(ProgressDialogTest, BarShowsTruncatedPercentClampedToItsEnds) {
    struct Case {
        std::int64_t low, high, position;
        int bar;
    };
    const Case cases[] = {
        {0, 1000, 999, 99},
        {0, 1000, 1000, 100},
        {0, 1000, 1500, 100},
        {0, 1000, -5, 0},
        {0, 1000, -20, 0},
        {100, 200, 150, 50},
        // Sizes of whole disks: 100 times the position would overflow 64 bits.
        {0, kMax64, kMax64 / 2, 49},
        {0, 1000, kMax64, 100},
        {-kMax64, kMax64, 0, 50},
        // 4294967300 percent: cut to 32 bits it would read as 4.
        {0, 1, 42949673, 100},
    };
    // kMax64 is odd, so kMax64 / 2 is just under half of it and truncates to 49. In the
    // -kMax64..kMax64 case the width itself exceeds 64 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " at " << c.position);
        // Never shown: the bar follows the stored values even without a Show.
        TVelProgressDialog fresh;
        fresh.SetRangeLow64(c.low);
        fresh.SetRangeHigh64(c.high);
        fresh.SetPosition64(c.position);
        EXPECT_EQ(fresh.findChild<QProgressBar*>(QStringLiteral("pgbOverall"))->value(), c.bar);
        EXPECT_EQ(fresh.RangeLow64(), c.low);
        EXPECT_EQ(fresh.RangeHigh64(), c.high);
        EXPECT_EQ(fresh.Position64(), c.position);
    }
}

// With a high end of 0, positions are stored but neither the bar nor the estimate moves. No paints
// happen and the queued marker does not run, so the call processes no events. Setting the high end
// to 1010 then applies the stored position: (500 - 10) * 100 / (1010 - 10) is 49, and events run.
TEST_F(ProgressDialogTest, HighEndZeroStoresValuesButMovesNothingAndProcessesNoEvents) {
    ShowAtStart();
    dialog.SetEstimateShown(true);
    dialog.SetBarPosition(30);
    MoveAt(10, 0);  // the high end is 0: no estimate either
    dialog.SetBarHigh(50);
    // Installed after setup, so that only paints caused by the calls below are counted.
    PaintCounter paints(CancelButton());
    QueueMarker();

    dialog.SetRangeLow64(10);
    MoveAt(20, 500);

    EXPECT_EQ(Bar()->value(), 30);
    EXPECT_EQ(Bar()->minimum(), 0);
    EXPECT_EQ(Bar()->maximum(), 100) << "the bar's range is set even so";
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("<unknown>"));
    EXPECT_EQ(paints.count, 0);
    EXPECT_FALSE(markerRan);
    EXPECT_EQ(dialog.RangeLow64(), 10);
    EXPECT_EQ(dialog.RangeHigh64(), 0);
    EXPECT_EQ(dialog.Position64(), 500);

    dialog.SetRangeHigh64(1010);
    EXPECT_EQ(Bar()->value(), 49);
    EXPECT_GT(paints.count, 0);
    EXPECT_TRUE(markerRan);
}

// The remaining time is the elapsed time since the show, multiplied by the work left and divided
// by the work done. Only the two largest units are shown. For example, 30 seconds for 1 percent
// gives 2970 seconds, which reads as 49 minutes, 30 seconds. A position back at the low end, or a
// clock earlier than the show, reads as unknown. A clock that has not moved since the show leaves
// the earlier text unchanged.
TEST_F(ProgressDialogTest, EstimateTexts) {
    struct Case {
        const char* what;
        double seconds;
        std::int64_t position;
        const char* text;
    };
    const Case cases[] = {
        {"minutes", 30, 1, "49 minutes, 30 seconds"},
        {"days", 26 * 3600, 50, "1 days, 2 hours"},
        {"hours", 3600, 50, "1 hours, 0 minutes"},
        {"below a second", 0.5, 50, "0 seconds"},
        {"finished", 30, 100, "0 seconds"},
        {"back at the start", 20, 0, "<unknown>"},
        {"clock set back", -10, 60, "<unknown>"},
        {"clock not moved since shown", 0, 70, "10 seconds"},
        // Rounded to milliseconds this is a whole day; it must not read as no time at all.
        {"a hair below a day", 86400 - 0.0001, 50, "1 days, 0 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVelProgressDialog fresh;
        TDateTime clock = kStart;
        fresh.Clock = [&clock] { return clock; };
        fresh.Show();
        fresh.SetEstimateShown(true);
        fresh.SetRangeLow64(0);
        fresh.SetRangeHigh64(100);
        clock = kStart + 10 * kSecond;
        fresh.SetPosition64(50);
        QLabel* label = fresh.findChild<QLabel*>(QStringLiteral("lblEstTimeRemaining"));
        // Each case starts from the same estimate: 10 seconds for half the work.
        ASSERT_EQ(label->text(), QStringLiteral("10 seconds"));

        clock = kStart + c.seconds * kSecond;
        fresh.SetPosition64(c.position);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
}

// A return to position 0 shows unknown, but the start time is not reset. 20 seconds for 10 percent
// then gives 20 * 90 / 10 = 180 seconds.
TEST_F(ProgressDialogTest, BackAtTheStartTheEstimateStillCountsFromTheShow) {
    ShowWithEstimate();
    MoveAt(10, 50);
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("10 seconds"));
    MoveAt(15, 0);
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("<unknown>"));
    EXPECT_EQ(Bar()->value(), 0);
    // 20 seconds since the show for 10 percent: 180 seconds for the other 90.
    MoveAt(20, 10);
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("3 minutes, 0 seconds"));
}

TEST_F(ProgressDialogTest, WindowKeepsItsSizeAsTheEstimateChanges) {
    // Nested layouts settle over more than one round of events.
    const auto settled = [this] {
        // Waits so that the queued layout passes run before the size is read.
        QTest::qWait(20);
        return dialog.size();
    };
    ShowWithEstimate();
    const QSize size = settled();
    MoveAt(3599, 50);
    // This is among the widest texts the estimate takes; the window must not grow to fit it.
    ASSERT_EQ(EstimateLabel()->text(), QStringLiteral("59 minutes, 59 seconds"));
    EXPECT_EQ(settled(), size);
    EXPECT_GE(EstimateLabel()->width(), EstimateLabel()->sizeHint().width()) << "nothing is cut off";
}

// With equal ends the range has no width. Whatever the position, the bar stays at 0 and the
// estimate reads unknown.
TEST_F(ProgressDialogTest, EqualEndsShowNoProgressAndNoEstimate) {
    ShowWithEstimate();
    MoveAt(10, 50);
    dialog.SetRangeLow64(500);
    dialog.SetRangeHigh64(500);
    for (std::int64_t position : {std::int64_t{0}, std::int64_t{500}, std::int64_t{1000}}) {
        SCOPED_TRACE(position);
        MoveAt(20, position);
        EXPECT_EQ(Bar()->value(), 0);
        EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("<unknown>"));
    }
}

// With the estimate hidden, the bar still moves and events still run, unlike the zero-high-end
// case. Showing the estimate again brings back the label with its text.
TEST_F(ProgressDialogTest, HiddenEstimateKeepsItsTextWhileTheBarMovesAndEventsRun) {
    ShowWithEstimate();
    MoveAt(10, 50);
    dialog.SetEstimateShown(false);
    EXPECT_FALSE(EstimateLabel()->isVisible());
    EXPECT_FALSE(EstimateCaption()->isVisible());
    PaintCounter paints(CancelButton());
    QueueMarker();

    MoveAt(40, 80);

    EXPECT_EQ(Bar()->value(), 80);
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("10 seconds"));
    EXPECT_FALSE(EstimateLabel()->isVisible());
    EXPECT_GT(paints.count, 0);
    EXPECT_TRUE(markerRan);

    dialog.SetEstimateShown(true);
    EXPECT_TRUE(EstimateLabel()->isVisible());
    EXPECT_TRUE(EstimateCaption()->isVisible());
    EXPECT_EQ(EstimateLabel()->text(), QStringLiteral("10 seconds"));
}

// Each Show stamps the current Clock reading as StartTime; kStart + 1 is one day later.
TEST_F(ProgressDialogTest, EveryShowStampsStartTime) {
    ShowAtStart();
    EXPECT_EQ(dialog.StartTime(), kStart);
    dialog.hide();
    now = kStart + 1;
    dialog.Show();
    EXPECT_EQ(dialog.StartTime(), kStart + 1);
}

// SetCaption takes the raw bytes of a path, decoded as the file system names them. The window
// title gets the caption whole, while ItemText puts the path on a line of its own.
TEST_F(ProgressDialogTest, CaptionTakesBytesAsTheFileSystemNamesThem) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress"));
    dialog.SetCaption("Overwriting /tmp/Gr\xc3\xbc\xc3\x9f" "e [*].txt");
    ShowAtStart();
    EXPECT_EQ(dialog.windowHandle()->title(), QString::fromUtf8("Overwriting /tmp/Grüße [*].txt"));
    EXPECT_EQ(dialog.ItemText(), QString::fromUtf8("Overwriting\n/tmp/Grüße [*].txt"));
}

// Window managers cut a long title at its end, where the file's name is; inside the dialog the
// path has a line of its own, shortened in the middle, so the pass, the top folders and the
// file's name all stay in view, and the dialog keeps its size.
TEST_F(ProgressDialogTest, ALongPathIsShownInsideTheDialogElidedInTheMiddle) {
    // Twelve levels of 40-character folder names make the path far wider than the dialog.
    ShowAtStart();
    const QSize before = dialog.size();
    const std::string folder(40, 'f');
    std::string path;
    for (int level = 0; level < 12; ++level) path += "/" + folder;
    dialog.SetCaption("Eraser Progress (Gutmann (35 pass) pass 3/35) " + path + "/the-file-name.pdf");
    // Lets the layout apply the new text before it is read.
    QCoreApplication::processEvents();
    const QString shown = dialog.ItemText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Eraser Progress (Gutmann (35 pass) pass 3/35)\n/fff"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("the-file-name.pdf"))) << shown.toStdString();
    // The shortened path must contain the ellipsis character.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(dialog.size(), before);
}

// How the user presses Cancel: each must record the request and nothing else.
struct CancelPress {
    const char* name;
    std::function<void(QWidget& dialog, QPushButton& button)> press;
};

// The Enter keys reach Cancel because it is the default button and holds focus; Esc and closing
// the window must also end up as a cancel request.
const CancelPress kCancelPresses[] = {
    {"click", [](QWidget&, QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }},
    {"Enter", [](QWidget& dialog, QPushButton&) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); }},
    {"keypad Enter", [](QWidget& dialog, QPushButton&) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Enter); }},
    {"Esc", [](QWidget& dialog, QPushButton&) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape); }},
    {"closing the window", [](QWidget& dialog, QPushButton&) { dialog.close(); }},
};

// A cancel request disables the button and keeps the dialog visible, with no message box. Further
// presses, bar moves and a hide and Show do not clear the request.
TEST_F(ProgressDialogTest, CancelIsRecordedForGoodAndTheDialogStays) {
    for (const CancelPress& way : kCancelPresses) {
        SCOPED_TRACE(way.name);
        TVelProgressDialog fresh;
        fresh.Show();
        // The dialog must be active, and Cancel must hold focus, for the key clicks to reach the
        // button.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
        QPushButton* button = fresh.findChild<QPushButton*>(QStringLiteral("pbCancel"));
        ASSERT_EQ(fresh.focusWidget(), button);

        way.press(fresh, *button);
        EXPECT_TRUE(fresh.CancelRequested());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(fresh.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no message is shown";

        for (const CancelPress& again : kCancelPresses) again.press(fresh, *button);
        fresh.SetRangeHigh64(100);
        fresh.SetPosition64(50);
        fresh.hide();
        fresh.Show();
        EXPECT_TRUE(fresh.CancelRequested());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(fresh.isVisible());
    }
}

// The queued click runs only when the dialog processes events. A position set while the high end
// is 0 runs none, so the cancel is not seen yet. Setting the high end runs events: the click
// lands, and the cancel is recorded.
TEST_F(ProgressDialogTest, CancelPressedWhileTheCallerMovesTheBarIsSeenAtItsNextPoll) {
    ShowAtStart();
    dialog.SetRangeLow64(0);
    QMetaObject::invokeMethod(CancelButton(), &QPushButton::click, Qt::QueuedConnection);
    dialog.SetPosition64(10);  // the high end is still 0: no events run yet
    EXPECT_FALSE(dialog.CancelRequested());
    dialog.SetRangeHigh64(100);
    EXPECT_TRUE(dialog.CancelRequested());
    EXPECT_FALSE(CancelButton()->isEnabled());
}

// The whole folder's dialog shows the method on a line of its own, whole, and the path below it
// shortened in its middle: both the top folders and the file's name stay in view.
TEST(WorkProgressDialogTest, TheHeadingKeepsTheMethodWholeAndShortensThePathInItsMiddle) {
    // Thirty folder levels force the path to be shortened.
    const QString method = QStringLiteral("Eraser Progress (Pseudorandom pass 1/3)");
    QString path = QStringLiteral("/mnt/ext4/guidemo");
    for (int i = 0; i < 30; ++i) path += QStringLiteral("/folder%1").arg(i);
    path += QStringLiteral("/.hidden/key");
    vantor::WorkSnapshot snapshot;
    snapshot.heading = method + QLatin1Char(' ') + path;
    // The snapshot is captured by reference, so the dialog reads the heading set above.
    vantor::WorkProgressDialog dialog(QStringLiteral("Erasing"), [&] { return snapshot; });
    auto* heading = dialog.findChild<QLabel*>(QStringLiteral("Heading"));
    ASSERT_NE(heading, nullptr);
    const QStringList lines = heading->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << heading->text().toStdString();
    EXPECT_EQ(lines[0], method);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/mnt/ext4"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("/.hidden/key"))) << lines[1].toStdString();
    EXPECT_LT(lines[1].size(), path.size());
    // The tooltip keeps the full, unshortened heading.
    EXPECT_EQ(heading->toolTip(), snapshot.heading);
}

}  // namespace
