#include "gui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/drives_page.h"
#include "gui/engine_texts.h"
#include "gui/erase_common.h"
#include "gui/file_erase.h"
#include "gui/folder_erase.h"
#include "gui/folder_picker.h"
#include "gui/folder_progress.h"
#include "gui/free_space_erase.h"
#include "gui/free_space_group.h"
#include "gui/gui_calls.h"
#include "gui/item_list.h"
#include "gui/item_list_erase.h"
#include "gui/progress_dialog.h"
#include "gui/relayed_progress.h"
#include "gui/report_fields.h"
#include "gui/report_saver.h"
#include "gui/work_runner.h"
#include "platform/platform.h"
#include "privileged/helper_client.h"
#include "ui_main_window.h"
#include "vantor/version.h"

namespace vantor {

namespace {

// A whole decimal number that fits 32 bits, with an optional sign; anything else raises the error
// that the error box shows. The message is put together here, never through a format string.
std::int32_t IntegerFromText(const QString& text) {
    const QStringView digits = QStringView(text).mid(text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
    const bool decimal = !digits.isEmpty() &&
                         std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = false;
    const int value = decimal ? text.toInt(&fits, 10) : 0;
    if (!fits)
        throw std::runtime_error(
            (QLatin1Char('\'') + text + QCoreApplication::translate("vantor::TForm1", "' is not a valid integer value"))
                .toStdString());
    return value;
}

// A button's name for a screen reader: its text without the accelerator's mark.
void NameAfterText(QAbstractButton* button) {
    button->setAccessibleName(QString(button->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      runner_(new WorkRunner(this)),
      guiCalls_(runner_->Calls()),
      cancel_(runner_->CancelFlag()),
      folderErase_(std::make_unique<FolderErase>(*this)),
      fileErase_(std::make_unique<FileErase>(*this)),
      itemListErase_(std::make_unique<ItemListErase>(*this)),
      freeSpaceErase_(std::make_unique<FreeSpaceErase>(*this)) {
    LoadResources();
    ui->setupUi(this);
    AddEraseExtras();
    ui->Label7->setText(QString::fromLatin1(kMakerWebAddress));
    ui->Label3->setText(QStringLiteral("Vantor v ") + QString::fromLatin1(kVersion));
    // The result lines keep their row while empty or hidden. A long result wraps within the
    // width the rows above give it (a path without blanks is cut, whole in the tool tip): it
    // never widens the window.
    for (QLabel* result : {ui->Label2, ui->Label5}) {
        result->setMinimumHeight(result->fontMetrics().height());
        result->setWordWrap(true);
        QSizePolicy policy = result->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        result->setSizePolicy(policy);
    }
    // The single-file erase's bar is shown while that erase runs: an empty bar under the tabs
    // reads as an empty frame. Its row stays, so the window keeps its size.
    QSizePolicy barPolicy = ui->ProgressBar1->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    ui->ProgressBar1->setSizePolicy(barPolicy);
    ui->ProgressBar1->hide();

    AddPagesOfOthers();
    ApplyStoredSettings();
    ConnectHandlers();
    FormCreate();
    NameControls();
    FitToScreen();
}

void TForm1::AddPagesOfOthers() {
    // Whole drives, right after the Eraser page; they take the method and passes of the Settings
    // page, read when their erase starts.
    drives_ = new DrivesPage(ui->PageControl1);
    drives_->setObjectName(QStringLiteral("TabSheetDrives"));
    ui->PageControl1->insertTab(ui->PageControl1->indexOf(ui->TabSheet1) + 1, drives_, tr("Drives"));
    drives_->SetConfigure([this](TShredder& shredder) {
        CopyMethod();
        shredder.IntMethod = ShredderObj.IntMethod;
        shredder.IntPasses = ShredderObj.IntPasses;
        shredder.OnOverwriteDataReq = ShredderObj.OnOverwriteDataReq;
    });
    connect(drives_, &DrivesPage::EraseFinished, this, [this] {
        if (std::exchange(closeWhenDrivesDone_, false)) close();
    });
    // The erasure record's fields (organisation, operator, ...), a section of the Settings page.
    auto* fields = new ReportFieldsBox(ui->TabSheet2);
    fields->setObjectName(QStringLiteral("ReportFields"));
    auto* column = new QVBoxLayout;
    ui->SettingsLayout->removeWidget(ui->GroupBox4);
    column->addWidget(ui->GroupBox4);
    column->addWidget(fields);
    ui->SettingsLayout->addLayout(column, 221);
}

void TForm1::FitToScreen() {
    // The pages scroll rather than grow the window: each is as wide as its rows need (no
    // sideways scrolling), and the Eraser page's erases, their buttons and result lines, are
    // whole at the smallest height. Everything else the window's size needs follows from there.
    for (QScrollArea* area : {ui->EraserScroll, ui->SettingsScroll}) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMinimumWidth(area->widget()->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width());
    }
    ui->EraserScroll->setMinimumHeight(ui->EraserContents->minimumSizeHint().height());
    // The banner gives up its lower half first, on a screen too low for it whole.
    ui->Image1->setMinimumHeight(ui->Image1->maximumHeight() / 2);
    // First shown as large as the pages like, within the screen, in its middle.
    if (const QScreen* desktop = screen()) {
        const QSize size = WholeSize().boundedTo(Room()).expandedTo(minimumSizeHint());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, desktop->availableGeometry()));
    }
}

QSize TForm1::WholeSize() const {
    QSize least;
    QSize whole;
    for (int index = 0; index < ui->PageControl1->count(); ++index) {
        QWidget* page = ui->PageControl1->widget(index);
        least = least.expandedTo(page->minimumSizeHint());
        const auto* area = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        whole = whole.expandedTo(area ? area->widget()->sizeHint() + QSize(area->verticalScrollBar()->sizeHint().width(), 0)
                                      : page->sizeHint());
    }
    // The smallest size has the banner cut to half: whole here.
    const QSize banner(0, ui->Image1->maximumHeight() - ui->Image1->minimumHeight());
    return minimumSizeHint() + banner + (whole - least).expandedTo(QSize(0, 0));
}

QSize TForm1::Room() const {
    // The title bar that the window manager adds is not in the window's size: room is left for one.
    const QScreen* desktop = screen();
    return desktop ? desktop->availableGeometry().size() - QSize(0, 2 * fontMetrics().height()) : WholeSize();
}

void TForm1::NameControls() {
    // Screen readers, and tools that read the window from outside, find each control by these.
    const std::pair<QWidget*, QString> named[] = {
        {ui->Edit2, tr("Folder to erase")},
        {ui->Button4, tr("Choose the folder to erase")},
        {ui->Button5, tr("Erase the folder")},
        {ui->Label2, tr("Result of the last folder erase")},
        {ui->Edit1, tr("File to erase")},
        {ui->Button1, tr("Choose the file to erase")},
        {ui->Button3, tr("Erase the file")},
        {ui->Label5, tr("Result of the last file erase")},
        {ui->ProgressBar1, tr("Progress of the file erase")},
        {ui->sePasses, tr("Number of passes per file")},
        {freeSpace_->Folder(), tr("Folder on the disk whose free space is wiped")},
        {freeSpace_->Picker(), tr("Choose the folder on the disk whose free space is wiped")},
        {freeSpace_->Erase(), tr("Wipe the free space")},
        {ui->PageControl1, tr("Pages")},
        {ui->Label7, tr("Homepage")},
    };
    for (const auto& [widget, name] : named) widget->setAccessibleName(name);
    for (QPushButton* report : findChildren<QPushButton*>(QStringLiteral("SaveReport")))
        report->setAccessibleName(tr("Save the report of the last erase"));
    // The rest say what their text says.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->accessibleName().isEmpty() && !button->text().isEmpty()) NameAfterText(button);
    }
}

TForm1::~TForm1() {
    // A window destroyed during an erase stops it first: the worker uses the shredder and posts
    // to this window.
    runner_->Cancel();
    runner_->WaitForWork();
}

void TForm1::ApplyStoredSettings() {
    ShredderObj.IntSegmentLength = 1048576;
    // The engine runs on the worker and makes one progress view per item there; each forwards to
    // a progress dialog on this thread. Cancel sets one flag that the engine reads at every block.
    ShredderObj.ProgressFactory = [this]() -> std::unique_ptr<ProgressView> {
        if (folderProgress_) return folderProgress_->MakeView();
        return std::make_unique<RelayedProgressView>(guiCalls_, cancel_);
    };
    ShredderObj.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) { userCancelled = cancel_.load(); };
    ShredderObj.OnItemReport = [this](TShredder&, const TShredReport& report) { RecordReport(report); };
    ShredderObj.IntTrimAfterErase = true;
    // A trim done or refused concerns no single item: the status bar tells it.
    ShredderObj.OnNotice = [this](TShredder&, const std::string& notice) {
        reportSaver_->Note(notice);
        guiCalls_->Post([this, text = EngineText(notice)] {
            // A line of the status bar starts as a sentence does.
            ui->StatusBar1->showMessage(text.isEmpty() ? text : text.front().toUpper() + text.mid(1));
        });
    };
    ShredderObj.FilesInFlight = TShredder::kUsualFilesInFlight;

