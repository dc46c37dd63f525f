/*
 * Reads the command line through one parser setup shared by every entry point: a Parser holds the
 * options and help text, and each function builds its own Parser and parses the arguments again.
 * AsksForHelpOrVersion and AnswerHelpOrVersion deal with --help and --version before any window
 * exists. ParseStartOptions prints an option it cannot understand to standard error.
 * ApplyStartPaths hands the positional paths to the window.
 */
#include "gui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "gui/main_window.h"
#include "vantor/version.h"

namespace vantor {

namespace {

struct Parser {
    QCommandLineParser parser;
    // parser is declared first, so it is built before addHelpOption is called on it, because
    // members are initialized in declaration order.
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QCoreApplication::translate("vantor", "Displays version information.")};
    QCommandLineOption noSettings{QStringLiteral("no-settings"),
                                  QCoreApplication::translate("vantor", "Start from the default settings and "
                                                                        "remember nothing of this run.")};

    Parser() {
        parser.setApplicationDescription(QCoreApplication::translate(
            "vantor", "Vantor overwrites files and folders so that what they held cannot be read back, then "
                      "deletes them.\nThe paths given are put into the window; nothing is erased before you press "
                      "Erase."));
        parser.addOption(version);
        parser.addOption(noSettings);
        parser.addPositionalArgument(QCoreApplication::translate("vantor", "paths"),
                                     QCoreApplication::translate("vantor", "Files and folders to put into the "
                                                                           "window."),
                                     QCoreApplication::translate("vantor", "[PATH...]"));
    }
};

}  // namespace

bool AsksForHelpOrVersion(const QStringList& arguments) {
    Parser p;
    // Options that Qt takes for itself are unknown here; only the two asked about matter.
    p.parser.parse(arguments);
    // --help-all is looked up by its name because no option object is kept for it.
    return p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")) || p.parser.isSet(p.version);
}

int AnswerHelpOrVersion(const QStringList& arguments) {
    Parser p;
    p.parser.parse(arguments);
    if (p.parser.isSet(p.version)) {
        std::printf("vantor %s\n", kVersion);
    } else {
        // Any request other than --version is taken as a request for help, so the help text is
        // printed.
        std::fputs(qPrintable(p.parser.helpText()), stdout);
    }
    return 0;
}

std::optional<StartOptions> ParseStartOptions(const QStringList& arguments) {
    Parser p;
    // Unlike the help check above, a failed parse counts here: nothing starts, and the caller gets
    // nullopt.
    if (!p.parser.parse(arguments)) {
        std::fprintf(stderr, "vantor: %s\n", qPrintable(p.parser.errorText()));
        return std::nullopt;
    }
    // noSettings comes from the option's presence; every argument that is not an option becomes a
    // path.
    return StartOptions{p.parser.positionalArguments(), p.parser.isSet(p.noSettings)};
}

void ApplyStartPaths(TForm1& window, const QStringList& paths) { window.TakePaths(paths); }

}  // namespace vantor
