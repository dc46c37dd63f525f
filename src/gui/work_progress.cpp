/*
 * Shows the progress of long work by pulling a WorkSnapshot from `poll` every 200 ms through a
 * timer, and once in the constructor so the first view is filled. Refresh lays out the heading in
 * two lines with TwoLineCaption, then sets the counts and the time left, and drives the bar in
 * thousandths or as a busy indicator. The Cancel button disables itself and emits CancelPressed
 * once. reject sends Esc and the close button through that same button, so the dialog never closes
 * itself.
 */
#include "gui/work_progress.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantor {

namespace {

// Thousandths of the whole work: a fraction of 0.4567 shows as 457.
constexpr int kBarSteps = 1000;
constexpr int kPollMilliseconds = 200;
constexpr int kHeadingWidth = 420;

}  // namespace

WorkProgressDialog::WorkProgressDialog(const QString& title, std::function<WorkSnapshot()> poll, QWidget* parent)
    : QDialog(parent),
      poll_(std::move(poll)),
      heading_(new QLabel(this)),
      details_(new QLabel(this)),
      estimate_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      timer_(new QTimer(this)) {
    setWindowTitle(title);
    heading_->setObjectName(QStringLiteral("Heading"));
    details_->setObjectName(QStringLiteral("Details"));
    estimate_->setObjectName(QStringLiteral("Estimate"));
    cancel_->setObjectName(QStringLiteral("pbCancel"));
    heading_->setMinimumWidth(kHeadingWidth);
    bar_->setRange(0, kBarSteps);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(bar_);
    layout->addWidget(details_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(estimate_, 1);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Pressed once: the work stops at its next block, and the button says it is on its way.
        cancel_->setEnabled(false);
        emit CancelPressed();
    });
    connect(timer_, &QTimer::timeout, this, &WorkProgressDialog::Refresh);
    timer_->start(kPollMilliseconds);
    Refresh();
}

QString TwoLineCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    // For "Pass 1/3 /mnt/a/b" the path starts at the blank before "/" (index 8). A caption that
    // starts with "/" is all path, and one with no " /" is elided in the middle on one line.
    const qsizetype pathAt = caption.startsWith(u'/') ? 0 : caption.indexOf(QStringLiteral(" /"));
    if (pathAt < 0) return metrics.elidedText(caption, Qt::ElideMiddle, width);
    const QString before = caption.left(pathAt).trimmed();
    const QString path = caption.mid(pathAt).trimmed();
    QString shown;
    // A caption that is only a path gets no empty first line.
    if (!before.isEmpty()) shown = metrics.elidedText(before, Qt::ElideRight, width) + u'\n';
    return shown + metrics.elidedText(path, Qt::ElideMiddle, width);
}

void WorkProgressDialog::Refresh() {
    const WorkSnapshot now = poll_();
    heading_->setText(TwoLineCaption(now.heading, heading_->fontMetrics(), kHeadingWidth));
    heading_->setToolTip(now.heading);
    details_->setText(now.details);
    estimate_->setText(TimeLeftText(now.secondsLeft));
    // A bar with an empty range runs as a busy indicator: work whose size is still being found.
    if (now.fraction < 0) {
        bar_->setRange(0, 0);
        return;
    }
    bar_->setRange(0, kBarSteps);
    // Clamped so that a fraction above 1 fills the bar and never leaves its range; 0.9996 rounds
    // to 1000.
    bar_->setValue(static_cast<int>(std::lround(std::clamp(now.fraction, 0.0, 1.0) * kBarSteps)));
}

QString WorkProgressDialog::TimeLeftText(double seconds) {
    if (seconds < 0 || !std::isfinite(seconds)) return {};
    // Rounded up, so 0.2 s left shows 1 s, not 0. 3725 s gives "1 h 2 min", because seconds are
    // dropped once hours show.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    if (hours > 0) return tr("Time left: %1 h %2 min").arg(hours).arg(minutes);
    if (minutes > 0) return tr("Time left: %1 min %2 s").arg(minutes).arg(rest);
    return tr("Time left: %1 s").arg(rest);
}

void WorkProgressDialog::reject() {
    // Once Cancel is disabled, a second Esc does nothing.
    if (cancel_->isEnabled()) cancel_->click();
}

}  // namespace vantor
