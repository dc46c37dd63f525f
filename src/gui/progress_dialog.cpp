#include "gui/progress_dialog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/work_progress.h"
#include "text/format.h"
#include "ui_progress_dialog.h"

namespace vantor {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Beyond this many days the estimate could not be counted in milliseconds without overflow.
constexpr double kLongestEstimateDays = 1e11;

QString UnknownEstimate() { return QString::fromStdString(TranslateText("<unknown>")); }

// The bar position for `position` within [low, high] in whole percent, truncated toward zero.
// Worked in 128 bits because callers count bytes, and 100 times a large size or the distance
// between far-apart ends would overflow 64 bits; the result is clamped rather than truncated to
// 32 bits, so a position far outside the range still lands at the nearer end of the bar.
std::int32_t PercentOfRange(std::int64_t low, std::int64_t high, std::int64_t position) {
    __extension__ using Wide = __int128;
    // An empty range tells nothing about progress: the bar stays at its start.
    if (high == low) return 0;
    const Wide percent = (Wide{position} - low) * 100 / (Wide{high} - low);
    return static_cast<std::int32_t>(std::clamp<Wide>(percent, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

// The remaining time in the largest two units that matter, or "<unknown>" for no sensible
// estimate. The whole estimate is rounded to milliseconds once, so that an estimate a hair below
// a whole day carries into it rather than reading as "0 seconds".
QString EstimateText(double days) {
    if (!(days >= 0) || days >= kLongestEstimateDays) return UnknownEstimate();
    const std::int64_t ms = std::llround(days * kMsPerDay);
    const std::int64_t wholeDays = ms / kMsPerDay;
    const auto msOfDay = static_cast<std::int32_t>(ms % kMsPerDay);
    const std::int32_t hours = msOfDay / 3600000;
    const std::int32_t minutes = msOfDay / 60000 % 60;
    const std::int32_t seconds = msOfDay / 1000 % 60;
    std::string text;
    if (wholeDays >= 1) {
        text = FormatNumbered(TranslateText("%1 days, %2 hours"), {wholeDays, hours});
    } else if (hours >= 1) {
        text = FormatNumbered(TranslateText("%1 hours, %2 minutes"), {hours, minutes});
    } else if (minutes >= 1) {
        text = FormatNumbered(TranslateText("%1 minutes, %2 seconds"), {minutes, seconds});
    } else {
        text = FormatNumbered(TranslateText("%1 seconds"), {seconds});
    }
    return QString::fromLocal8Bit(text);
}

}  // namespace

TDateTime CurrentLocalDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
           static_cast<double>(now.time().msecsSinceStartOfDay()) / kMsPerDay;
}

void ClearPanelDecoration(QFrame* panel) {
    // A Qt frame has no caption of its own, so only its frame is left to take away.
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFrameShadow(QFrame::Plain);
    panel->setLineWidth(0);
    panel->setMidLineWidth(0);
}

TVelProgressDialog::TVelProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TVelProgressDialog>()) {
    ui_->setupUi(this);
    // Room for a long estimate from the start, so the window keeps its size as the text changes.
    QLabel* estimate = ui_->lblEstTimeRemaining;
    estimate->setText(EstimateText(3599.0 / 86400));
    estimate->setMinimumWidth(std::max(estimate->minimumWidth(), estimate->sizeHint().width()));
    ClearPanelDecoration(ui_->pnlProgressBarPlaceholder);
    // Two lines from the start (the pass, then the path), so a caption never resizes the window.
    ui_->lblItem->setMinimumHeight(2 * ui_->lblItem->fontMetrics().lineSpacing());
    connect(ui_->pbCancel, &QPushButton::clicked, this, &TVelProgressDialog::pbCancelClick);
    FormCreate();
}

TVelProgressDialog::~TVelProgressDialog() = default;

void TVelProgressDialog::FormCreate() {
    ui_->pbCancel->setEnabled(true);
    cancelRequested_ = false;
    ClearPanelDecoration(ui_->pnlProgressBar);
    ui_->lblEstTimeRemaining->setText(UnknownEstimate());
    ui_->lblEstTimeRemaining->hide();
    ui_->lblEstTimeRemainText->hide();
}

void TVelProgressDialog::FormShow() { startTime_ = Now(); }

void TVelProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore from the task bar is spontaneous; only a show by the program starts the clock.
    if (event->spontaneous()) return;
    CentreOnScreen();
    FormShow();
}

