// Vantor: one window. Paths on the command line are put into it (nothing is erased before the user
// presses Erase); --help and --version are answered without a display.
#include <QCoreApplication>
#include <QStringList>

#include <optional>

#include "gui/application.h"
#include "gui/command_line.h"
#include "gui/main_window.h"
#include "gui/settings_store.h"
#include "gui/translations.h"

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (vantor::AsksForHelpOrVersion(ArgumentsOf(argc, argv))) {
        QCoreApplication core(argc, argv);
        const vantor::Translations translations;
        return vantor::AnswerHelpOrVersion(QCoreApplication::arguments());
    }
    vantor::Application app(argc, argv);
    // Before the window: its texts are set as it is built.
    const vantor::Translations translations;
    // Qt has taken its own options (-platform, -style, ...) out of the list by now.
    const std::optional<vantor::StartOptions> options = vantor::ParseStartOptions(QCoreApplication::arguments());
    if (!options) return 2;
    // Lives until exec() returns: closing it during an erase waits for the erase to stop first.
    vantor::TForm1 Form1;
    vantor::SettingsStore settings(Form1, !options->noSettings);
    settings.Restore();
    vantor::ApplyStartPaths(Form1, options->paths);
    Form1.show();
    const int status = app.exec();
    settings.Save();
    return status;
}
