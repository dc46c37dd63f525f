#include "gui/drives_page.h"

#include <QCheckBox>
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

#include "gui/dialogs.h"
#include "gui/engine_texts.h"
#include "gui/report_saver.h"
#include "text/format.h"

namespace vantor {

namespace {

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A loop device has no model: the file behind it tells it apart.
QString WhatItIs(const platform::Drive& drive) {
    if (!drive.backingFile.empty()) return DrivesPage::tr("loop device on %1").arg(PathText(drive.backingFile));
    QString what = Text(drive.vendor.empty() || drive.model.find(drive.vendor) != std::string::npos
                            ? drive.model
                            : drive.vendor + " " + drive.model);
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
    record_ = std::make_unique<ReportSaver>();
    saveReport_ = record_->MakeButton(this);
    auto* intro = new QLabel(tr("Erase whole drives: every byte of each checked drive is overwritten. A drive that is "
                                "mounted, holds swap or the running system, or is used by another device cannot be "
                                "checked; the reason is shown beside it."),
                             this);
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
    finish_->addItem(tr("No last step"), static_cast<int>(TDriveFinish::None));
    finish_->addItem(tr("Then have the drive zero every block"), static_cast<int>(TDriveFinish::Zero));
    finish_->addItem(tr("Then have the drive discard every block"), static_cast<int>(TDriveFinish::Discard));
    verify_->setChecked(true);
    summary_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("DrivesSummary"));
    table_->setAccessibleName(tr("Drives"));
    refresh_->setAccessibleName(tr("Refresh the list of drives"));
    erase_->setAccessibleName(tr("Erase the checked drives"));
    cancel_->setAccessibleName(tr("Cancel the erase of the drives"));
    verify_->setAccessibleName(tr("Verify the drives"));
    finish_->setAccessibleName(tr("Last step of a drive erase"));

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
    connect(table_, &QTableWidget::itemChanged, this, [this] { UpdateButtons(); });
    connect(poll_, &QTimer::timeout, this, &DrivesPage::ShowProgress);
    poll_->setInterval(200);
    Refresh();
}

DrivesPage::~DrivesPage() {
    // The job's workers use the page: they end (cancelled) before its members go.
    CancelErase();
    runner_.WaitForWork();
}

void DrivesPage::CancelErase() {
    runner_.Cancel();
    // The job sees the flag within a moment; the drives at work are told at once.
    const std::lock_guard lock(fromJob_);
    for (TDriveJob& job : jobs_) job.Progress->Cancel = true;
}

void DrivesPage::Refresh() {
    if (runner_.Running()) return;
    drives_ = platform::ListDrives();
    const QSignalBlocker block(table_);
    table_->setRowCount(static_cast<int>(drives_.size()));
    for (int row = 0; row < static_cast<int>(drives_.size()); ++row) {
        const platform::Drive& drive = drives_[static_cast<std::size_t>(row)];
        const std::string refusal = DriveRefusal(drive);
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
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(true);
        bar->setFormat(QString());
        bar->setAccessibleName(tr("Progress of %1").arg(PathText(drive.path)));
        table_->setCellWidget(row, ColProgress, bar);
    }
    UpdateButtons();
}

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
    if (cell == nullptr) table_->setItem(row, ColState, cell = new QTableWidgetItem);
    cell->setText(state);
    cell->setToolTip(state);
}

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
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->item(row, ColDrive)->checkState() != Qt::Checked) continue;
        const platform::Drive& drive = drives_[static_cast<std::size_t>(row)];
        chosen.push_back(drive);
        names += QStringLiteral("\n%1  %2  %3 %4")
                     .arg(PathText(drive.path), Text(HumanBytes(drive.size)), WhatItIs(drive), Text(drive.serial));
    }
    if (chosen.empty()) return;
    if (!Dialogs::Current().ConfirmErase(
            this, tr("Erase these drives? Everything on them is destroyed and cannot be brought back.\n%1").arg(names)))
        return;

    TShredder host;
    if (configure_) configure_(host);
    TEraseOptions options;
    options.Method = host.IntMethod;
    options.Passes = host.IntPasses;
    options.Device = true;
    options.Finish = static_cast<TDriveFinish>(finish_->currentData().toInt());
    options.Verify = verify_->isChecked() ? vmLastPass : vmNone;
    job_ = std::make_unique<TEraseJob>(options, std::vector<std::string>{});
    job_->Drives = std::move(chosen);
    job_->Configure = [configure = configure_, verify = options.Verify](TShredder& shredder) {
        if (configure) configure(shredder);
        shredder.IntVerify = verify;
        // The page shows progress from the drives' own counts; the host's views and pump belong
        // to the GUI thread.
        shredder.ProgressFactory = nullptr;
        shredder.ProcessMessages = nullptr;
    };
    job_->Cancelled = [this] { return runner_.CancelRequested(); };
    job_->OnDrivesProgress = [this](const std::vector<TDriveJob>& jobs) {
        const std::lock_guard lock(fromJob_);
        if (jobs_.empty()) jobs_ = jobs;
    };
    job_->OnItem = [this](const TShredReport& report) {
        record_->Add(report);
        const std::lock_guard lock(fromJob_);
        reports_.push_back(report);
    };
    job_->OnNotice = [this](const std::string& notice) { record_->Note(notice); };
    {
        const std::lock_guard lock(fromJob_);
        jobs_.clear();
        reports_.clear();
    }
    summary_->clear();
    record_->Begin(job_->Shredder());
    const bool started =
        runner_.Start([job = job_.get()] { job->Run(false); }, [this](std::exception_ptr) { EraseDone(); });
    if (!started) return;
    for (const platform::Drive& drive : job_->Drives) {
        const int row = RowOf(drive.path);
        if (row >= 0) SetState(row, tr("waiting"));
    }
    UpdateButtons();
    poll_->start();
}

void DrivesPage::ShowProgress() {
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
        bar->setValue(total == 0 ? 0 : static_cast<int>(progress.Done * 1000 / total));
        QString phase;
        if (progress.Finishing) phase = job.Finish == TDriveFinish::Zero ? tr("zeroing") : tr("discarding");
        else if (progress.Verifying) phase = tr("verifying");
        else if (progress.Pass > 0) phase = tr("pass %1 of %2").arg(progress.Pass.load()).arg(progress.Passes.load());
        bar->setFormat(phase.isEmpty() ? QString() : phase + QStringLiteral(" %p%"));
    }
}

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
        } else if (report.Outcome == soInterrupted) {
            state = tr("cancelled: not erased (%1 written)").arg(Text(HumanBytes(report.BytesOverwritten)));
        } else {
            state = tr("failed: not erased (%1 written): %2")
                        .arg(Text(HumanBytes(report.BytesOverwritten)), EngineText(report.Reason));
        }
        if (report.Storage != svInPlace && !report.StorageReason.empty())
            state += QStringLiteral("\n") + EngineText(report.StorageReason);
        SetState(row, state);
        table_->item(row, ColDrive)->setCheckState(Qt::Unchecked);
        bar->setFormat(report.Outcome == soDone ? tr("done") : tr("not erased"));
    }
    // The job's count: drives named and drives erased whole.
    const TEraseTotals& totals = job_->Totals();
    summary_->setText(tr("%1 of %2 drives erased.").arg(totals.Erased).arg(totals.Named));
    record_->End(saveReport_, job_->WasCancelled());
    UpdateButtons();
    emit EraseFinished();
}

}  // namespace vantor
