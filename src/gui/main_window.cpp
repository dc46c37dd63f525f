#include "gui/main_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "engine/quick_erase.h"
#include "gui/application.h"
#include "gui/bar_scale.h"
#include "gui/dialogs.h"
#include "gui/folder_picker.h"
#include "gui/progress_dialog.h"
#include "ui_main_window.h"

namespace vantor {

namespace {

const QString kErasedStyle = QStringLiteral("color: #008000;");
const QString kNotErasedStyle = QStringLiteral("color: #c00000;");

// A whole decimal number that fits 32 bits, with an optional sign; anything else raises the error
// that the error box shows. The message is put together here, never through a format string.
std::int32_t IntegerFromText(const QString& text) {
    const QStringView digits = QStringView(text).mid(text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
    const bool decimal = !digits.isEmpty() &&
                         std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = false;
    const int value = decimal ? text.toInt(&fits, 10) : 0;
    if (!fits)
        throw std::runtime_error((QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value")).toStdString());
    return value;
}

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
    LoadResources();
    ui->setupUi(this);
    // A single fixed border with the system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->Label7->setText(QString::fromLatin1(kMakerWebAddress));
    // The result lines keep their row while empty or hidden, so a result never resizes the window.
    for (QLabel* result : {ui->Label2, ui->Label5}) {
        result->setMinimumHeight(result->fontMetrics().height());
        QSizePolicy policy = result->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        result->setSizePolicy(policy);
    }
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* desktop = screen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), desktop->availableGeometry()));
    }

    ApplyStoredSettings();
    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::ApplyStoredSettings() {
    ShredderObj.IntSegmentLength = 1048576;
    // The engine shows one progress dialog per item, owned by the overwrite that made it, and
    // lets the window handle its events while it overwrites.
    ShredderObj.ProgressFactory = [] { return std::make_unique<TVelProgressDialog>(); };
    ProcessMessages = [] { QCoreApplication::processEvents(); };
    ShredderObj.ProcessMessages = [this] {
        if (ProcessMessages) ProcessMessages();
    };

    VelFileIterator1.SetDirectory(".");
    VelFileIterator1.SetFileMask("*.*");
    VelFileIterator1.SetSorted(false);
    VelFileIterator1.RecurseSubDirs = true;
    VelFileIterator1.OmitStartDirPrefix = false;
    VelFileIterator1.IncludeDirNames = false;
    // The shredder overwrites the files inside dot-folders too; the count must say so.
    VelFileIterator1.IncludeHiddenDirs = true;

    using std::placeholders::_1, std::placeholders::_2, std::placeholders::_3;
    VelDropFiles3.SetActive(true);
    VelDropFiles3.SetDropControl(ui->Edit2);
    VelDropFiles3.OnFileDrop = std::bind(&TForm1::VelDropFiles3FileDrop, this, _1, _2, _3);
    VelDropFiles3.OnDirectoryDrop = std::bind(&TForm1::VelDropFiles3DirectoryDrop, this, _1, _2, _3);
    VelDropFiles1.OnFileDrop = std::bind(&TForm1::VelDropFiles1FileDrop, this, _1, _2, _3);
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
    for (QWidget* clickable : {static_cast<QWidget*>(ui->Edit1), static_cast<QWidget*>(ui->Edit2),
                               static_cast<QWidget*>(ui->Label7)}) {
        clickable->installEventFilter(this);
    }
}

void TForm1::FormCreate() {
    VelDropFiles1.SetActive(true);
    VelDropFiles3.SetActive(true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return QMainWindow::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) return false;
    if (watched == ui->Edit2) RunHandler([this] { Button4Click(); });
    else if (watched == ui->Edit1) RunHandler([this] { Button1Click(); });
    else if (watched == ui->Label7) RunHandler([this] { Label7Click(); });
    return false;
}

void TForm1::MethodBoxClick(QCheckBox* Sender) {
    if (!Sender->isChecked()) return;
    for (QCheckBox* box : {ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8, ui->CheckBox9, ui->CheckBox10}) {
        if (box != Sender) box->setChecked(false);
    }
}

void TForm1::VelDropFiles1FileDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    ui->Edit1->setText(DropItem);
}

void TForm1::VelDropFiles3FileDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    ui->Edit2->setText(DropItem);
}

void TForm1::VelDropFiles3DirectoryDrop(TVelDropFiles&, const QString& DropItem, const QPoint&) {
    ui->Edit2->setText(DropItem);
}

void TForm1::Button4Click() {
    const QString folder = BrowseFolder(QStringLiteral("Select a folder"));
    if (!folder.isEmpty()) ui->Edit2->setText(folder);
    ui->Label2->hide();
}

