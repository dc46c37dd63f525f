// Not a test: shows the main window and saves a picture of each of its pages, as they look after
// start-up, into the folder given (scripts/screenshots runs it under Xvfb for the README). The
// window speaks the desktop's language; pictures of a translated window are named with it
// ("eraser-page-de.png").
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>

#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/translations.h"

namespace {

// Lets the window system map and paint the window before it is grabbed.
void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    vantor::Application app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const vantor::Translations translations;
    const QString suffix = translations.Loaded() ? QLatin1Char('-') + QLocale().name().section(u'_', 0, 0) : QString();
    vantor::TForm1 window;
    window.show();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const char* const names[] = {"eraser-page", "settings-page", "about-page"};
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        Settle();
        const QString path = folder.filePath(QString::fromLatin1(names[page]) + suffix + QStringLiteral(".png"));
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