    VelFileIterator1.SetDirectory(".");
    VelFileIterator1.SetFileMask("*.*");
    VelFileIterator1.SetSorted(false);
    VelFileIterator1.RecurseSubDirs = true;
    VelFileIterator1.OmitStartDirPrefix = false;
    VelFileIterator1.IncludeDirNames = false;
    // The shredder overwrites the files inside dot-folders too: a count taken with the iterator
    // says so. The window's own count is the engine's plan of the erase.
    VelFileIterator1.IncludeHiddenDirs = true;

    using std::placeholders::_1, std::placeholders::_2, std::placeholders::_3;
    VelDropFiles3.SetActive(true);
    VelDropFiles3.SetDropControl(ui->Edit2);
    VelDropFiles3.OnFileDrop = std::bind(&TForm1::VelDropFiles3FileDrop, this, _1, _2, _3);
    VelDropFiles3.OnDirectoryDrop = std::bind(&TForm1::VelDropFiles3DirectoryDrop, this, _1, _2, _3);
    VelDropFiles1.OnFileDrop = std::bind(&TForm1::VelDropFiles1FileDrop, this, _1, _2, _3);
    // Several items dropped at once go to the list, wherever they land.
    for (TVelDropFiles* drops : {&VelDropFiles1, &VelDropFiles3, &VelDropFiles2})
        drops->OnItemsDrop = std::bind(&TForm1::ItemsDrop, this, _1, _2, _3);
}

template <typename Sender, typename Signal, typename Handler>
void TForm1::Bind(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { std::invoke(handler, this); }); });
}

