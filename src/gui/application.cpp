/*
 * Sets up the program's application object: its names, version and window icon are set once the
 * compiled-in resources are loaded. Every event Qt delivers goes through RunHandler, so an
 * exception from a handler reaches ShowHandlerError's error box and not Qt.
 */
#include "gui/application.h"

#include <QIcon>

#include "gui/dialogs.h"
#include "vantor/version.h"

// Q_INIT_RESOURCE must not be used inside a namespace.
static void InitVantorResources() { Q_INIT_RESOURCE(vantor); }

namespace vantor {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("vantor"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    setApplicationDisplayName(QStringLiteral("Vantor"));
    setDesktopFileName(QStringLiteral("vantor"));
    // The icon files below are resource paths, which exist only after LoadResources has run.
    LoadResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/vantor/vantor-32.png"));
    icon.addFile(QStringLiteral(":/vantor/vantor-64.png"));
    setWindowIcon(icon);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    // When the delivery throws, result stays false and the event counts as not handled.
    RunHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

void ShowHandlerError(const std::exception_ptr& error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        message = QString::fromUtf8(caught.what());
    } catch (...) {
        message = QCoreApplication::translate("vantor", "Unknown error");
    }
    Dialogs::Current().Critical(QApplication::activeWindow(), message);
}

void LoadResources() {
    // The static's initializer runs the registration at most once.
    static const bool loaded = (InitVantorResources(), true);
    (void)loaded;
}

}  // namespace vantor
