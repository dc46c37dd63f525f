/*
 * Opens Qt's own folder dialog, starting at FolderPickerStart() or else the home folder, and moves
 * it once, when it is first shown, to the point BrowseFolderPosition gives for the primary
 * screen's work area. An event filter on the dialog does the move. BrowseFolder does not open this
 * browser itself; it goes through Dialogs::Current().
 */
#include "gui/folder_picker.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "gui/dialogs.h"
#include "gui/settings_store.h"

namespace vantor {

namespace {

// Moves the browser when it is first shown: only then is its size final.
class PlaceOnOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false for every event lets the dialog still handle Show itself; the filter
        // only moves it.
        if (event->type() != QEvent::Show) return false;
        auto* window = static_cast<QWidget*>(watched);
        // With no primary screen, the browser stays where Qt placed it.
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            window->move(BrowseFolderPosition(primary->availableGeometry(), window->frameGeometry().size()));
        return false;
    }
};

}  // namespace

QPoint BrowseFolderPosition(const QRect& workArea, const QSize& window) {
    // For a 1920x1040 work area and a 600x400 browser: 960-300=660 and 520-200=320, so the corner
    // is (660, 320).
    return {workArea.width() / 2 - window.width() / 2, workArea.height() / 2 - window.height() / 2};
}

QString BrowseFolder(const QString& Title) { return Dialogs::Current().BrowseFolder(nullptr, Title); }

QString ShowFolderBrowser(QWidget* parent, const QString& title) {
    const QString start = FolderPickerStart();
    QFileDialog browser(parent, title, start.isEmpty() ? QDir::homePath() : start);
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setFileMode(QFileDialog::Directory);
    // Declared after the browser, the filter is destroyed first, so its parent never deletes it a
    // second time.
    PlaceOnOpen placer(&browser);
    browser.installEventFilter(&placer);
    if (browser.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string if an accepted dialog returned no selection.
    return browser.selectedFiles().value(0);
}

}  // namespace vantor