void TForm1::ConnectHandlers() {
    Bind(ui->Button4, &QPushButton::clicked, &TForm1::Button4Click);
    Bind(ui->Button5, &QPushButton::clicked, &TForm1::Button5Click);
    Bind(ui->Button1, &QPushButton::clicked, &TForm1::Button1Click);
    Bind(ui->Button3, &QPushButton::clicked, &TForm1::Button3Click);
    Bind(ui->DeleteFolder1, &QAction::triggered, &TForm1::Button4Click);
    Bind(ui->DeleteFile1, &QAction::triggered, &TForm1::Button1Click);
    Bind(ui->Exit1, &QAction::triggered, &TForm1::Exit1Click);
    Bind(ui->About1, &QAction::triggered, &TForm1::About1Click);
    // Only a click by the user runs the rule; the boxes it unchecks do not run it again.
    for (QCheckBox* box : {ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8, ui->CheckBox9, ui->CheckBox10}) {
        Bind(box, &QCheckBox::clicked, [box](TForm1* form) { form->MethodBoxClick(box); });
    }
    // Ctrl+Q reaches the window from the progress dialogs too, which are windows of their own
    // while an erase runs; closeEvent asks first.
    ui->Exit1->setShortcutContext(Qt::ApplicationShortcut);
    // The path boxes take typing and pasting; their pickers open from "...".
    ui->Label7->installEventFilter(this);
    connect(ui->sePasses, &QSpinBox::valueChanged, this, [this] { UpdateMethodLabels(); });
}

void TForm1::UpdateMethodLabels() {
    const int passes = ui->sePasses->value();
    ui->CheckBox8->setText(tr("Ones - %n Passes", nullptr, passes));
    ui->CheckBox10->setText(tr("Pseudorandom - %n Passes", nullptr, passes));
    // A screen reader says the count the box shows.
    for (QAbstractButton* box : {ui->CheckBox8, ui->CheckBox10}) NameAfterText(box);
}

