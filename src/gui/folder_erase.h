#pragma once
// The folder erase of the Eraser page ("Erase" beside the folder box): the engine's erase job
// plans what the box names on the worker, the window asks once, the job erases it and the result
// line says what the job tells it came to.
// It works on the window's controls and its one runner (TForm1 hands the click over).

#include <QString>

#include "engine/erase_job.h"
#include "gui/erase_plan.h"

class QLabel;
class QPushButton;

namespace vantor {

class TForm1;

class FolderErase {
public:
    explicit FolderErase(TForm1& form) : form_(form) {}

    // Reads the folder box and the Settings page as they are now.
    void Start();
    // The result line of a folder or list erase that has ended, by what `job` came to (null: the
    // folder box named nothing, and nothing was to be done); a box only when something was not
    // erased. `folderText`: the folder box's text (empty for the list).
    void ShowResult(QLabel* line, QPushButton* reportButton, const QString& folderText, const TEraseJob* job);

private:
    void Confirm(const QString& folderText, const ErasePlan& plan);
    void Run(const QString& folderText, const ErasePlan& plan);

    TForm1& form_;
};

}  // namespace vantor
