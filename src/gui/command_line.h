#pragma once
// What `vantor` takes on its command line: paths to put into the window (a file manager's "Open
// With" passes the selection this way), and --no-settings. Nothing given here erases anything:
// the paths only fill the boxes, and the user still presses Erase.

#include <QString>
#include <QStringList>

#include <optional>


namespace vantor {

class TForm1;

struct StartOptions {
    QStringList paths;
    bool noSettings = false;  // start from the defaults and remember nothing
};

// Whether `arguments` (the program's name first) ask only for --help or --version, which are
// answered without a display.
bool AsksForHelpOrVersion(const QStringList& arguments);

// Prints the help or the version asked for in `arguments` to standard output; needs a
// QCoreApplication. Returns the exit status.
int AnswerHelpOrVersion(const QStringList& arguments);

// The options in `arguments`; nullopt after printing the reason to standard error when they are
// not understood.
std::optional<StartOptions> ParseStartOptions(const QStringList& arguments);

// Fills the window from the paths (TForm1::TakePaths): one folder or file goes into its box,
// several into the list of items, every one of them shown; then the Eraser page is shown.
// Relative paths are taken from the current folder.
void ApplyStartPaths(TForm1& window, const QStringList& paths);

}  // namespace vantor