void TForm1::FormCreate() {
    VelDropFiles1.SetActive(true);
    VelDropFiles3.SetActive(true);
    VelDropFiles2.SetActive(true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return QMainWindow::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) return false;
    if (watched == ui->Label7) RunHandler([this] { Label7Click(); });
    return false;
}

void TForm1::MethodBoxClick(QCheckBox* Sender) {
    if (!Sender->isChecked()) return;
    for (QCheckBox* box : {ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8, ui->CheckBox9, ui->CheckBox10}) {
        if (box != Sender) box->setChecked(false);
    }
}

void TForm1::ItemsDrop(TVelDropFiles& Sender, const QStringList& DropItems, const QPoint&) {
    dropTakenByList_ = DropItems.size() > 1 || &Sender == &VelDropFiles2 || itemList_->isVisible();
    if (dropTakenByList_) TakePaths(DropItems);
}

void TForm1::VelDropFiles1FileDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    if (!dropTakenByList_) ui->Edit1->setText(DropItem);
}

void TForm1::VelDropFiles3FileDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    if (!dropTakenByList_) ui->Edit2->setText(DropItem);
}

void TForm1::VelDropFiles3DirectoryDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    if (!dropTakenByList_) ui->Edit2->setText(DropItem);
}

void TForm1::TakePaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    QStringList absolute;
    for (const QString& path : paths) absolute << QDir::current().absoluteFilePath(path);
    if (absolute.size() > 1 || itemList_->isVisible()) {
        itemList_->Add(absolute);
        return;
    }
    const QString& path = absolute.front();
    switch (platform::KindOf(FileSystemPath(path))) {
        case platform::EntryKind::Directory: ui->Edit2->setText(path); break;
        case platform::EntryKind::Missing: ui->StatusBar1->showMessage(tr("Not found: %1").arg(path)); break;
        default: ui->Edit1->setText(path); break;
    }
}

void TForm1::Button4Click() {
    const QString folder = BrowseFolder(tr("Select a folder"));
    if (!folder.isEmpty()) ui->Edit2->setText(folder);
    ui->Label2->hide();
}

void TForm1::Button5Click() {
    folderErase_->Start();
}

ErasePlan TForm1::Plan(const std::string& item, EraseScope scope, bool judge, PlanCounters* counters) {
    return PlanSeam ? PlanSeam(item, scope, judge, cancel_, counters)
                    : PlanWindowErase(item, scope, judge, cancel_, counters);
}

void TForm1::PlanThen(const QString& heading, const QStringList& items, EraseScope scope,
                      std::function<void(const std::vector<ErasePlan>&)> next) {
    const bool judge = ShredderObj.IntCheckStorage;
    const bool clearNames = ShredderObj.IntClearNames;
    planProgress_ = std::make_unique<PlanProgress>(heading, cancel_);
    ui->StatusBar1->showMessage(tr("Counting..."));
    counting_ = true;
    auto plans = std::make_shared<std::vector<ErasePlan>>(static_cast<std::size_t>(items.size()));
    std::vector<std::string> paths;
    for (const QString& item : items) paths.push_back(FileSystemPath(item));
    RunOnWorker(
        [this, paths = std::move(paths), scope, judge, clearNames, plans, &counters = planProgress_->Counters()] {
            for (std::size_t i = 0; i < paths.size() && !cancel_; ++i) {
                ErasePlan& plan = (*plans)[i];
                plan = Plan(paths[i], scope, judge, &counters);
                // The names and attribute values the erase would leave: said in the question, not
                // found out after the erase.
                if (judge && !plan.namedRefused && plan.kind != platform::EntryKind::Missing)
                    plan.storage.Add(JudgeLeftovers(paths[i], clearNames));
            }
        },
        [this, plans, next = std::move(next)] {
            ui->StatusBar1->clearMessage();
            // A cancel that came as the count ended still means: erase nothing.
            ErasePlan& first = plans->front();
            first.cancelled = first.cancelled || cancel_ || closeWhenDone_;
            for (const ErasePlan& plan : *plans) first.cancelled = first.cancelled || plan.cancelled;
            if (first.cancelled) ui->StatusBar1->showMessage(tr("Cancelled; nothing was erased."));
            next(*plans);
        });
}

