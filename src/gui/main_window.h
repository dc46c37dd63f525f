#pragma once
// The program's one window: a folder erase and a single-file erase on the "Eraser" page, the
// overwrite method and options on "Settings", and "About". It holds the shredder, the file
// counter and the two drop targets for the whole run; every setting lives in its controls.
// Erases run on a worker thread, one at a time, and so does the count taken before each: while
// either runs, nothing that starts an erase or changes its settings can be used, and the window
// stays drawn and answers.
// Each kind of erase has a controller of its own (gui/folder_erase.h, file_erase.h,
// item_list_erase.h, free_space_erase.h): the window keeps the controls and their handlers, which
// hand the click over, and what the erases share: the count before, the one question, the runner,
// the record of the engine's reports. The folder, list and Drives erases are the engine's erase
// job (engine/erase_job.h), which plans, erases, counts and says what the run came to; the window
// reads its options from the controls and shows what the job tells. The folder controller's result
// line serves the list too.

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/erase_job.h"
#include "engine/shredder.h"
#include "engine/storage.h"
#include "fsiter/file_iterator.h"
#include "gui/drop_files.h"
#include "gui/erase_plan.h"
#include "gui/storage_warning.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TForm1;
}

namespace vantor {

class GuiCalls;
class FolderProgress;
class DrivesPage;
class ItemList;
class WorkRunner;
class FreeSpaceGroup;
class FreeSpaceProgressView;
class ReportSaver;
class FolderErase;
class FileErase;
class ItemListErase;
class FreeSpaceErase;

// The maker's web address: shown on the About page and opened from there. The one homepage of the
// project (project() in the top CMakeLists.txt), as the package and its metadata give it.
inline constexpr char kMakerWebAddress[] = VANTOR_HOMEPAGE;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The components, with the settings the window gives them. VelFileIterator1 is kept for
    // whoever holds the window; the window's own count comes from the engine's plan of the erase.
    // Every erase job of the window takes its settings and handlers from ShredderObj: its reports
    // reach ShredderObj.OnItemReport, its notices OnNotice, its views come from ProgressFactory.
    TShredder ShredderObj;
    TVelFileIterator VelFileIterator1;
    TVelDropFiles VelDropFiles3{this};  // active on the folder box
    TVelDropFiles VelDropFiles1{this};  // the rest of the window
    TVelDropFiles VelDropFiles2{this};  // the list of items, once shown

    // Puts paths handed over (command line, file manager, drops) into the window: one folder or
    // file into its box, as the window always took them; several, or any while the list of
    // items is shown, into that list, so that none is dropped unseen. A single path that names
    // nothing is told in the status bar. Shows the Eraser page.
    void TakePaths(const QStringList& paths);

    // Replaces the plan of each erase (the engine's walk) on the worker; tests hold the count
    // with it. Empty: PlanWindowErase.
    std::function<ErasePlan(const std::string& item, EraseScope scope, bool judge, const std::atomic<bool>& cancel,
                            PlanCounters* counters)>
        PlanSeam;

    // Starts rewriting the file at Path in place with random bytes, Passes times, on the worker,
    // showing progress on Bar, and deleting it; once it is done, "Successfuly Erased" in the file
    // result line and the window's bar back at 0 (and, with "Exit when finished", the window
    // closes). A failing step shows the file error's message in the error box, the file not deleted.
    void QuickEraseFile(const QString& Path, std::int32_t Passes, QProgressBar* Bar);

    // Whether an erase, or the count before it, is running; false again once its results are
    // shown (or the question before it was answered No).
    bool Erasing() const { return erasing_; }
    // Whether the count before an erase is running.
    bool Counting() const { return counting_; }

    // Handlers. Each runs through RunHandler: an error that ends one shows the error box.
    void Button4Click();  // folder picker
    void Button5Click();  // folder erase
    void Button1Click();  // file picker
    void Button3Click();  // single-file erase
    void ItemEraseClick();  // the list of items
    void Exit1Click();
    void About1Click();
    void Label7Click();
    void FreeSpacePickerClick();
    void FreeSpaceEraseClick();

signals:
    // An erase has ended and its results are shown.
    void EraseFinished();

protected:
    // A click on the web address opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // During an erase: asks whether to cancel it; the window closes once it has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    // One controller per kind of erase; they share what follows (the count, the one question, the
    // runner, the record of reports and the result line of a folder or list erase).
    friend class FolderErase;
    friend class FileErase;
    friend class ItemListErase;
    friend class FreeSpaceErase;

