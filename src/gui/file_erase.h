#pragma once
// The single-file erase of the Eraser page: random bytes over the file in place, as many passes as
// the pass count says, then deletion; the file's own bar shows how far it is.
// It works on the window's controls and its one runner (TForm1 hands the click over).

#include <QString>

#include <cstdint>

#include "gui/erase_plan.h"
#include "gui/storage_warning.h"

class QProgressBar;

namespace vantor {

class TForm1;

class FileErase {
public:
    explicit FileErase(TForm1& form) : form_(form) {}

    // Reads the file box and the pass count as they are now; counts, asks once, erases.
    void Start();
    // Erases without asking (TForm1::QuickEraseFile).
    void Run(const QString& Path, std::int32_t Passes, QProgressBar* Bar);

private:
    void Confirm(const QString& path, std::int32_t passes, const ErasePlan& plan);

    TForm1& form_;
    StorageWarning quickEraseStorage_;  // of the file of the running erase
};

}  // namespace vantor
