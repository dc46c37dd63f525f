#include "gui/item_list_erase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs.h"
#include "gui/erase_common.h"
#include "gui/folder_erase.h"
#include "gui/folder_progress.h"
#include "gui/item_list.h"
#include "gui/main_window.h"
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
    std::vector<std::string> paths;
    for (const QString& item : items) paths.push_back(FileSystemPath(item));
    // The user named every item to be destroyed: one that cannot be is no reason to leave the
    // others, as on the command line. An item inside a folder listed before it went with that
    // folder, and the job says so.
    auto job = std::make_shared<TEraseJob>(form_.JobOptions(!form_.ui->CheckBox3->isChecked(), true), std::move(paths));
    form_.ConnectJob(*job);
    if (!form_.ui->ckSilentDestroyFileDir->isChecked()) {
        form_.folderProgress_ = std::make_unique<FolderProgress>(
            ItemsText(items.size()), all.items, all.bytesPerPass * static_cast<std::uint64_t>(job->PhasesPerItem()),
            form_.cancel_);
    }
    form_.RunErase(job->Shredder(), [job] { job->Run(false); },
                   [this, job] {
                       form_.itemList_->ForgetGone();
                       form_.folderErase_->ShowResult(form_.itemList_->Result(), form_.itemReport_, QString(), job.get());
                   });
    if (form_.folderProgress_) form_.folderProgress_->Show();
}

}  // namespace vantor