    void ApplyStoredSettings();
    // Gives every control an accessible name.
    void NameControls();
    // The smallest size and the first size and place of the window.
    void FitToScreen();
    // The size at which no page needs to scroll.
    QSize WholeSize() const;
    // What the screen leaves for the window.
    QSize Room() const;
    void ConnectHandlers();
    void FormCreate();
    // The six method boxes act as one choice that may also be empty.
    void MethodBoxClick(QCheckBox* Sender);
    // Copies the checked method and the pass count into ShredderObj; raises, changing nothing,
    // when the pass count is not a number.
    void CopyMethod();
    // The pass count box as a number; raises when its text is not one.
    std::int32_t PassCount() const;
    // Whether the user wants the erase described by `text`: the one question before it. When the
    // storage warns, its verdict and reasons are added and the answer is "Erase anyway", asked even
    // with the question turned off; otherwise true when the question is turned off.
    bool ConfirmErase(const QString& text, const StorageWarning& storage = {}, const QString& item = {});
    // The method boxes that take their passes from the pass count say that count.
    void UpdateMethodLabels();

    // What the result line names beside the counts, which are the erase job's (TEraseTotals): the
    // window counts nothing itself.
    struct ReportSummary {
        // Failed, refused or cancelled at work; never one a stopped walk did not reach, which is
        // not what stopped it.
        std::optional<TShredReport> firstNotErased;
        std::optional<TShredReport> lastFolder;  // a free-space wipe's own report is one
        StorageWarning storage;  // of the items reported
    };
    // Every report of the window's erases comes here (any engine thread): into the record, the
    // whole folder's dialog and the summary above.
    void RecordReport(const TShredReport& report);
    ReportSummary Reports();
    // The options of an erase job as the controls and ShredderObj hold them now.
    TEraseOptions JobOptions(bool topFilesOnly, bool continueAfterFailure) const;
    // Hands the job the window's settings beyond its options, its handlers and its cancel flag.
    void ConnectJob(TEraseJob& job);
    // Runs `work` on the worker thread with the erase controls disabled; `done` runs on the GUI
    // thread once it has returned. RunErase begins a new record of reports first, with the
    // settings of `recorded` (the job's engine, or ShredderObj).
    void RunErase(const TShredder& recorded, std::function<void()> work, std::function<void()> done);
    void RunOnWorker(std::function<void()> work, std::function<void()> done);
    // Plans the erase of `items` on the worker, showing that it counts; `next` receives one plan
    // per item on the GUI thread (the first marked cancelled when the user cancelled or closed
    // meanwhile). `heading` names what is counted.
    void PlanThen(const QString& heading, const QStringList& items, EraseScope scope,
                  std::function<void(const std::vector<ErasePlan>&)> next);
    ErasePlan Plan(const std::string& item, EraseScope scope, bool judge, PlanCounters* counters);
    void FinishErase(std::exception_ptr error);
    void SetEraseControlsEnabled(bool enabled);
    void ItemsDrop(TVelDropFiles& Sender, const QStringList& DropItems, const QPoint& DropPoint);
    void VelDropFiles1FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3DirectoryDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);

    template <typename Sender, typename Signal, typename Handler>
    void Bind(Sender* sender, Signal signal, Handler handler);

    std::unique_ptr<Ui::TForm1> ui;

    // The running erase. The worker reads the cancel flag; everything else is the GUI thread's.
    WorkRunner* runner_;
    GuiCalls* guiCalls_;        // the runner's way to the GUI thread, for the progress views
    std::atomic<bool>& cancel_;  // the runner's
    bool erasing_ = false;
    std::function<void()> whenDone_;
    // A drop of several items went to the list: its per-item events fill no box.
    bool dropTakenByList_ = false;
    bool counting_ = false;
    bool closeWhenDone_ = false;
    std::unique_ptr<PlanProgress> planProgress_;
    std::mutex reportsMutex_;
    ReportSummary reports_;

    // The storage verdict, the free-space wipe, the whole-folder progress, the erasure record and
    // the list of items.
    void AddEraseExtras();
    StorageCheck storageCheck_;  // the free-space wipe's, for its trim
    std::unique_ptr<ReportSaver> reportSaver_;
    // The worker reads these; they are set before it starts and reset once it has stopped.
    std::unique_ptr<FolderProgress> folderProgress_;
    std::unique_ptr<FreeSpaceProgressView> wipeProgress_;
    FreeSpaceGroup* freeSpace_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
    QPushButton* folderReport_ = nullptr;
    QPushButton* freeSpaceReport_ = nullptr;
    ItemList* itemList_ = nullptr;
    QPushButton* itemReport_ = nullptr;

    // The Drives page (whole drives, erased on a runner of its own) and the report fields on the
    // Settings page.
    void AddPagesOfOthers();
    DrivesPage* drives_ = nullptr;
    bool closeWhenDrivesDone_ = false;

    // Last: they work on everything above.
    std::unique_ptr<FolderErase> folderErase_;
    std::unique_ptr<FileErase> fileErase_;
    std::unique_ptr<ItemListErase> itemListErase_;
    std::unique_ptr<FreeSpaceErase> freeSpaceErase_;
};

}  // namespace vantor
