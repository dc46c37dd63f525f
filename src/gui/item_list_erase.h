#pragma once
// The erase of the list of items on the Eraser page: one erase job of all the items, after one
// question that names them all; an item that cannot be erased does not stop the others.
// It works on the window's controls and its one runner (TForm1 hands the click over).

#include <QString>
#include <QStringList>

#include <vector>

#include "gui/erase_plan.h"

namespace vantor {

class TForm1;

class ItemListErase {
public:
    explicit ItemListErase(TForm1& form) : form_(form) {}

    // Reads the list and the Settings page as they are now.
    void Start();

private:
    void Confirm(const QStringList& items, const std::vector<ErasePlan>& plans);
    void Run(const QStringList& items, const ErasePlan& all);

    TForm1& form_;
};

}  // namespace vantor
