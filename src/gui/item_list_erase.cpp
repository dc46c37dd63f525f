#include "gui/item_list_erase.h"

#include <algorithm>
#include <memory>
#include <string>

#include "gui/dialogs.h"
#include "gui/erase_common.h"
#include "gui/folder_erase.h"
#include "gui/folder_progress.h"
#include "gui/item_list.h"
#include "gui/main_window.h"
#include "platform/platform.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

void ItemListErase::Start() {
    form_.itemList_->Result()->clear();
    const QStringList items = form_.itemList_->Paths();
    if (items.isEmpty()) return;
    form_.CopyMethod();
    form_.ShredderObj.IntFileBufferSize = form_.ui->CheckBox2->isChecked() ? 65536 : 1048576;
    form_.ShredderObj.IntVerify = form_.verifyBox_->isChecked() ? vmLastPass : vmNone;
    form_.PlanThen(ItemsText(items.size()), items,
                   form_.ui->CheckBox3->isChecked() ? EraseScope::Tree : EraseScope::TopFiles,
                   [this, items](const std::vector<ErasePlan>& plans) { Confirm(items, plans); });
}

void ItemListErase::Confirm(const QStringList& items, const std::vector<ErasePlan>& plans) {
    if (plans.front().cancelled) return;
    ErasePlan all;
    for (const ErasePlan& plan : plans) all.Add(plan);
    // The verdict is part of the list's own question, which names every item.
    const QString question = ItemList::Question(items, plans, MethodText(form_.ShredderObj));
    const bool wanted =
        all.storage.InPlace() ? form_.ConfirmErase(question) : Dialogs::Current().EraseAnyway(&form_, question);
    if (wanted) Run(items, all);
}

void ItemListErase::Run(const QStringList& items, const ErasePlan& all) {
    const bool silent = form_.ui->ckSilentDestroyFileDir->isChecked();
    const bool topFilesOnly = !form_.ui->CheckBox3->isChecked();
    if (!silent) {
        form_.folderProgress_ = std::make_unique<FolderProgress>(ItemsText(items.size()), all.items, all.bytes,
                                                                 Rounds(form_.ShredderObj), form_.cancel_);
    }
    std::vector<std::string> paths;
    for (const QString& item : items) paths.push_back(FileSystemPath(item));
    auto outcome = std::make_shared<TShredOutcome>(soDone);
    form_.RunErase(
        [this, paths = std::move(paths), topFilesOnly, silent, outcome] {
            // Each item through the call its box would make; one that fails does not stop the
            // rest, a cancel does.
            std::vector<std::string> folders;  // listed before, and handed to the engine
            for (const std::string& path : paths) {
                const platform::EntryKind kind = platform::KindOf(path);
                // An item inside a folder listed before it went with that folder.
                const bool inErasedFolder =
                    kind == platform::EntryKind::Missing &&
                    std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                               path[folder.size()] == '/';
                    });
                if (inErasedFolder) continue;
                if (kind == platform::EntryKind::Directory) folders.push_back(path);
                if (form_.cancel_) {
                    // Every item handed over is accounted for, the ones a cancel kept from being
                    // reached too.
                    *outcome = soInterrupted;
                    TShredReport report;
                    report.Path = path;
                    report.Kind = kind;
                    report.Outcome = soInterrupted;
                    report.Step = ssNotStarted;
                    report.Reason = "the erase was cancelled before it reached this item";
                    report.LeftInPlace = kind != platform::EntryKind::Missing;
                    form_.RecordReport(report);
                    continue;
                }
                const bool folder = kind == platform::EntryKind::Directory;
                TShredder& shredder = form_.ShredderObj;
                const TShredOutcome one = folder && topFilesOnly ? shredder.ShredFolderFiles(path, silent)
                                                                 : shredder.ShredItem(path, false, silent, false);
                if (one == soInterrupted || (one != soDone && *outcome == soDone)) *outcome = one;
            }
        },
        [this, count = all.items, outcome] {
            form_.itemList_->ForgetGone();
            form_.folderErase_->ShowResult(form_.itemList_->Result(), form_.itemReport_, QString(), false, count, *outcome);
        });
    if (form_.folderProgress_) form_.folderProgress_->Show();
}

}  // namespace vantor