bool TForm1::ConfirmErase(const QString& text, const StorageWarning& storage, const QString& item) {
    if (!storage.InPlace())
        return Dialogs::Current().EraseAnyway(
            this, text + QStringLiteral("\n\n") + (item.isEmpty() ? storage.Verdict() : storage.Question(item)));
    return !ui->ckConfirmErase->isChecked() || Dialogs::Current().ConfirmErase(this, text);
}

void TForm1::CopyMethod() {
    // The count is read first, so a count that is not a number changes nothing. It applies to
    // every method whose number of passes is not fixed, whichever was used before.
    const std::int32_t passes = PassCount();
    ShredderObj.IntPasses = passes;
    // Tested in this order; the first checked box wins. With none checked the method stays.
    const std::pair<QCheckBox*, TShredMethod> boxes[] = {
        {ui->CheckBox10, smPseudorandom}, {ui->CheckBox9, smUSDOD_E},   {ui->CheckBox8, smOnes},
        {ui->CheckBox7, smRCMP},          {ui->CheckBox6, smUSDOD_ECE}, {ui->CheckBox5, smGutmann}};
    for (const auto& [box, method] : boxes) {
        if (box->isChecked()) {
            ShredderObj.IntMethod = method;
            return;
        }
    }
}

std::int32_t TForm1::PassCount() const { return IntegerFromText(ui->sePasses->text()); }

void TForm1::Button1Click() {
    const QString file = Dialogs::Current().OpenFileName(this);
    if (!file.isEmpty()) ui->Edit1->setText(file);
    else Dialogs::Current().Plain(this, tr("Open file was cancelled"));
}

void TForm1::Button3Click() {
    fileErase_->Start();
}

void TForm1::QuickEraseFile(const QString& Path, std::int32_t Passes, QProgressBar* Bar) {
    fileErase_->Run(Path, Passes, Bar);
}

void TForm1::RecordReport(const TShredReport& report) {
    std::lock_guard lock(reportsMutex_);
    if (report.Kind == platform::EntryKind::Directory) reports_.lastFolder = report;
    if (report.Step != ssNotStarted && report.Outcome != soDone && !reports_.firstNotErased)
        reports_.firstNotErased = report;
    reports_.storage.Add(report);
    reportSaver_->Add(report);
    if (folderProgress_) folderProgress_->ItemDone(report);
}

TForm1::ReportSummary TForm1::Reports() {
    std::lock_guard lock(reportsMutex_);
    return reports_;
}

TEraseOptions TForm1::JobOptions(bool topFilesOnly, bool continueAfterFailure) const {
    TEraseOptions options;
    options.Method = ShredderObj.IntMethod;
    options.Passes = ShredderObj.IntPasses;
    options.Verify = ShredderObj.IntVerify;
    options.FilesInFlight = ShredderObj.FilesInFlight;
    options.Trim = ShredderObj.IntTrimAfterErase;
    options.ContinueAfterFailure = continueAfterFailure;
    options.Silent = ui->ckSilentDestroyFileDir->isChecked();
    options.TopFilesOnly = topFilesOnly;
    return options;
}

void TForm1::ConnectJob(TEraseJob& job) {
    // The settings the options do not carry. Read when the job's engine is made, on the GUI
    // thread before the erase starts.
    job.Configure = [this](TShredder& shredder) {
        shredder.FileDirUseInt = ShredderObj.FileDirUseInt;
        shredder.ExtFileExe = ShredderObj.ExtFileExe;
        shredder.ExtDirExe = ShredderObj.ExtDirExe;
        shredder.ExtShredFilesThenDir = ShredderObj.ExtShredFilesThenDir;
        shredder.OnOverwriteDataReq = ShredderObj.OnOverwriteDataReq;
        shredder.IntFileBufferSize = ShredderObj.IntFileBufferSize;
        shredder.IntCheckStorage = ShredderObj.IntCheckStorage;
        shredder.IntClearNames = ShredderObj.IntClearNames;
        shredder.LocalNow = ShredderObj.LocalNow;
        shredder.DecimalSeparator = ShredderObj.DecimalSeparator;
        // Only root may write a journal home: for anyone else the privileged helper does it, with
        // the consent polkit asks for, once a deletion needs it.
        if (geteuid() != 0) shredder.JournalHelper = std::make_shared<privileged::HelperJournal>();
    };
    job.Cancelled = [this] { return cancel_.load(); };
    job.OnItem = [this](const TShredReport& report) {
        if (ShredderObj.OnItemReport) ShredderObj.OnItemReport(ShredderObj, report);
    };
    job.OnNotice = [this](const std::string& notice) {
        if (ShredderObj.OnNotice) ShredderObj.OnNotice(ShredderObj, notice);
    };
    job.ProgressFactory = ShredderObj.ProgressFactory;
    job.OnStartingPass = ShredderObj.OnStartingFileOverwritePass;
    job.OnStartingVerify = ShredderObj.OnStartingVerify;
    job.ProcessMessages = ShredderObj.ProcessMessages;
}

