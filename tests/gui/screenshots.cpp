// Not a test: shows the main window and saves a picture of each of its pages, as they look after
// start-up, of the list of items a file manager handed over and of the one question before their
// erase on storage that warns, and of the whole-folder and free-space progress dialogs part-way,
// into the folder given (scripts/screenshots runs it under Xvfb for the README). The window speaks the desktop's
// language; pictures of a translated window are named with it ("eraser-page-de.png"). With --fit, the
// whole screen with the window on it after a long result instead.
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <utility>

#include <atomic>

#include "gui/application.h"
#include "gui/erase_plan.h"
#include "gui/folder_progress.h"
#include "gui/free_space_group.h"
#include "gui/main_window.h"
#include "gui/translations.h"

namespace {

// Lets the window system map and paint the window before it is grabbed.
void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Save(QWidget& widget, const QString& path) {
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// What a file manager's "Shred with Vantor" hands over for five selected items, made for real in
// a folder that goes away afterwards; nothing is erased.
QStringList MakeSelection(const QTemporaryDir& temp) {
    const QDir root(temp.path());
    root.mkpath(QStringLiteral("Documents/old-projects/drafts"));
    root.mkpath(QStringLiteral("Documents/tax-2019"));
    const char* const files[][2] = {{"Documents/bank-statements.pdf", "187000"},
                                    {"Documents/passport-scan.jpg", "2400000"},
                                    {"Documents/old-projects/drafts/report.odt", "52000"},
                                    {"Documents/tax-2019/return.pdf", "310000"},
                                    {"Documents/notes.txt", "4100"}};
    for (const auto& [name, size] : files) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly)) file.resize(QByteArray(size).toLongLong());
    }
    return {root.filePath(QStringLiteral("Documents/bank-statements.pdf")),
            root.filePath(QStringLiteral("Documents/passport-scan.jpg")), root.filePath(QStringLiteral("Documents/notes.txt")),
            root.filePath(QStringLiteral("Documents/old-projects")), root.filePath(QStringLiteral("Documents/tax-2019"))};
}

