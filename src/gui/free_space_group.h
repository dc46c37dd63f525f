#pragma once
// The "Free Space" group of the Eraser page, and what the window shows while the free space of a
// file system is wiped: bytes written, free space left, rate, time left, and Cancel.

#include <QCoreApplication>
#include <QGroupBox>

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/free_space.h"
#include "gui/work_progress.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantor {

class FreeSpaceGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit FreeSpaceGroup(QWidget* parent = nullptr);

    QLineEdit* Folder() const { return folder_; }
    QPushButton* Picker() const { return picker_; }
    QPushButton* Erase() const { return erase_; }
    // Where the result of the last wipe is said; `trailing` goes beside it (the report button).
    void ShowResult(const QString& text, const QString& style);
    void HideResult();
    void AddBesideResult(QWidget* trailing);

    // The question before a wipe of the file system holding `folder`.
    static QString Question(const QString& folder, const TShredder& shredder);

private:
    QLineEdit* folder_;
    QPushButton* picker_;
    QPushButton* erase_;
    QLabel* result_;
};

// Keeps the newest status the wipe told on the worker, and shows it in a dialog polled on the
// GUI thread.
class FreeSpaceProgressView {
    Q_DECLARE_TR_FUNCTIONS(FreeSpaceProgressView)
public:
    // Cancel in the dialog sets `cancel`.
    FreeSpaceProgressView(const QString& folder, std::atomic<bool>& cancel);

    // For WipeFreeSpace, on the worker.
    FreeSpaceProgress Sink();
    void Show();
    WorkProgressDialog& Dialog() { return *dialog_; }
    WorkSnapshot Snapshot() const;

private:
    const QString folder_;
    mutable std::mutex mutex_;
    FreeSpaceStatus status_;
    bool told_ = false;
    std::unique_ptr<WorkProgressDialog> dialog_;
};

}  // namespace vantor