void TForm1::RunErase(const TShredder& recorded, std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(reportsMutex_);
        reports_ = ReportSummary{};
    }
    reportSaver_->Begin(recorded);
    RunOnWorker(std::move(work), std::move(done));
}

void TForm1::RunOnWorker(std::function<void()> work, std::function<void()> done) {
    whenDone_ = std::move(done);
    // What escapes the work is shown in the error box once it is over; the results come after
    // all its progress calls.
    erasing_ = true;
    SetEraseControlsEnabled(false);
    runner_->Start(std::move(work),
                   [this](std::exception_ptr error) { RunHandler([this, error] { FinishErase(error); }); });
}

void TForm1::FinishErase(std::exception_ptr error) {
    folderProgress_.reset();
    wipeProgress_.reset();
    planProgress_.reset();
    counting_ = false;
    erasing_ = false;
    SetEraseControlsEnabled(true);
    const std::function<void()> done = std::move(whenDone_);
    whenDone_ = nullptr;
    // The results are shown whatever happens next; a close asked for meanwhile comes after them.
    // A count hands over to its erase: the two end as one.
    struct CloseAfter {
        TForm1* form;
        ~CloseAfter() {
            if (form->erasing_) return;
            emit form->EraseFinished();
            if (form->closeWhenDone_) {
                form->closeWhenDone_ = false;
                form->close();
            }
        }
    } closeAfter{this};
    // A close was asked for and answered: the window goes as soon as the work has stopped, and no
    // result or box of the stopped work holds it open.
    if (closeWhenDone_) return;
    if (error) {
        ShowHandlerError(error);
        return;
    }
    if (done) done();
}

void TForm1::SetEraseControlsEnabled(bool enabled) {
    for (QWidget* group : {ui->GroupBox1, ui->GroupBox2, ui->GroupBox3, ui->GroupBox4}) group->setEnabled(enabled);
    for (QAction* action : {ui->DeleteFolder1, ui->DeleteFile1}) action->setEnabled(enabled);
    freeSpace_->setEnabled(enabled);
    itemList_->setEnabled(enabled);
    // Drops fill the path boxes: none is taken while an erase runs. The order of activation is
    // the window's first one.
    VelDropFiles3.SetActive(enabled);
    VelDropFiles1.SetActive(enabled);
    VelDropFiles2.SetActive(enabled);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Drives are erased on the Drives page's own runner: a close waits for them as for an erase.
    if (drives_->Running() && !Erasing()) {
        event->ignore();
        if (closeWhenDrivesDone_) return;
        if (!Dialogs::Current().Question(this, tr("Drives are being erased. Cancel their erase and close Vantor once "
                                                  "it has stopped?\n\nA drive not erased by then may still be "
                                                  "readable.")))
            return;
        closeWhenDrivesDone_ = true;
        drives_->CancelButton()->click();
        return;
    }
    if (!Erasing()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Never in the middle of a pass: the window closes once the worker has stopped.
    event->ignore();
    if (closeWhenDone_) return;
    // A count has touched nothing: it is stopped without asking.
    if (counting_) {
        closeWhenDone_ = true;
        cancel_ = true;
        return;
    }
    if (!Dialogs::Current().Question(this, tr("An erase is running. Cancel it and close Vantor once it "
                                              "has stopped?\n\nItems not erased by then stay where they "
                                              "are and may still be readable.")))
        return;
    closeWhenDone_ = true;
    cancel_ = true;
}

// Closes like the window's close button: during an erase, closeEvent asks first.
void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() { ui->PageControl1->setCurrentWidget(ui->TabSheet3); }

// Whether a browser could be started is not looked at.
void TForm1::Label7Click() { Dialogs::Current().OpenUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); }

