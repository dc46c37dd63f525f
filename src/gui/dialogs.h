#pragma once
// The modal questions the program asks and the one outside program it starts (the web browser).
// Each goes through the current Dialogs object, so that a test can install its own and answer.

#include <QString>

class QUrl;
class QWidget;

namespace vantor {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The standard open-file dialog with its default settings: the chosen file's full path, or
    // empty when the user cancels.
    virtual QString OpenFileName(QWidget* parent);
    // The folder browser: the chosen folder's path, or empty when the user cancels.
    virtual QString BrowseFolder(QWidget* parent, const QString& title);
    // Message boxes with one OK button, titled with the program's name; they return once closed.
    virtual void Information(QWidget* parent, const QString& text);
    virtual void Plain(QWidget* parent, const QString& text);
    virtual void Warning(QWidget* parent, const QString& text);
    virtual void Critical(QWidget* parent, const QString& text);
    // Asks before something is destroyed: true only when the user presses "Erase". The default
    // button is "Cancel", so Enter or Space alone destroys nothing.
    virtual bool ConfirmErase(QWidget* parent, const QString& text);
    // A question with Yes and No (default No): true for Yes.
    virtual bool Question(QWidget* parent, const QString& text);
    // Opens an address in the user's default browser; whether that worked is not reported.
    virtual void OpenUrl(const QUrl& url);

    // Tells that the storage may keep the data of what is about to be erased: true only when the
    // user presses "Erase anyway". The default button is "Cancel".
    virtual bool EraseAnyway(QWidget* parent, const QString& text);
    // The standard save-file dialog offering `filters` (";;" between them) and proposing the path
    // `proposed` (its folder and name): the chosen path, or empty when the user cancels;
    // `chosenFilter` receives the filter the user chose.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                 const QString& filters, QString* chosenFilter);

    static Dialogs& Current();
};

// Puts `dialogs` in place of the current ones for its lifetime (tests).
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs& dialogs);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    Dialogs* previous_;
};

}  // namespace vantor
