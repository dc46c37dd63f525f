#pragma once
// The free-space wipe of the Eraser page: fills the free space of the disk that holds the chosen
// folder with files that are overwritten and deleted, and shows what the storage lets it reach.
// It works on the window's controls and its one runner (TForm1 hands the click over).

#include <QString>

#include "gui/erase_plan.h"
#include "engine/shredder.h"

namespace vantor {

class TForm1;

class FreeSpaceErase {
public:
    explicit FreeSpaceErase(TForm1& form) : form_(form) {}

    // Reads the free-space box and the Settings page as they are now.
    void Start();

private:
    void Finish(TShredOutcome outcome);

    TForm1& form_;
};

}  // namespace vantor
