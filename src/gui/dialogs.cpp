/*
 * Implements the standard Dialogs with Qt's message boxes and file dialogs, and keeps the pointer
 * that Dialogs::Current follows. That pointer starts at a built-in standard instance.
 * ScopedDialogs swaps another instance in for its lifetime and puts the previous one back, so
 * nested scopes must end in reverse order. Every message box is titled with the application's
 * display name.
 */
#include "gui/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "gui/folder_picker.h"
#include "gui/settings_store.h"

namespace vantor {

namespace {

// Both are function-local statics built on first use, so Current works from anywhere; returning a
// reference to the pointer lets ScopedDialogs overwrite it.
Dialogs*& Installed() {
    static Dialogs standard;
    static Dialogs* current = &standard;
    return current;
}

void ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

// A warning whose only way forward is the destructive button; Cancel is the default and Escape.
bool AskDestructive(QWidget* parent, const QString& text, const QString& destructive) {
    // The box starts without buttons, so only the two added below are offered.
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    QPushButton* go = box.addButton(destructive, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Closing the box any other way, Escape included, ends on Cancel: only a click on the
    // destructive button returns true.
    return box.clickedButton() == go;
}

}  // namespace

QString Dialogs::OpenFileName(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), FilePickerStart());
}

QString Dialogs::BrowseFolder(QWidget* parent, const QString& title) { return ShowFolderBrowser(parent, title); }

void Dialogs::Information(QWidget* parent, const QString& text) {
    ShowMessage(QMessageBox::Information, parent, text);
}

void Dialogs::Plain(QWidget* parent, const QString& text) { ShowMessage(QMessageBox::NoIcon, parent, text); }

void Dialogs::Warning(QWidget* parent, const QString& text) { ShowMessage(QMessageBox::Warning, parent, text); }

void Dialogs::Critical(QWidget* parent, const QString& text) {
    ShowMessage(QMessageBox::Critical, parent, text);
}

bool Dialogs::ConfirmErase(QWidget* parent, const QString& text) {
    return AskDestructive(parent, text, QCoreApplication::translate("vantor::Dialogs", "&Erase"));
}

bool Dialogs::Question(QWidget* parent, const QString& text) {
    // No is passed as the default button, so Enter alone answers No.
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void Dialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

bool Dialogs::EraseAnyway(QWidget* parent, const QString& text) {
    return AskDestructive(parent, text, QCoreApplication::translate("vantor::Dialogs", "Erase &anyway"));
}

QString Dialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters,
                              QString* chosenFilter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, filters, chosenFilter);
}

Dialogs& Dialogs::Current() { return *Installed(); }

// previous_ is read before the new pointer is written, so the destructor restores whatever was
// current, even another scoped set.
ScopedDialogs::ScopedDialogs(Dialogs& dialogs) : previous_(Installed()) { Installed() = &dialogs; }

ScopedDialogs::~ScopedDialogs() { Installed() = previous_; }

}  // namespace vantor
