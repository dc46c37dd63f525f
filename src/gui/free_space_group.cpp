/*
 * Builds the Free Space group box: a folder field, a picker button, an Erase button and a bold
 * result line that keeps its room while hidden. They sit on a grid whose third row leaves a cell
 * for a widget added later beside the result. The file also builds the confirmation text from the
 * folder's disk and the shredder's method. Its progress dialog is fed by the wipe's status
 * callback, which stores the latest status under a mutex. The dialog's snapshot copies that status
 * and turns it into a heading, details and a fraction.
 */
#include "gui/free_space_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStorageInfo>

#include <algorithm>

#include "gui/erase_plan.h"

namespace vantor {

namespace {

QString Size(std::uint64_t bytes) { return SizeText(bytes); }

}  // namespace

FreeSpaceGroup::FreeSpaceGroup(QWidget* parent)
    : QGroupBox(tr("Free Space"), parent),
      folder_(new QLineEdit(this)),
      picker_(new QPushButton(QStringLiteral("..."), this)),
      erase_(new QPushButton(tr("Era&se"), this)),
      result_(new QLabel(this)) {
    setObjectName(QStringLiteral("FreeSpaceGroup"));
    folder_->setObjectName(QStringLiteral("FreeSpaceFolder"));
    picker_->setObjectName(QStringLiteral("FreeSpacePicker"));
    erase_->setObjectName(QStringLiteral("FreeSpaceErase"));
    result_->setObjectName(QStringLiteral("FreeSpaceResult"));
    // As the two groups above it.
    picker_->setMaximumWidth(34);
    erase_->setMinimumWidth(66);
    QFont bold = result_->font();
    bold.setBold(true);
    result_->setFont(bold);
    result_->setAlignment(Qt::AlignCenter);
    // A minimum of one text line keeps the row from collapsing while the label is empty.
    result_->setMinimumHeight(result_->fontMetrics().height());
    QSizePolicy policy = result_->sizePolicy();
    // With its size kept while hidden, showing or hiding the result does not shift the rows above
    // it.
    policy.setRetainSizeWhenHidden(true);
    // A verdict's reason can be longer than the window is wide: the line wraps (a path without
    // blanks is cut, whole in its tool tip) and never widens the window.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    result_->setSizePolicy(policy);
    result_->setWordWrap(true);
    result_->hide();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(29, 14, 10, 4);
    layout->setVerticalSpacing(4);
    auto* label = new QLabel(tr("Wipe the free space of the disk holding:"), this);
    label->setBuddy(folder_);
    layout->addWidget(label, 0, 0, 1, 3);
    layout->addWidget(folder_, 1, 0);
    layout->addWidget(picker_, 1, 1);
    layout->addWidget(erase_, 1, 2);
    // The result spans columns 0 and 1; column 2 of this row is left for AddBesideResult.
    layout->addWidget(result_, 2, 0, 1, 2);
}

void FreeSpaceGroup::ShowResult(const QString& text, const QString& style) {
    result_->setText(text);
    // The tool tip repeats the whole text, since the wrapped or cut line may not show all of it.
    result_->setToolTip(text);
    result_->setStyleSheet(style);
    // Centred, a line cut at both ends would lose its verdict.
    const bool fits = result_->fontMetrics().horizontalAdvance(text) <= result_->contentsRect().width();
    result_->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    result_->show();
}

void FreeSpaceGroup::HideResult() { result_->hide(); }

void FreeSpaceGroup::AddBesideResult(QWidget* trailing) {
    // The cast holds because the constructor installed a QGridLayout on this box.
    static_cast<QGridLayout*>(layout())->addWidget(trailing, 2, 2);
}

QString FreeSpaceGroup::Question(const QString& folder, const TShredder& shredder) {
    const QStorageInfo storage(folder);
    // A negative bytesAvailable is clamped to 0 before the unsigned cast, so it never shows as a
    // huge size. The first arg call fills %1 to %3, and the second fills %4 with the pass text.
    return tr("Wipe the free space of the disk that holds this folder?\n\n%1\n\n"
              "About %2 free will be filled with %3 data, %4, then released; nothing that exists is "
              "touched. While the disk is full, other programs may fail to write to it.")
        .arg(folder, Size(static_cast<std::uint64_t>(std::max<qint64>(storage.bytesAvailable(), 0))),
             QString::fromLocal8Bit(QByteArray::fromStdString(ShredMethodTitle(shredder.IntMethod))))
        .arg(PassesText(shredder.PassTotal()));
}

FreeSpaceProgressView::FreeSpaceProgressView(const QString& folder, std::atomic<bool>& cancel)
    : folder_(folder),
      dialog_(std::make_unique<WorkProgressDialog>(tr("Wiping the free space"), [this] { return Snapshot(); })) {
    // The lambda holds the flag by reference, so the flag must outlive the dialog.
    QObject::connect(dialog_.get(), &WorkProgressDialog::CancelPressed, [&cancel] { cancel = true; });
}

FreeSpaceProgress FreeSpaceProgressView::Sink() {
    FreeSpaceProgress progress;
    // The callback captures this, so the view must outlive the wipe that calls it. told_ records
    // that at least one status has arrived.
    progress.OnStatus = [this](const FreeSpaceStatus& status) {
        std::lock_guard lock(mutex_);
        status_ = status;
        told_ = true;
    };
    return progress;
}

void FreeSpaceProgressView::Show() {
    dialog_->Refresh();
    dialog_->show();
}

WorkSnapshot FreeSpaceProgressView::Snapshot() const {
    FreeSpaceStatus status;
    {
        std::lock_guard lock(mutex_);
        // Until the wipe reports once, a fixed snapshot built from the folder, "Starting...", 0
        // and -1 is returned.
        if (!told_) return {folder_, tr("Starting..."), 0, -1};
        // The status is copied under the lock, so the formatting below runs without holding it.
        status = status_;
    }
    WorkSnapshot now;
    switch (status.Phase) {
        case FreeSpacePhase::Filling:
            now.heading = tr("Filling the free space (pass %1 of %2)").arg(status.Pass).arg(status.Passes);
            break;
        case FreeSpacePhase::Names: now.heading = tr("Overwriting freed names"); break;
        case FreeSpacePhase::Deleting: now.heading = tr("Releasing the space"); break;
        case FreeSpacePhase::Trimming: now.heading = tr("Trimming"); break;
        case FreeSpacePhase::Finished: now.heading = tr("Finished"); break;
    }
    now.details = tr("Written: %1 of about %2").arg(Size(status.BytesWritten), Size(status.BytesToWrite)) +
                  QLatin1Char('\n') + tr("Free space left: %1").arg(Size(status.FreeBytesLeft)) + QLatin1Char('\n') +
                  tr("Rate: %1/s").arg(Size(static_cast<std::uint64_t>(std::max(status.BytesPerSecond, 0.0))));
    if (status.Phase == FreeSpacePhase::Names && status.NamesBound > 0) {
        now.details += QLatin1Char('\n') + tr("Names: %1 of %2").arg(status.NamesCreated).arg(status.NamesBound);
        // For example, 250 names of a bound of 1000 gives 0.25; no time left is set in this phase.
        now.fraction = static_cast<double>(status.NamesCreated) / static_cast<double>(status.NamesBound);
    } else if (status.Phase == FreeSpacePhase::Filling && status.BytesToWrite > 0) {
        // For example, 3 GB written of 12 GB gives 0.25, and the engine's own estimate of seconds
        // left is shown.
        now.fraction = static_cast<double>(status.BytesWritten) / static_cast<double>(status.BytesToWrite);
        now.secondsLeft = status.SecondsLeft;
    } else if (status.Phase != FreeSpacePhase::Filling) {
        // Every phase but Filling reaches here with a full bar, Names too when its bound is 0.
        // Filling with nothing to write keeps the snapshot's default fraction.
        now.fraction = 1;
    }
    return now;
}

}  // namespace vantor
