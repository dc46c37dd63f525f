#include "gui/folder_erase.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs.h"
#include "gui/engine_texts.h"
#include "gui/erase_common.h"
#include "gui/folder_progress.h"
#include "gui/main_window.h"
#include "gui/report_saver.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

namespace {

// What a result line adds about the entries a stopped walk never reached.
QString LeftInPlaceText(std::uint64_t notStarted) {
    return notStarted == 0 ? QString()
                           : QStringLiteral("    (") + TForm1::tr("%1 not started, left in place").arg(notStarted) +
                                 QLatin1Char(')');
}

}  // namespace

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
    // An empty box names nothing, and nothing is left to read: the erase has nothing to do.
    if (folderText.isEmpty()) {
        form_.RunErase(form_.ShredderObj, [] {}, [this] { ShowResult(form_.ui->Label2, form_.folderReport_, {}, nullptr); });
        return;
    }
    const bool silent = form_.ui->ckSilentDestroyFileDir->isChecked();
    // On the folder's own handle: a folder swapped for a link after the count cannot lead the
    // erase out of the tree. "Delete Subfolder" is not a segment: a file named in the box is
    // overwritten whole.
    auto job = std::make_shared<TEraseJob>(form_.JobOptions(plan.topFilesOnly, form_.ShredderObj.ContinueAfterFailure),
                                           std::vector<std::string>{FileSystemPath(folderText)});
    form_.ConnectJob(*job);
    // One dialog for the whole folder, however many files are in flight.
    if (plan.kind == platform::EntryKind::Directory && !silent) {
        form_.folderProgress_ = std::make_unique<FolderProgress>(
            folderText, plan.items, plan.bytesPerPass * static_cast<std::uint64_t>(job->PhasesPerItem()), form_.cancel_);
    }
    // The count before was this plan: the job erases without walking the tree for it again.
    form_.RunErase(job->Shredder(), [job] { job->Run(false); },
                   [this, folderText, job] { ShowResult(form_.ui->Label2, form_.folderReport_, folderText, job.get()); });
    if (form_.folderProgress_) form_.folderProgress_->Show();
}

void FolderErase::ShowResult(QLabel* line, QPushButton* reportButton, const QString& folderText, const TEraseJob* job) {
    const TEraseTotals totals = job ? job->Totals() : TEraseTotals{};
    const TEraseResult result = job ? ResultOf(totals, job->WasCancelled()) : TEraseResult::Complete;
    const TForm1::ReportSummary summary = form_.Reports();
    form_.reportSaver_->End(reportButton, result == TEraseResult::Interrupted);
    const auto show = [line](const QString& text, const QString& style, const QString& details = {}) {
        line->setText(text);
        line->setStyleSheet(style);
        // The whole verdict, where the line has room only for its gist.
        line->setToolTip(details);
        line->show();
    };
    const StorageWarning& storage = summary.storage;
    // Every named item went as asked: the line says the rest, and no box follows.
    if (result == TEraseResult::Complete || result == TEraseResult::SegmentOnly) {
        const QString erased = QString::number(totals.FilesErased);
        if (result == TEraseResult::SegmentOnly) {
            // Kept on purpose, so never the green of an erase.
            show(TForm1::tr("Overwritten....    ") + EngineText(ResultLine(totals, job->Options())),
                 kMayRemainStyle, storage.InPlace() ? QString() : storage.Verdict());
        } else if (!storage.InPlace()) {
            show(TForm1::tr("Erased....    (%1) Files Deleted").arg(erased) + QStringLiteral(", ") + storage.Summary(),
                 kMayRemainStyle, storage.Verdict());
        } else {
            show(TForm1::tr("Successfuly Erased....    (") + erased + TForm1::tr(") Files Deleted"), kErasedStyle);
        }
        if (form_.ui->CheckBox4->isChecked()) form_.close();
        return;
    }
    const QString leftInPlace = LeftInPlaceText(totals.EntriesNotStarted);
    const QString firstItem = summary.firstNotErased ? PathText(summary.firstNotErased->Path) + QStringLiteral(": ") +
                                                           ReasonOf(*summary.firstNotErased)
                                                     : QString();
    // Not erased: failed, refused or cancelled at work; those never reached are told apart.
    const std::uint64_t notErased = totals.EntriesFailed + totals.EntriesInterrupted - totals.EntriesNotStarted;
    const QString more = notErased > 1 ? QStringLiteral("\n(") + QString::number(notErased - 1) +
                                             TForm1::tr(" more not erased)")
                                       : QString();
    if (result == TEraseResult::Partial) {
        // Some went, some stayed: the counts first, in the job's words, and never as a failure.
        const QString counts = EngineText(ResultLine(totals, job->Options()));
        show(TForm1::tr("Incomplete....    ") + counts + (firstItem.isEmpty() ? QString() : QStringLiteral("    ") + firstItem) +
                 leftInPlace,
             kMayRemainStyle, storage.InPlace() ? QString() : storage.Verdict());
        QString warning = counts + QStringLiteral(".\n\n") +
                          TForm1::tr("What was not erased stays where it was and may still be readable.");
        if (!firstItem.isEmpty()) warning += TForm1::tr("\n\nFirst item not erased:\n") + firstItem + more;
        if (!storage.InPlace()) warning += QStringLiteral("\n\n") + storage.Verdict();
        Dialogs::Current().Warning(&form_, warning);
        return;
    }
    const bool cancelled = result == TEraseResult::Interrupted;
    QString text = cancelled ? TForm1::tr("Cancelled....    ") : TForm1::tr("Not Erased....    ");
    QString warning;
    if (!cancelled && !folderText.isEmpty() && totals.Named == 1 && totals.NotFound == 1) {
        text = TForm1::tr("Not Erased....    Folder not found");
        warning = TForm1::tr("The folder was not found. Nothing was erased.");
    } else if (!firstItem.isEmpty()) {
        text += firstItem;
        warning = (cancelled ? TForm1::tr("The operation was cancelled. Some items were not erased and may still be "
                                          "readable.")
                             : TForm1::tr("Some items could not be erased and may still be readable.")) +
                  TForm1::tr("\n\nFirst item not erased:\n") + firstItem + more;
    } else if (cancelled) {
        text += TForm1::tr("Some items were not erased");
        warning = TForm1::tr("The operation was cancelled. Some items were not erased and may still be readable.");
    } else {
        // An engine that reports nothing leaves only the item the user named to point at.
        text += folderText + TForm1::tr(": Some items could not be erased");
        warning = TForm1::tr("Some items could not be erased and may still be readable.");
    }
    if (totals.EntriesNotStarted > 0)
        warning += QLatin1Char('\n') + TForm1::tr("Items never reached, left in place: %1.").arg(totals.EntriesNotStarted);
    show(text + leftInPlace, kNotErasedStyle);
    Dialogs::Current().Warning(&form_, warning);
}

}  // namespace vantor