void TVelProgressDialog::CentreOnScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = this->screen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TVelProgressDialog::SetCaption(const std::string& caption) {
    // Qt reads "[*]" in a title as the place of the modified marker and drops it; a path may
    // hold those three characters, so they are doubled to be shown as they are.
    QString title = QFile::decodeName(QByteArray::fromStdString(caption));
    const QString text = title;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
    QLabel* item = ui_->lblItem;
    item->setToolTip(text);
    item->setText(TwoLineCaption(text, item->fontMetrics(), ui_->pgbOverall->minimumWidth()));
}

QString TVelProgressDialog::ItemText() const { return ui_->lblItem->text(); }

void TVelProgressDialog::SetEstimateShown(bool shown) {
    estimateShown_ = shown;
    ui_->lblEstTimeRemaining->setVisible(shown);
    ui_->lblEstTimeRemainText->setVisible(shown);
}

void TVelProgressDialog::Show() {
    show();
    raise();
    activateWindow();
}

void TVelProgressDialog::SetRangeLow64(std::int64_t value) {
    rangeLow64_ = value;
    UpdateBar64();
}

void TVelProgressDialog::SetRangeHigh64(std::int64_t value) {
    rangeHigh64_ = value;
    UpdateBar64();
}

void TVelProgressDialog::SetPosition64(std::int64_t value) {
    position64_ = value;
    UpdateBar64();
}

void TVelProgressDialog::UpdateBar64() {
    SetBarLow(0);
    SetBarHigh(100);
    // A high end of 0 means the caller has not given its range yet.
    if (rangeHigh64_ == 0) return;
    SetBarPosition(PercentOfRange(rangeLow64_, rangeHigh64_, position64_));
}

void TVelProgressDialog::SetBarLow(std::int32_t value) { ui_->pgbOverall->setMinimum(value); }

void TVelProgressDialog::SetBarHigh(std::int32_t value) { ui_->pgbOverall->setMaximum(value); }

void TVelProgressDialog::SetBarPosition(std::int32_t value) {
    QProgressBar* bar = ui_->pgbOverall;
    if (value > bar->maximum()) {
        bar->setValue(bar->maximum());
    } else if (value < bar->minimum()) {
        bar->setValue(bar->minimum());
    } else {
        bar->setValue(value);
    }
    if (estimateShown_) UpdateEstimate();
    // A caller that holds the GUI thread while it works has this as the only place where the
    // window is drawn and where the Cancel button gets pressed.
    repaint();
    if (ProcessesMessages) QCoreApplication::processEvents();
}

void TVelProgressDialog::UpdateEstimate() {
    const TDateTime now = Now();
    // No time has passed: there is nothing new to tell, and nothing to divide by.
    if (now == startTime_) return;
    const double elapsed = now - startTime_;
    const QProgressBar* bar = ui_->pgbOverall;
    const std::int32_t done = bar->value() - bar->minimum();
    const std::int32_t remaining = (bar->maximum() - bar->minimum()) - done;
    // A clock set back since the dialog was shown gives no usable elapsed time.
    const bool known = done > 0 && remaining >= 0 && elapsed > 0;
    ui_->lblEstTimeRemaining->setText(known ? EstimateText(elapsed / done * remaining) : UnknownEstimate());
}

void TVelProgressDialog::pbCancelClick() {
    // Only the request is recorded; the caller stops at its next poll and closes the dialog.
    cancelRequested_ = true;
    ui_->pbCancel->setEnabled(false);
    emit CancelPressed();
}

void TVelProgressDialog::reject() {
    if (ui_->pbCancel->isEnabled()) ui_->pbCancel->click();
}

TDateTime TVelProgressDialog::Now() const { return Clock ? Clock() : CurrentLocalDateTime(); }

}  // namespace vantor
