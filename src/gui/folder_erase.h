#pragma once
// The folder erase of the Eraser page ("Erase" beside the folder box): counts what the box names
// on the worker, asks once, erases it through the shredder and shows the result line.
// It works on the window's controls and its one runner (TForm1 hands the click over).

#include <QString>

#include <cstdint>

#include "engine/shredder.h"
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
    // The result line of a folder or list erase that has ended, and what the record adds; a box
    // only when something was not erased. `missing`: the folder box named nothing that exists.
    void ShowResult(QLabel* line, QPushButton* reportButton, const QString& folderText, bool missing,
                    std::int64_t counted, TShredOutcome outcome);

private:
    void Confirm(const QString& folderText, const ErasePlan& plan);
    void Run(const QString& folderText, const ErasePlan& plan);

    TForm1& form_;
};

}  // namespace vantor
