/*
 * Runs the free-space wipe. Start accepts only an existing folder, asks once, and may create a
 * progress dialog and a trim hook. It then hands the wipe to the window's runner. Finish closes
 * the report and turns the outcome, and the wipe report's storage verdict, into the result line; a
 * warning box follows only on cancel or failure. The work lambda and the finish lambda share the
 * outcome through a shared_ptr: the first stores it, the second reads it.
 */
#include "gui/free_space_erase.h"

#include <memory>

#include "engine/free_space.h"
#include "gui/dialogs.h"
#include "gui/engine_texts.h"
#include "gui/erase_common.h"
#include "gui/free_space_group.h"
#include "gui/main_window.h"
#include "gui/report_saver.h"
#include "platform/platform.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

void FreeSpaceErase::Start() {
    form_.freeSpace_->HideResult();
    const QString folderText = form_.freeSpace_->Folder()->text();
    const std::string folder = FileSystemPath(folderText);
    // A file, or a path that does not exist, stops here with a warning, before the method is
    // copied or anything is asked.
    if (platform::KindOf(folder) != platform::EntryKind::Directory) {
        Dialogs::Current().Warning(&form_, TForm1::tr("Choose a folder on the disk whose free space is to be wiped."));
        return;
    }
    // The question below quotes ShredderObj's method and pass total, so CopyMethod runs before it.
    form_.CopyMethod();
    if (!form_.ConfirmErase(FreeSpaceGroup::Question(folderText, form_.ShredderObj))) return;
    // In silent mode no dialog is created, and the wipe gets an empty FreeSpaceProgress.
    if (!form_.ui->ckSilentDestroyFileDir->isChecked())
        form_.wipeProgress_ = std::make_unique<FreeSpaceProgressView>(folderText, form_.cancel_);
    FreeSpaceProgress progress = form_.wipeProgress_ ? form_.wipeProgress_->Sink() : FreeSpaceProgress{};
    if (form_.ShredderObj.IntTrimAfterErase) {
        // Mounts may have changed since the last wipe.
        form_.storageCheck_.Forget();
        // The hook assesses the wiped path afresh on each call and passes back only the trim
        // status.
        progress.TrimAfterWipe = [this](const std::string& wiped) {
            return form_.storageCheck_.TrimAfterErase(form_.storageCheck_.AssessPath(wiped)).Status;
        };
    }
    // Starts as soDone; Finish reads whatever the work lambda stored here.
    auto outcome = std::make_shared<TShredOutcome>(soDone);
    form_.RunErase(
        form_.ShredderObj,
        [this, folder, progress = std::move(progress), outcome] {
            // What a killed wipe left would otherwise keep the disk full.
            CleanLeftoverFreeSpaceWork(folder);
            *outcome = WipeFreeSpace(form_.ShredderObj, folder, progress);
        },
        [this, outcome] { Finish(*outcome); });
    // Names the operation for the report saver.
    form_.reportSaver_->SetOperation("free-space wipe");
    if (form_.wipeProgress_) form_.wipeProgress_->Show();
}

void FreeSpaceErase::Finish(TShredOutcome outcome) {
    const TForm1::ReportSummary summary = form_.Reports();
    form_.reportSaver_->End(form_.freeSpaceReport_, outcome == soInterrupted);
    if (outcome == soDone) {
        // The wipe's own report (its folder's) carries the verdict: only "in place" is the plain
        // success; anything else says which verdict and why. The wipe ran: no box follows.
        const TShredReport* wipe = summary.lastFolder ? &*summary.lastFolder : nullptr;
        // A wipe with no folder report counts as svUnknown, so it is shown as "unknown" rather
        // than as a success.
        const TStorageVerdict verdict = wipe ? wipe->Storage : svUnknown;
        if (verdict == svInPlace) {
            form_.freeSpace_->ShowResult(TForm1::tr("Free Space Wiped"), kErasedStyle);
            // The close-when-done box applies after both a plain and a qualified success.
            if (form_.ui->CheckBox4->isChecked()) form_.close();
            return;
        }
        const QString words = verdict == svCopiesMayRemain ? TForm1::tr("copies may remain")
                              : verdict == svNotReachable  ? TForm1::tr("not reachable")
                                                           : TForm1::tr("unknown");
        // A missing report, or an empty reason, gets its own words, so the line never ends after a
        // bare colon.
        const QString why = !wipe                           ? TForm1::tr("the wipe gave no report")
                            : wipe->StorageReason.empty() ? TForm1::tr("no reason was given")
                                                          : EngineText(wipe->StorageReason);
        form_.freeSpace_->ShowResult(TForm1::tr("Wiped....    %1: %2").arg(words, why), kMayRemainStyle);
        if (form_.ui->CheckBox4->isChecked()) form_.close();
        return;
    }
    // The reason stays empty when no item was reported as not erased.
    const QString reason = summary.firstNotErased ? ReasonOf(*summary.firstNotErased) : QString();
    if (outcome == soInterrupted) {
        form_.freeSpace_->ShowResult(TForm1::tr("Cancelled....    ") + reason, kNotErasedStyle);
        Dialogs::Current().Warning(&form_, TForm1::tr("The wipe was cancelled and its files were deleted. The free "
                                                      "space may still hold the data of files deleted earlier."));
        return;
    }
    // Any outcome other than soDone or soInterrupted lands here.
    form_.freeSpace_->ShowResult(TForm1::tr("Not Wiped....    ") + reason, kNotErasedStyle);
    Dialogs::Current().Warning(&form_, TForm1::tr("The free space could not be wiped: %1").arg(reason));
}

}  // namespace vantor