void TForm1::AddEraseExtras() {
    freeSpace_ = new FreeSpaceGroup(ui->TabSheet1);
    ui->EraserLayout->insertWidget(ui->EraserLayout->indexOf(ui->GroupBox2) + 1, freeSpace_);
    setTabOrder(ui->Button3, freeSpace_->Folder());
    setTabOrder(freeSpace_->Folder(), freeSpace_->Picker());
    setTabOrder(freeSpace_->Picker(), freeSpace_->Erase());
    Bind(freeSpace_->Picker(), &QPushButton::clicked, &TForm1::FreeSpacePickerClick);
    Bind(freeSpace_->Erase(), &QPushButton::clicked, &TForm1::FreeSpaceEraseClick);

    verifyBox_ = new QCheckBox(tr("Verify the last pass"), ui->GroupBox4);
    verifyBox_->setObjectName(QStringLiteral("ckVerifyLastPass"));
    ui->GeneralLayout->insertWidget(ui->GeneralLayout->indexOf(ui->ckConfirmErase) + 1, verifyBox_);

    reportSaver_ = std::make_unique<ReportSaver>();
    folderReport_ = reportSaver_->MakeButton(ui->GroupBox1);
    ui->FolderLayout->removeWidget(ui->Label2);
    ui->FolderLayout->addWidget(ui->Label2, 2, 0, 1, 2);
    ui->FolderLayout->addWidget(folderReport_, 2, 2);
    freeSpaceReport_ = reportSaver_->MakeButton(freeSpace_);
    freeSpace_->AddBesideResult(freeSpaceReport_);

    // Hidden until several items arrive at once; above the boxes, which it does not replace.
    itemList_ = new ItemList(ui->TabSheet1);
    ui->EraserLayout->insertWidget(0, itemList_);
    itemReport_ = reportSaver_->MakeButton(itemList_);
    itemList_->AddBesideResult(itemReport_);
    Bind(itemList_->Erase(), &QPushButton::clicked, &TForm1::ItemEraseClick);
    VelDropFiles2.SetDropControl(itemList_->Rows());
    // The rows of the page on one grid: the buttons of the last column (Erase, and "Save report..."
    // below it, shown or not) and the pickers are as wide in every group, so that no row is
    // pushed aside and the window does not widen when a report button appears.
    int lastColumn = 0;
    const std::initializer_list<QPushButton*> lastColumnButtons = {ui->Button5, ui->Button3, freeSpace_->Erase(),
                                                                  folderReport_, freeSpaceReport_, itemReport_,
                                                                  itemList_->Erase()};
    for (QPushButton* button : lastColumnButtons) lastColumn = std::max(lastColumn, button->sizeHint().width());
    for (QPushButton* button : lastColumnButtons) button->setFixedWidth(lastColumn);
    int picker = 0;
    for (QPushButton* button : {ui->Button4, ui->Button1, freeSpace_->Picker()})
        picker = std::max(picker, std::min(button->sizeHint().width(), button->maximumWidth()));
    for (QPushButton* button : {ui->Button4, ui->Button1, freeSpace_->Picker()}) button->setFixedWidth(picker);
    setTabOrder(ui->PageControl1, itemList_->Rows());
    setTabOrder(itemList_->Rows(), itemList_->Remove());
    setTabOrder(itemList_->Remove(), itemList_->Erase());
    // The window grows for the list where the screen has room (the page scrolls where it has
    // not), and keeps the size the user gave it once the list is gone.
    connect(itemList_, &ItemList::Changed, this, [this] {
        if (itemList_->Count() == 0) itemList_->hide();
        else resize(size().expandedTo(WholeSize().boundedTo(Room())));
    });
}

void TForm1::ItemEraseClick() {
    itemListErase_->Start();
}

void TForm1::FreeSpacePickerClick() {
    const QString folder = BrowseFolder(tr("Select a folder"));
    if (!folder.isEmpty()) freeSpace_->Folder()->setText(folder);
}

void TForm1::FreeSpaceEraseClick() {
    freeSpaceErase_->Start();
}

}  // namespace vantor
