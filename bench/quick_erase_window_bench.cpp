// The window's single-file erase (the Erase button of "Single File Delete", run on its worker,
// with its bar) next to the engine routine it calls, on the same file, in the same run, best of
// a few rounds each. The window runs offscreen; the ratio of the two times is the window's cost.
//
//   vantor-bench-quick-erase-window [--size-mib N] [--passes N] [--rounds N] [--dir FOLDER]
//
// FOLDER defaults to /var/tmp. Run it as root on an otherwise idle disk for steady figures.

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "engine/quick_erase.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"

namespace {

using vantor::bench::kMiB;
using vantor::bench::ParseNumber;
using vantor::bench::WriteFile;

struct Options {
    std::uint64_t sizeMiB = 100;
    int passes = 1;
    int rounds = 5;
    std::string dir = "/var/tmp";
};

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        const std::string_view arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--size-mib" ? !ParseNumber(value, options.sizeMiB)
            : arg == "--passes" ? !ParseNumber(value, options.passes)
            : arg == "--rounds" ? !ParseNumber(value, options.rounds)
            : arg == "--dir"    ? (options.dir = value).empty()
                                : true)
            return false;
    }
    return true;
}

// Answers every box without showing it; an error box marks the run as failed.
class SilentDialogs : public vantor::Dialogs {
public:
    void Information(QWidget*, const QString&) override {}
    void Warning(QWidget*, const QString&) override { failed = true; }
    void Critical(QWidget*, const QString&) override { failed = true; }
    bool ConfirmErase(QWidget*, const QString&) override { return true; }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--size-mib N] [--passes N] [--rounds N] [--dir FOLDER]\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vantor::Application app(argc, argv);
    SilentDialogs dialogs;
    vantor::ScopedDialogs scope(dialogs);
    vantor::TForm1 window;
    window.show();
    window.findChild<QCheckBox*>(QStringLiteral("ckConfirmErase"))->setChecked(false);
    window.findChild<QSpinBox*>(QStringLiteral("sePasses"))->setValue(options.passes);
    const std::string path = options.dir + "/vantor-quick-erase-window-bench.bin";
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QFile::decodeName(path.c_str()));
    QPushButton* erase = window.findChild<QPushButton*>(QStringLiteral("Button3"));
    const std::uint64_t size = options.sizeMiB * kMiB;

    std::printf("quick-erase window bench: %llu MiB file, %d pass(es), best of %d rounds, in %s\n",
                static_cast<unsigned long long>(options.sizeMiB), options.passes, options.rounds, options.dir.c_str());
    double routine = 0;
    double windowed = 0;
    bool ok = true;
    for (int round = 0; ok && round < options.rounds; ++round) {
        ok = WriteFile(path, size);
        auto start = std::chrono::steady_clock::now();
        ok = ok && vantor::QuickEraseFileData(path, options.passes, {}) == 0;
        const double a = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        ok = ok && WriteFile(path, size);
        QEventLoop loop;
        QObject::connect(&window, &vantor::TForm1::EraseFinished, &loop, &QEventLoop::quit);
        start = std::chrono::steady_clock::now();
        erase->click();
        if (window.Erasing()) loop.exec();
        const double b = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ok = ok && !dialogs.failed && access(path.c_str(), F_OK) != 0;
        if (round == 0 || a < routine) routine = a;
        if (round == 0 || b < windowed) windowed = b;
    }
    if (!ok) {
        std::fprintf(stderr, "an erase failed\n");
        unlink(path.c_str());
        return 1;
    }
    std::printf("\n%-36s %9s\n", "run", "seconds");
    std::printf("%-36s %9.3f\n", "QuickEraseFileData", routine);
    std::printf("%-36s %9.3f\n", "the window (worker, bar, results)", windowed);
    std::printf("\nwindow / routine time: %.3f\n", windowed / routine);
    return 0;
}
