#include "gui/main_window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <functional>

#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/progress_dialog.h"
#include "ui_main_window.h"

namespace vantor {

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
    ShredderObj.ProcessMessages = [] { QCoreApplication::processEvents(); };

    VelFileIterator1.SetDirectory(".");
    VelFileIterator1.SetFileMask("*.*");
    VelFileIterator1.SetSorted(false);
    VelFileIterator1.RecurseSubDirs = true;
    VelFileIterator1.OmitStartDirPrefix = false;
    VelFileIterator1.IncludeDirNames = false;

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
    const QString folder = Dialogs::Current().BrowseFolder(nullptr, QStringLiteral("Select a folder"));
    if (!folder.isEmpty()) ui->Edit2->setText(folder);
    ui->Label2->hide();
}

void TForm1::Button5Click() {}

void TForm1::Button1Click() {
    const QString file = Dialogs::Current().OpenFileName(this);
    if (!file.isEmpty()) ui->Edit1->setText(file);
    else Dialogs::Current().Plain(this, QStringLiteral("Open file was cancelled"));
}

void TForm1::Button3Click() {}

void TForm1::QuickEraseFile(const QString& Path, std::int32_t Passes, QProgressBar* Bar) {
    (void)Path;
    (void)Passes;
    (void)Bar;
}

// Closing the main window ends the program once control is back in the event loop; a command
// running underneath finishes first, since nothing is deleted on close.
void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() { ui->PageControl1->setCurrentWidget(ui->TabSheet3); }

// Whether a browser could be started is not looked at.
void TForm1::Label7Click() { Dialogs::Current().OpenUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); }

}  // namespace vantor