// The whole screen with the window as first shown on it, after a folder erase on ext4 by a user
// who may not checkpoint the journal: the long result line wraps inside the window.
int ShowFit(const QString& path) {
    QTemporaryDir temp;
    const QDir root(temp.path());
    root.mkpath(QStringLiteral("Documents/old-projects/drafts"));
    for (const char* name : {"Documents/old-projects/plan.odt", "Documents/old-projects/drafts/report.odt"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly)) file.write("draft");
    }
    vantor::TForm1 window;
    window.ShredderObj.IntCheckStorage = false;
    window.findChild<QCheckBox*>(QStringLiteral("ckConfirmErase"))->setChecked(false);
    // What the engine reports to such a user; as root here, the journal would be checkpointed.
    const vantor::TItemReportEvent real = window.ShredderObj.OnItemReport;
    window.ShredderObj.OnItemReport = [real](vantor::TShredder& sender, const vantor::TShredReport& report) {
        vantor::TShredReport told = report;
        if (told.Outcome == vantor::soDone && told.Kind == vantor::platform::EntryKind::Regular) {
            told.NamesMayRemain = true;
            told.NamesReason = "ext4 keeps deleted names in its journal and in the freed blocks of removed folders "
                               "until the journal is checkpointed, which needs root";
        }
        real(sender, told);
    };
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(root.filePath(QStringLiteral("Documents/old-projects")));
    window.findChild<QPushButton*>(QStringLiteral("Button5"))->click();
    QElapsedTimer waited;
    waited.start();
    while (window.Erasing() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
    const QPixmap screen = window.screen()->grabWindow(0);
    if (!screen.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s: window %dx%d, smallest %dx%d, on a screen of %dx%d (logical pixels)\n", qPrintable(path),
                window.width(), window.height(), window.minimumSizeHint().width(), window.minimumSizeHint().height(),
                window.screen()->size().width(), window.screen()->size().height());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vantor::Application app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--fit") return ShowFit(QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER | --fit PICTURE\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const vantor::Translations translations;
    const QString suffix = translations.Loaded() ? QLatin1Char('-') + QLocale().name().section(u'_', 0, 0) : QString();
    vantor::TForm1 window;
    window.show();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const std::pair<const char*, const char*> named[] = {{"TabSheet1", "eraser-page"},
                                                         {"TabSheetDrives", "drives-page"},
                                                         {"TabSheet2", "settings-page"},
                                                         {"TabSheet3", "about-page"}};
    for (const auto& [page, name] : named) {
        QWidget* shown = window.findChild<QWidget*>(QString::fromLatin1(page));
        if (shown == nullptr) continue;
        pages->setCurrentWidget(shown);
        Settle();
        if (!Save(window, folder.filePath(QString::fromLatin1(name) + suffix + QStringLiteral(".png")))) return 1;
    }

    // The list of five items, and the one question before their erase on a copy-on-write file
    // system: the question is grabbed and answered Cancel.
    QTemporaryDir temp;
    {
        vantor::TForm1 listed;
        listed.ShredderObj.IntCheckStorage = false;
        listed.PlanSeam = [](const std::string& item, vantor::EraseScope scope, bool judge,
                             const std::atomic<bool>& cancel, vantor::PlanCounters* counters) {
            vantor::ErasePlan plan = vantor::PlanWindowErase(item, scope, judge, cancel, counters);
            plan.storage.Add(vantor::svNotReachable, "btrfs is copy-on-write: an overwrite goes to new blocks and the "
                                                     "old ones keep the data until they are reused");
            return plan;
        };
        listed.show();
        listed.TakePaths(MakeSelection(temp));
        Settle();
        if (!Save(listed, folder.filePath(QStringLiteral("eraser-list") + suffix + QStringLiteral(".png")))) return 1;
        bool saved = false;
        QTimer grabQuestion;
        QObject::connect(&grabQuestion, &QTimer::timeout, [&] {
            QWidget* question = QApplication::activeModalWidget();
            if (question == nullptr) return;
            grabQuestion.stop();
            Settle();
            saved = Save(*question, folder.filePath(QStringLiteral("erase-confirmation") + suffix + QStringLiteral(".png")));
            question->close();
        });
        grabQuestion.start(50);
        listed.findChild<QPushButton*>(QStringLiteral("ItemErase"))->click();
        QElapsedTimer waited;
        waited.start();
        while ((listed.Erasing() || grabQuestion.isActive()) && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!saved) return 1;
    }

    // The progress dialogs are shown in English only (their pictures carry no language).
    if (!suffix.isEmpty()) return 0;

    // The whole-folder dialog part-way: 7 of 16 files, a third of the bytes.
    std::atomic<bool> cancel{false};
    vantor::FolderProgress progress(QStringLiteral("/home/user/Documents/old-projects"), 16, 48 << 20, cancel);
    const auto view = progress.MakeView();
    view->SetCaption("Eraser Progress (Pseudorandom pass 1/1) /home/user/Documents/old-projects/drafts/report-2019.odt");
    view->SetRangeHigh64(16 << 20);
    view->SetPosition64(16 << 20);
    vantor::TShredReport done;
    done.Kind = vantor::platform::EntryKind::Regular;
    for (int file = 0; file < 7; ++file) progress.ItemDone(done);
    progress.Show();

    // The free-space wipe part-way through its fill.
    vantor::FreeSpaceProgressView wipe(QStringLiteral("/home/user"), cancel);
    vantor::FreeSpaceStatus status;
    status.Pass = 1;
    status.Passes = 1;
    status.BytesWritten = 3ull << 30;
    status.BytesToWrite = 10ull << 30;
    status.FreeBytesLeft = 7ull << 30;
    status.BytesPerSecond = 180 << 20;
    status.SecondsLeft = 40;
    wipe.Sink().OnStatus(status);
    wipe.Show();
    Settle();
    const std::pair<QWidget*, const char*> dialogs[] = {{&progress.Dialog(), "folder-progress.png"},
                                                        {&wipe.Dialog(), "free-space-progress.png"}};
    for (const auto& [dialog, name] : dialogs) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (!dialog->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
