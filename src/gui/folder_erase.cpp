#include "gui/folder_erase.h"

#include <memory>

#include "gui/dialogs.h"
#include "gui/erase_common.h"
#include "gui/folder_progress.h"
#include "gui/main_window.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

void FolderErase::Start() {
    form_.ui->Label2->hide();
    const QString folderText = form_.ui->Edit2->text();
    form_.CopyMethod();
    form_.ShredderObj.IntFileBufferSize = form_.ui->CheckBox2->isChecked() ? 65536 : 1048576;
    form_.ShredderObj.IntVerify = form_.verifyBox_->isChecked() ? vmLastPass : vmNone;
    // An empty box names nothing, and nothing is left to read: there is nothing to count or ask.
    if (folderText.isEmpty()) {
        Run(folderText, ErasePlan{});
        return;
    }
    // "Delete Subfolder" unchecked: only the files directly in the folder go; the subfolders, what
    // they hold and the folder itself stay.
    form_.PlanThen(folderText, {folderText}, form_.ui->CheckBox3->isChecked() ? EraseScope::Tree : EraseScope::TopFiles,
                   [this, folderText](const std::vector<ErasePlan>& plans) { Confirm(folderText, plans.front()); });
}

void FolderErase::Confirm(const QString& folderText, const ErasePlan& plan) {
    if (plan.cancelled) return;
    // Nothing is asked about an item the erase refuses whole or cannot find: it says why itself.
    if (plan.kind != platform::EntryKind::Missing && !plan.namedRefused) {
        const bool isFolder = plan.kind == platform::EntryKind::Directory;
        const QString what = !isFolder          ? TForm1::tr("the file")
                             : plan.topFilesOnly ? TForm1::tr("the files directly in the folder (its subfolders stay)")
                                                 : TForm1::tr("the folder and everything in it");
        const QString question =
            TForm1::tr("Erase %1?").arg(what) + QStringLiteral("\n\n") + folderText + QStringLiteral("\n\n") +
            FilesAndSize(plan.items, plan.bytes) + TForm1::tr("\nMethod: ") + MethodText(form_.ShredderObj) +
            RefusalsText(plan) +
            TForm1::tr("\n\nWhat is erased cannot be brought back.");
        if (!form_.ConfirmErase(question, plan.storage, folderText)) return;
    }
    Run(folderText, plan);
}

void FolderErase::Run(const QString& folderText, const ErasePlan& plan) {
    const std::string folder = FileSystemPath(folderText);
    // A box naming nothing that exists is not a success: the folder the user meant is still on the disk.
    const bool missing = !folderText.isEmpty() && plan.kind == platform::EntryKind::Missing;
    const bool isFolder = plan.kind == platform::EntryKind::Directory;
    const bool topFilesOnly = plan.topFilesOnly;
    const bool silent = form_.ui->ckSilentDestroyFileDir->isChecked();
    // One dialog for the whole folder, however many files are in flight.
    if (isFolder && !silent) {
        form_.folderProgress_ = std::make_unique<FolderProgress>(folderText, plan.items, plan.bytes,
                                                                 Rounds(form_.ShredderObj), form_.cancel_);
    }
    auto outcome = std::make_shared<TShredOutcome>(soDone);
    form_.RunErase(
        [this, folder, topFilesOnly, silent, outcome] {
            // On the folder's own handle: a folder swapped for a link after the count cannot lead
            // the erase out of the tree.
            if (topFilesOnly) {
                *outcome = form_.ShredderObj.ShredFolderFiles(folder, silent);
                return;
            }
            // "Delete Subfolder" is not passed on: for a file named in the box it would limit every
            // pass to the first segment and leave the rest readable.
            *outcome = form_.ShredderObj.ShredItem(folder, false, silent, false);
        },
        [this, folderText, missing, counted = plan.items, outcome] {
            form_.FinishFolderErase(form_.ui->Label2, form_.folderReport_, folderText, missing, counted, *outcome);
        });
    if (form_.folderProgress_) form_.folderProgress_->Show();
}

}  // namespace vantor
