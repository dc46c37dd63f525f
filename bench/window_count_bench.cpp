// How the window answers while it counts a big tree before an erase: the Erase button of "Folder
// Delete" on a tree of many empty files, the question answered "Cancel" (nothing is erased). It
// prints how long the count took and the longest the GUI thread went without turning its event
// loop meanwhile (a timer asks every millisecond). The window runs offscreen.
//
//   vantor-bench-window-count [--files N] [--dir FOLDER]
//
// N defaults to 200000, in folders of 1000; FOLDER (default /var/tmp) gets a tree that is
// removed again afterwards.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_files.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"

namespace {

// Answers the question before the erase with "Cancel", and counts it.
class CancelEveryErase : public vantor::Dialogs {
public:
    bool ConfirmErase(QWidget*, const QString&) override { return ++asked, false; }
    bool EraseAnyway(QWidget*, const QString&) override { return ++asked, false; }
    int asked = 0;
};

bool MakeTree(const std::string& root, long files) {
    for (long made = 0, folder = 0; made < files; ++folder) {
        const std::string dir = root + "/d" + std::to_string(folder);
        if (!std::filesystem::create_directories(dir)) return false;
        for (int i = 0; i < 1000 && made < files; ++i, ++made) {
            const int fd = ::open((dir + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) return false;
            ::close(fd);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vantor::Application app(argc, argv);
    long files = 200000;
    std::string parent = "/var/tmp";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc && vantor::bench::ParseNumber(argv[i + 1], files)) ++i;
        else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) parent = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--files N] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }
    const std::string root = parent + "/vantor-bench-window-count-" + std::to_string(::getpid());
    if (!MakeTree(root, files)) {
        std::fprintf(stderr, "cannot make the tree under %s\n", parent.c_str());
        return 1;
    }
    CancelEveryErase dialogs;
    const vantor::ScopedDialogs scope(dialogs);
    vantor::TForm1 window;
    window.show();
    window.findChild<QCheckBox*>(QStringLiteral("ckConfirmErase"))->setChecked(true);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QFile::decodeName(root.c_str()));

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (window.Counting()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start(1);
    sinceTick.start();
    QElapsedTimer count;
    count.start();
    window.findChild<QPushButton*>(QStringLiteral("Button5"))->click();
    while (window.Erasing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 counted = count.elapsed();
    std::filesystem::remove_all(root);
    std::printf("files %ld  count and storage check %lld ms  longest the event loop stood still %lld ms  question asked %d\n",
                files, static_cast<long long>(counted), static_cast<long long>(longestGap), dialogs.asked);
    return dialogs.asked == 1 ? 0 : 1;
}
