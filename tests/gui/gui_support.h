#pragma once
// Shared by the GUI tests: dialogs that answer from a script and record what was asked, and a
// drag from a file manager played onto a widget.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <ostream>
#include <string>
#include <vector>

#include "gui/dialogs.h"

// Failure messages show a QString as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantor::testing {

// Installed for its lifetime. Each question is recorded as "Kind" or "Kind:text"; pickers
// answer with the path set beforehand (empty = the user cancels).
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs() : scope_(*this) {}

    QString OpenFileName(QWidget*) override { return Record("OpenFileName", {}), fileAnswer; }
    QString BrowseFolder(QWidget*, const QString& title) override {
        return Record("BrowseFolder", title), folderAnswer;
    }
    void Information(QWidget*, const QString& text) override { Record("Information", text); }
    void Plain(QWidget*, const QString& text) override { Record("Plain", text); }
    void Warning(QWidget*, const QString& text) override { Record("Warning", text); }
    void Critical(QWidget*, const QString& text) override { Record("Critical", text); }
    void OpenUrl(const QUrl& url) override { Record("OpenUrl", url.toString()); }

    QString fileAnswer;
    QString folderAnswer;
    std::vector<std::string> calls;

private:
    void Record(const char* kind, const QString& text) {
        calls.push_back(text.isEmpty() ? std::string(kind) : std::string(kind) + ":" + text.toStdString());
    }

    ScopedDialogs scope_;
};

inline QList<QUrl> LocalUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    return urls;
}

// Drags `urls` over `widget` and drops them at `at` (widget coordinates), as Qt delivers a drag
// from a file manager, which offers the addresses as plain text too (so a line edit would take
// them as text of its own). Returns the action the drop was taken with, Qt::IgnoreAction when nobody
// took it.
inline Qt::DropAction DropOn(QWidget* widget, const QList<QUrl>& urls, QPoint at = QPoint(4, 4),
                   Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    QMimeData mime;
    mime.setUrls(urls);
    QStringList text;
    for (const QUrl& url : urls) text << url.toString();
    mime.setText(text.join(QLatin1Char('\n')));
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace vantor::testing
