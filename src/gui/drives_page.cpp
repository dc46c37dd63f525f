/*
 * Builds the page that erases whole drives: a table of the drives found, the erase options, a
 * summary and buttons. StartErase asks for confirmation, builds a TEraseJob and runs it on
 * runner_, either directly or through the privileged helper when the program is not root. The
 * job's callbacks copy drive progress and reports into jobs_ and reports_ under fromJob_. A 200 ms
 * timer draws progress from that copy on the GUI thread, and EraseDone writes each drive's outcome
 * and the totals. Rows are matched to drives by path, so Refresh does nothing while an erase runs.
 */
#include "gui/drives_page.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

#include "gui/dialogs.h"
#include "gui/engine_texts.h"
#include "gui/report_saver.h"
#include "privileged/helper_client.h"
#include "text/format.h"

namespace vantor {

namespace {

// The finishing box's entry for the drive's own erase (TDriveFinish values are 0 and up).
constexpr int kFirmwareErase = -1;

// Engine strings are read as UTF-8. Paths go through the file-name codec because their bytes need
// not be valid text.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A loop device has no model: the file behind it tells it apart.
QString WhatItIs(const platform::Drive& drive) {
    if (!drive.backingFile.empty()) return DrivesPage::tr("loop device on %1").arg(PathText(drive.backingFile));
    // The vendor is left out when it is empty or already inside the model: vendor "X" with model
    // "X 1TB" shows "X 1TB", not "X X 1TB".
    QString what = Text(drive.vendor.empty() || drive.model.find(drive.vendor) != std::string::npos
                            ? drive.model
                            : drive.vendor + " " + drive.model);
    // The transport is added in brackets, with a space only when text comes before it, so a drive
    // with no model or vendor shows only the bracketed transport.
    if (!drive.transport.empty()) {
        if (!what.isEmpty()) what += QLatin1Char(' ');
        what += QStringLiteral("(%1)").arg(Text(drive.transport));
    }
    return what;
}

}  // namespace

DrivesPage::DrivesPage(QWidget* parent)
    : QWidget(parent),
      table_(new QTableWidget(0, ColumnCount, this)),
      refresh_(new QPushButton(tr("&Refresh"), this)),
      erase_(new QPushButton(tr("&Erase checked drives"), this)),
      cancel_(new QPushButton(tr("&Cancel"), this)),
      verify_(new QCheckBox(tr("&Verify: read the drive back after the last step"), this)),
      finish_(new QComboBox(this)),
      summary_(new QLabel(this)),
      poll_(new QTimer(this)) {
    // Any effective user other than root (id 0) goes through the privileged helper; this is
    // decided once, when the page is built.
    asUser_ = geteuid() != 0;
    record_ = std::make_unique<ReportSaver>();
    saveReport_ = record_->MakeButton(this);
    auto* intro = new QLabel(tr("Erase whole drives: every byte of each checked drive is overwritten. A drive that is "
                                "mounted, holds swap or the running system, or is used by another device cannot be "
                                "checked; the reason is shown beside it."),
                             this);
    if (asUser_)
        intro->setText(intro->text() + QLatin1Char(' ') +
                       tr("Only an administrator may erase a drive: Vantor asks for an administrator's password "
                          "after you confirm the erase."));
    intro->setWordWrap(true);
    table_->setHorizontalHeaderLabels({tr("Drive"), tr("Size"), tr("Model"), tr("Serial"), tr("State"), tr("Progress")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // What a drive is and its state share the width left; a long reason wraps in its column, and
    // its row grows for it: the window keeps its width. A model cut short is whole in its tool tip.
    table_->horizontalHeader()->setSectionResizeMode(ColWhat, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(ColState, QHeaderView::Stretch);
    table_->setWordWrap(true);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Each choice carries as data the TDriveFinish value it stands for; StartErase reads it back
    // with currentData.
    finish_->addItem(tr("No last step"), static_cast<int>(TDriveFinish::None));
    finish_->addItem(tr("Then have the drive zero every block"), static_cast<int>(TDriveFinish::Zero));
    finish_->addItem(tr("Then have the drive discard every block"), static_cast<int>(TDriveFinish::Discard));
    // Not a step after the passes but in their place: the drive erases itself, then is read back.
    finish_->addItem(tr("Instead of passes: the drive's own erase (sanitize or secure format), read back whole"),
                     kFirmwareErase);
    // Its longest choice would set the page's (and the window's) smallest width: it is cut instead.
    finish_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    finish_->setMinimumContentsLength(28);
    verify_->setChecked(true);
    summary_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("DrivesSummary"));
    table_->setAccessibleName(tr("Drives"));
    refresh_->setAccessibleName(tr("Refresh the list of drives"));
    erase_->setAccessibleName(tr("Erase the checked drives"));
    cancel_->setAccessibleName(tr("Cancel the erase of the drives"));
    verify_->setAccessibleName(tr("Verify the drives"));
    finish_->setAccessibleName(tr("Last step of a drive erase"));
    // Its list (made by the width setting above) is read out under the same name.
    finish_->view()->setAccessibleName(finish_->accessibleName());

    auto* options = new QHBoxLayout;
    options->addWidget(verify_);
    options->addWidget(finish_);
    options->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh_);
    buttons->addStretch();
    buttons->addWidget(erase_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_, 1);
    layout->addLayout(options);
    auto* result = new QHBoxLayout;
    result->addWidget(summary_, 1);
    result->addWidget(saveReport_);
    layout->addLayout(result);
    layout->addLayout(buttons);

    connect(refresh_, &QPushButton::clicked, this, &DrivesPage::Refresh);
    connect(erase_, &QPushButton::clicked, this, &DrivesPage::StartErase);
    connect(cancel_, &QPushButton::clicked, this, &DrivesPage::CancelErase);
    // Checking or unchecking a drive changes its item, so the Erase button follows the checks.
    connect(table_, &QTableWidget::itemChanged, this, [this] { UpdateButtons(); });
    connect(poll_, &QTimer::timeout, this, &DrivesPage::ShowProgress);
    // Progress is redrawn five times a second; StartErase starts the timer and EraseDone stops it.
    poll_->setInterval(200);
    // The table is filled once while the page is built.
    Refresh();
}

DrivesPage::~DrivesPage() {
    // The job's workers use the page: they end (cancelled) before its members go.
    CancelErase();
    // Cancelling first keeps the wait short; a wait alone could last as long as the whole erase.
    runner_.WaitForWork();
}

void DrivesPage::CancelErase() {
    runner_.Cancel();
    // The job sees the flag within a moment; the drives at work are told at once.
    const std::lock_guard lock(fromJob_);
    // jobs_ holds copies of the job's drive entries, and their progress is reached through a
    // pointer, so setting Cancel here reaches the progress the workers read.
    for (TDriveJob& job : jobs_) job.Progress->Cancel = true;
}

void DrivesPage::Refresh() {
    // The list is not reread during an erase, because the running job's rows are found by path in
    // drives_.
    if (runner_.Running()) return;
    drives_ = platform::ListDrives();
    // Without the helper a user's erase of a drive could only fail: say so before any question.
    const std::string noHelper = asUser_ ? privileged::HelperUnavailable() : std::string();
    // Signals are blocked while rows are rebuilt, so setting each check state does not run
    // UpdateButtons row by row; it runs once at the end.
    const QSignalBlocker block(table_);
    table_->setRowCount(static_cast<int>(drives_.size()));
    for (int row = 0; row < static_cast<int>(drives_.size()); ++row) {
        const platform::Drive& drive = drives_[static_cast<std::size_t>(row)];
        std::string refusal = DriveRefusal(drive);
        // A drive refused for a reason of its own keeps that reason; only an otherwise free drive
        // gets the missing helper's reason.
        if (refusal.empty() && !noHelper.empty()) refusal = "erasing a drive needs root, and " + noHelper;
        auto* name = new QTableWidgetItem(PathText(drive.path));
        // A refused drive cannot be checked at all: no click can take it into an erase.
        name->setFlags(refusal.empty() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        name->setCheckState(Qt::Unchecked);
        table_->setItem(row, ColDrive, name);
        table_->setItem(row, ColSize, new QTableWidgetItem(Text(HumanBytes(drive.size))));
        auto* what = new QTableWidgetItem(WhatItIs(drive));
        what->setToolTip(what->text());
        table_->setItem(row, ColWhat, what);
        table_->setItem(row, ColSerial, new QTableWidgetItem(Text(drive.serial)));
        SetState(row, refusal.empty() ? tr("free") : tr("refused: %1").arg(EngineText(refusal)));
        auto* bar = new QProgressBar(table_);
        // The bar counts in thousandths of the drive's total, as ShowProgress computes it; its
        // text stays empty until a phase is known.
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(true);
        bar->setFormat(QString());
        bar->setAccessibleName(tr("Progress of %1").arg(PathText(drive.path)));
        table_->setCellWidget(row, ColProgress, bar);
    }
    UpdateButtons();
}

// Finds the row by its shown path. Returns false when no row has that path or the row was refused
// and cannot be checked.
bool DrivesPage::CheckDrive(const QString& path, bool checked) {
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* item = table_->item(row, ColDrive);
        if (item->text() != path) continue;
        if (!(item->flags() & Qt::ItemIsUserCheckable)) return false;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

void DrivesPage::SetState(int row, const QString& state) {
    QTableWidgetItem* cell = table_->item(row, ColState);
    // SetState creates the cell the first time it is called for a row, as Refresh does while
    // building the row.
    if (cell == nullptr) table_->setItem(row, ColState, cell = new QTableWidgetItem);
    cell->setText(state);
    cell->setToolTip(state);
}

// Row n was built from drives_[n] by Refresh, so the index is the row; -1 when the path is not
// listed.
int DrivesPage::RowOf(const std::string& path) const {
    for (std::size_t row = 0; row < drives_.size(); ++row) {
        if (drives_[row].path == path) return static_cast<int>(row);
    }
    return -1;
}

void DrivesPage::UpdateButtons() {
    bool anyChecked = false;
    for (int row = 0; row < table_->rowCount(); ++row)
        anyChecked = anyChecked || table_->item(row, ColDrive)->checkState() == Qt::Checked;
    // While an erase runs only Cancel stays usable, so neither the options nor the checks can
    // change under the job.
    const bool running = runner_.Running();
    erase_->setEnabled(anyChecked && !running);
    refresh_->setEnabled(!running);
    cancel_->setEnabled(running);
    verify_->setEnabled(!running);
    finish_->setEnabled(!running);
    table_->setEnabled(!running);
}

void DrivesPage::StartErase() {
    if (runner_.Running()) return;
    std::vector<platform::Drive> chosen;
    QString names;
    // The drive's own erase takes the place of the passes rather than following them.
    const bool byFirmware = finish_->currentData().toInt() == kFirmwareErase;
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->item(row, ColDrive)->checkState() != Qt::Checked) continue;
        const platform::Drive& drive = drives_[static_cast<std::size_t>(row)];
        chosen.push_back(drive);
        names += QStringLiteral("\n%1  %2  %3 %4")
                     .arg(PathText(drive.path), Text(HumanBytes(drive.size)), WhatItIs(drive), Text(drive.serial));
        if (byFirmware && asUser_) {
            // Only root may ask a drive what it offers: the helper chooses once consent is given.
            names += QStringLiteral("\n    ") + tr("its own erase, chosen from what the drive reports once an administrator has consented");
        } else if (byFirmware) {
            // As root the plan is made here, and the question shows the command the drive would
            // get or the reason it would be refused.
            const TFirmwareChoice choice = PlanFirmwareErase(drive, {TFirmwareAsk::Strongest, {}, {}});
            names += QStringLiteral("\n    ") +
                     (choice.Command != TFirmwareCommand::None ? Text(FirmwareCommandTitle(choice.Command)) : Text(choice.Refusal));
        }
    }
    // With nothing checked, no question is asked.
    if (chosen.empty()) return;
    QString question = tr("Erase these drives? Everything on them is destroyed and cannot be brought back.\n%1").arg(names);
    if (asUser_) question += QStringLiteral("\n\n") + tr("Vantor will ask for an administrator's password before it starts.");
    // If the user declines, nothing has started and nothing is recorded.
    if (!Dialogs::Current().ConfirmErase(this, question)) return;

    // A default TShredder, set up by configure_ when one is given, supplies the erase's method and
    // passes.
    TShredder host;
    if (configure_) configure_(host);
    TEraseOptions options;
    options.Method = host.IntMethod;
    options.Passes = host.IntPasses;
    options.Device = true;
    // With the drive's own erase no finishing step is asked for, since the box then holds
    // kFirmwareErase, not a TDriveFinish.
    options.Finish = byFirmware ? TDriveFinish::None : static_cast<TDriveFinish>(finish_->currentData().toInt());
    // The firmware erase reads the whole drive back whatever the box says.
    options.Verify = verify_->isChecked() && !byFirmware ? vmLastPass : vmNone;
    if (byFirmware) options.Firmware = TFirmwareAsk::Strongest;
    // The job gets no file paths; it works only on the drives set next.
    job_ = std::make_unique<TEraseJob>(options, std::vector<std::string>{});
    job_->Drives = std::move(chosen);
    // configure_ and the verify mode are captured by value, so each of the job's shredders gets
    // the settings as they were at this moment.
    job_->Configure = [configure = configure_, verify = options.Verify](TShredder& shredder) {
        if (configure) configure(shredder);
        shredder.IntVerify = verify;
        // The page shows progress from the drives' own counts; the host's views and pump belong
        // to the GUI thread.
        shredder.ProgressFactory = nullptr;
        shredder.ProcessMessages = nullptr;
    };
    // The job asks this while it runs; CancelErase sets the runner flag it reads.
    job_->Cancelled = [this] { return runner_.CancelRequested(); };
    job_->OnDrivesProgress = [this](const std::vector<TDriveJob>& jobs) {
        const std::lock_guard lock(fromJob_);
        // Only the first call fills jobs_, which was emptied just before the start; later calls
        // leave it as it is.
        if (jobs_.empty()) jobs_ = jobs;
    };
    job_->OnItem = [this](const TShredReport& report) {
        // Each finished drive's report goes to the record and to reports_, from which EraseDone
        // writes the rows.
        record_->Add(report);
        const std::lock_guard lock(fromJob_);
        reports_.push_back(report);
    };
    job_->OnNotice = [this](const std::string& notice) { record_->Note(notice); };
    {
        // These are emptied under the lock before the runner starts, so nothing from an earlier
        // erase is shown.
        const std::lock_guard lock(fromJob_);
        jobs_.clear();
        reports_.clear();
    }
    summary_->clear();
    record_->Begin(job_->Shredder());
    // chosen_ keeps the drives for EraseDone, which marks their rows when the helper never
    // started.
    chosen_ = job_->Drives;
    bool started = false;
    if (asUser_) {
        // The same job, run by the helper: its reports and progress come back through the same seams.
        helper_ = std::make_unique<privileged::HelperDriveErase>();
        helper_->OnItem = job_->OnItem;
        helper_->OnNotice = job_->OnNotice;
        helper_->OnDrivesProgress = job_->OnDrivesProgress;
        helper_->Cancelled = job_->Cancelled;
        // These are reset first because EraseDone reads them to tell refused consent apart from a
        // finished erase.
        helperStarted_ = false;
        whyNot_.clear();
        // chosen is copied into the work, which runs on the runner's thread while chosen_ stays
        // with the page.
        started = runner_.Start([this, options, chosen = chosen_] { helperStarted_ = helper_->Run(options, chosen, whyNot_); },
                                [this](std::exception_ptr) { EraseDone(); });
    } else {
        helper_.reset();
        // EraseDone is passed as the runner's completion; the exception it is handed is not looked
        // at.
        started = runner_.Start([job = job_.get()] { job->Run(false); }, [this](std::exception_ptr) { EraseDone(); });
    }
    // If the runner does not start, the rows, buttons and timer stay as they were.
    if (!started) return;
    for (const platform::Drive& drive : chosen_) {
        const int row = RowOf(drive.path);
        if (row >= 0) SetState(row, asUser_ ? tr("waiting for an administrator's consent") : tr("waiting"));
    }
    UpdateButtons();
    poll_->start();
}

void DrivesPage::ShowProgress() {
    // The progress is copied under the lock and drawn outside it, so the job is held only for the
    // copy.
    std::vector<TDriveJob> jobs;
    {
        const std::lock_guard lock(fromJob_);
        jobs = jobs_;
    }
    for (const TDriveJob& job : jobs) {
        const int row = RowOf(job.Chosen.path);
        if (row < 0) continue;
        auto* bar = static_cast<QProgressBar*>(table_->cellWidget(row, ColProgress));
        const TDriveProgress& progress = *job.Progress;
        const std::uint64_t total = progress.Total;
        // In thousandths: 3,000,000,000 bytes done of 12,000,000,000 gives 3e9 × 1000 / 12e9 =
        // 250, a quarter of the bar's 1000.
        bar->setValue(total == 0 ? 0 : static_cast<int>(progress.Done * 1000 / total));
        QString phase;
        // Phases are checked in this order, so the drive's own erase takes precedence over any
        // other flag; with no phase the bar shows no text.
        if (progress.Firmware) phase = tr("the drive erases itself");
        else if (progress.Finishing) phase = job.Finish == TDriveFinish::Zero ? tr("zeroing") : tr("discarding");
        else if (progress.Verifying) phase = tr("verifying");
        else if (progress.Pass > 0) phase = tr("pass %1 of %2").arg(progress.Pass.load()).arg(progress.Passes.load());
        // The bar fills in %p% with its own percentage.
        bar->setFormat(phase.isEmpty() ? QString() : phase + QStringLiteral(" %p%"));
    }
}

// Stops the timer, draws the last progress, then writes each drive's outcome from the reports
// received.
void DrivesPage::EraseDone() {
    poll_->stop();
    ShowProgress();
    for (const TShredReport& report : reports_) {
        const int row = RowOf(report.Path);
        if (row < 0) continue;
        auto* bar = static_cast<QProgressBar*>(table_->cellWidget(row, ColProgress));
        QString state;
        if (report.Outcome == soDone) {
            bar->setValue(1000);
            state = report.Verified ? tr("erased and verified") : tr("erased");
            if (report.FinishDone) state += QStringLiteral("; ") + EngineText(report.FinishReason);
            if (report.FirmwareErase)
                state += QStringLiteral("; ") + Text(report.FirmwareErase->Command + ", " + report.FirmwareErase->ReadBack);
        } else if (report.Outcome == soInterrupted) {
            // A drive that did not finish is never called erased, however much was written to it.
            state = tr("cancelled: not erased (%1 written)").arg(Text(HumanBytes(report.BytesOverwritten)));
        } else {
            state = tr("failed: not erased (%1 written): %2")
                        .arg(Text(HumanBytes(report.BytesOverwritten)), EngineText(report.Reason));
        }
        // The storage note is added only when the report's storage value is not svInPlace and it
        // carries a reason.
        if (report.Storage != svInPlace && !report.StorageReason.empty())
            state += QStringLiteral("\n") + EngineText(report.StorageReason);
        SetState(row, state);
        // The drive is unchecked so that another press of Erase does not take it again.
        table_->item(row, ColDrive)->setCheckState(Qt::Unchecked);
        bar->setFormat(report.Outcome == soDone ? tr("done") : tr("not erased"));
    }
    // helper_ exists only for a run by a user other than root; helperStarted_ stays false when the
    // helper's Run returned false, and whyNot_ then holds the reason.
    if (helper_ && !helperStarted_) {
        // Consent refused, or no helper: nothing was touched, and no record is made of it.
        for (const platform::Drive& drive : chosen_) {
            const int row = RowOf(drive.path);
            if (row < 0) continue;
            SetState(row, tr("not erased: %1").arg(EngineText(whyNot_)));
            table_->item(row, ColDrive)->setCheckState(Qt::Unchecked);
        }
        summary_->setText(tr("No drive was erased: %1.").arg(EngineText(whyNot_)));
        UpdateButtons();
        emit EraseFinished();
        return;
    }
    // The job's count: drives named and drives erased whole.
    const TEraseTotals& totals = helper_ ? helper_->Totals() : job_->Totals();
    summary_->setText(tr("%1 of %2 drives erased.").arg(totals.Erased).arg(totals.Named));
    // The record is closed with whether the run was cancelled, asked of the same object that ran
    // it.
    record_->End(saveReport_, helper_ ? helper_->WasCancelled() : job_->WasCancelled());
    UpdateButtons();
    // EraseFinished is emitted on both paths, after the buttons are enabled again.
    emit EraseFinished();
}

}  // namespace vantor
