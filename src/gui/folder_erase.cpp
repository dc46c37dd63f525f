#include "gui/folder_erase.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <memory>
#include <string>

#include "gui/dialogs.h"
#include "gui/erase_common.h"
#include "gui/folder_progress.h"
#include "gui/main_window.h"
#include "gui/report_saver.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

namespace {

// What the reports add to a result line: the items never reached and those kept.
QString LeftInPlaceText(std::int64_t notStarted, std::int64_t partOverwritten) {
    QStringList parts;
    if (notStarted > 0) parts << TForm1::tr("%1 not started, left in place").arg(notStarted);
    if (partOverwritten > 0) parts << TForm1::tr("%1 overwritten in part, kept").arg(partOverwritten);
    return parts.isEmpty() ? QString() : QStringLiteral("    (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The same told in the record.
void NoteLeftInPlace(std::int64_t notStarted, std::int64_t partOverwritten, ReportSaver& record) {
    // The record lists each of these items with its step; the note gives the sum, as the result
    // line does.
    if (notStarted > 0)
        record.Note(std::to_string(notStarted) +
                    (notStarted == 1
                         ? " item was never reached by the walk that stopped, and was left in place"
                         : " items were never reached by the walk that stopped, and were left in place"));
    if (partOverwritten > 0)
        record.Note(std::to_string(partOverwritten) +
                    (partOverwritten == 1
                         ? " file was overwritten only in part and kept; it was not erased"
                         : " files were overwritten only in part and kept; they were not erased"));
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
            ShowResult(form_.ui->Label2, form_.folderReport_, folderText, missing, counted, *outcome);
        });
    if (form_.folderProgress_) form_.folderProgress_->Show();
}

void FolderErase::ShowResult(QLabel* line, QPushButton* reportButton, const QString& folderText, bool missing,
                             std::int64_t counted, TShredOutcome outcome) {
    const TForm1::ReportSummary summary = form_.Reports();
    NoteLeftInPlace(summary.notStarted, summary.partOverwritten, *form_.reportSaver_);
    form_.reportSaver_->End(reportButton);
    const QString leftInPlace = LeftInPlaceText(summary.notStarted, summary.partOverwritten);
    const auto show = [line](const QString& text, const QString& style, const QString& details = {}) {
        line->setText(text);
        line->setStyleSheet(style);
        // The whole verdict, where the line has room only for its gist.
        line->setToolTip(details);
        line->show();
    };
    // An item never reached is not erased, whatever the outcome says.
    if (outcome == soDone && summary.notStarted == 0) {
        // The engine's reports say how many files went; without any, the count taken before.
        const std::int64_t erased = summary.reports > 0 ? summary.filesErased : counted;
        // The erase ran as asked: the line says the rest, and no box follows.
        if (!summary.storage.InPlace() || summary.partOverwritten > 0) {
            show(TForm1::tr("Erased....    (%1) Files Deleted").arg(erased) +
                     (summary.storage.InPlace() ? QString() : QStringLiteral(", ") + summary.storage.Summary()) +
                     leftInPlace,
                 kMayRemainStyle, summary.storage.InPlace() ? QString() : summary.storage.Verdict());
        } else {
            show(TForm1::tr("Successfuly Erased....    (") + QString::number(erased) + TForm1::tr(") Files Deleted"),
                 kErasedStyle);
        }
        if (form_.ui->CheckBox4->isChecked()) form_.close();
        return;
    }
    const bool cancelled = outcome == soInterrupted;
    QString text = cancelled ? TForm1::tr("Cancelled....    ") : TForm1::tr("Not Erased....    ");
    QString warning;
    if (missing) {
        text = TForm1::tr("Not Erased....    Folder not found");
        warning = TForm1::tr("The folder was not found. Nothing was erased.");
    } else if (summary.firstNotErased) {
        const TShredReport& first = *summary.firstNotErased;
        const QString item = PathText(first.Path) + QStringLiteral(": ") + ReasonOf(first);
        text += item;
        warning = (cancelled ? TForm1::tr("The operation was cancelled. Some items were not erased and may still be "
                                          "readable.")
                             : TForm1::tr("Some items could not be erased and may still be readable.")) +
                  TForm1::tr("\n\nFirst item not erased:\n") + item;
        if (summary.notErased > 1)
            warning += QStringLiteral("\n(") + QString::number(summary.notErased - 1) + TForm1::tr(" more not erased)");
    } else if (cancelled) {
        text += TForm1::tr("Some items were not erased");
        warning = TForm1::tr("The operation was cancelled. Some items were not erased and may still be readable.");
    } else {
        // An engine that reports nothing leaves only the item the user named to point at.
        text += folderText + TForm1::tr(": Some items could not be erased");
        warning = TForm1::tr("Some items could not be erased and may still be readable.");
    }
    if (summary.notStarted > 0)
        warning += QLatin1Char('\n') + TForm1::tr("Items never reached, left in place: %1.").arg(summary.notStarted);
    show(text + leftInPlace, kNotErasedStyle);
    Dialogs::Current().Warning(&form_, warning);
}

}  // namespace vantor