void TForm1::Button5Click() {
    ui->Label2->hide();
    const QString folderText = ui->Edit2->text();
    const std::string folder = FileSystemPath(folderText);
    VelFileIterator1.SetDirectory(folder);
    const std::int32_t count = VelFileIterator1.CountFiles();
    CopyMethod();

    // An empty box names nothing, and nothing is left to read: that is a success. A box naming
    // nothing that exists is not: the folder the user meant is still on the disk.
    const QFileInfo named(folderText);
    const bool missing = !folderText.isEmpty() && !named.exists() && !named.isSymLink();
    // "Delete Subfolder" is not passed on: for a file named in the box it would limit every pass
    // to the first segment and leave the rest readable.
    const TShredOutcome outcome = ShredderObj.ShredItem(folder, false, ui->ckSilentDestroyFileDir->isChecked(), false);

    if (outcome == soDone) {
        ShowFolderResult(QStringLiteral("Successfuly Erased....    (") + QString::number(count) +
                             QStringLiteral(") Files Deleted"),
                         true);
        Dialogs::Current().Information(this, QStringLiteral("The operation completed."));
        ui->Label2->show();
        if (ui->CheckBox4->isChecked()) close();
        return;
    }
    QString warning;
    if (missing) {
        ShowFolderResult(QStringLiteral("Not Erased....    Folder not found"), false);
        warning = QStringLiteral("The folder was not found. Nothing was erased.");
    } else if (outcome == soInterrupted) {
        ShowFolderResult(QStringLiteral("Cancelled....    Some items were not erased"), false);
        warning = QStringLiteral("The operation was cancelled. Some items were not erased and may still be readable.");
    } else {
        ShowFolderResult(QStringLiteral("Not Erased....    Some items could not be erased"), false);
        warning = QStringLiteral("Some items could not be erased and may still be readable.");
    }
    Dialogs::Current().Warning(this, warning);
    ui->Label2->show();
}

// The line is set once the erase is over: a folder erase started meanwhile writes its own.
void TForm1::ShowFolderResult(const QString& text, bool erased) {
    ui->Label2->setText(text);
    ui->Label2->setStyleSheet(erased ? kErasedStyle : kNotErasedStyle);
}

void TForm1::CopyMethod() {
    // Tested in this order; the first checked box wins. Only the pseudorandom method takes the
    // pass count: the others keep the count of the last pseudorandom erase.
    if (ui->CheckBox10->isChecked()) {
        ShredderObj.IntMethod = smPseudorandom;
        ShredderObj.IntPasses = PassCount();
        return;
    }
    const std::pair<QCheckBox*, TShredMethod> boxes[] = {{ui->CheckBox9, smUSDOD_E},  {ui->CheckBox8, smOnes},
                                                         {ui->CheckBox7, smRCMP},      {ui->CheckBox6, smUSDOD_ECE},
                                                         {ui->CheckBox5, smGutmann}};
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
    else Dialogs::Current().Plain(this, QStringLiteral("Open file was cancelled"));
}

void TForm1::Button3Click() {
    ui->Label5->clear();
    QuickEraseFile(ui->Edit1->text(), PassCount(), ui->ProgressBar1);
    if (ui->CheckBox4->isChecked()) close();
}

void TForm1::QuickEraseFile(const QString& Path, std::int32_t Passes, QProgressBar* Bar) {
    BarScale scale;
    QuickEraseProgress progress;
    progress.SetRange = [&](std::int64_t low, std::int64_t high) {
        scale = BarScale(high);
        // An empty range would turn the bar into a busy indicator that runs on after the erase.
        Bar->setRange(scale(low), std::max(scale(high), 1));
    };
    progress.SetPosition = [&](std::int64_t position) { Bar->setValue(scale(position)); };
    progress.ProcessMessages = [this] {
        if (ProcessMessages) ProcessMessages();
    };
    if (const int code = QuickEraseFileData(FileSystemPath(Path), Passes, progress))
        throw std::runtime_error(QuickEraseErrorText(code));
    ui->Label5->setText(QStringLiteral("Successfuly Erased"));
    ui->ProgressBar1->setValue(0);
}

// Closing the main window ends the program once control is back in the event loop; a command
// running underneath finishes first, since nothing is deleted on close.
void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() { ui->PageControl1->setCurrentWidget(ui->TabSheet3); }

// Whether a browser could be started is not looked at.
void TForm1::Label7Click() { Dialogs::Current().OpenUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); }

}  // namespace vantor
