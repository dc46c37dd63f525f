#pragma once
// The folder browser behind the folder box: folders only, under a title, placed on the screen
// where this program has always put it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace vantor {

// The top-left corner of a browser of `window` size, centred in a rectangle of the work area's
// size placed at the screen's origin; each half truncates. The work area's own left and top are
// not added, so the browser sits in the work area's centre only when the taskbar lies at the
// bottom or at the right; a taskbar at the left or top shifts it by half the taskbar.
QPoint BrowseFolderPosition(const QRect& workArea, const QSize& window);

// Asks the user for a folder under `Title` through Dialogs::Current(): the chosen folder's full
// path, or empty when the user cancels.
QString BrowseFolder(const QString& Title);

// The browser itself: Qt's own folder dialog rather than the desktop's, since only that one can be
// placed; modal, folders only, starting where the last folder was chosen (else in the home
// folder), moved to BrowseFolderPosition on the primary screen's work area as it opens. Returns the chosen folder, or empty on cancel.
QString ShowFolderBrowser(QWidget* parent, const QString& title);

}  // namespace vantor
