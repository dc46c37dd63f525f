#pragma once
// The program's one window: a folder erase and a single-file erase on the "Eraser" page, the
// overwrite method and options on "Settings", and "About". It holds the shredder, the file
// counter and the two drop targets for the whole run; every setting lives in its controls.
// Erases run on a worker thread, one at a time, and so does the count taken before each: while
// either runs, nothing that starts an erase or changes its settings can be used, and the window
// stays drawn and answers.

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/shredder.h"
#include "engine/storage.h"
#include "fsiter/file_iterator.h"
#include "gui/drop_files.h"
#include "gui/erase_plan.h"
#include "gui/storage_warning.h"

class QCheckBox;
class QCloseEvent;
class QProgressBar;
class QPushButton;

namespace Ui {
class TForm1;
}

namespace vantor {

class GuiCalls;
class FolderProgress;
class FreeSpaceGroup;
class FreeSpaceProgressView;
class ReportSaver;

// The maker's web address: shown on the About page and opened from there.
inline constexpr char kMakerWebAddress[] = "https://vantor.example";

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The components, with the settings the window gives them. VelFileIterator1 is kept for
    // whoever holds the window; the window's own count comes from the engine's plan of the erase.
    TShredder ShredderObj;
    TVelFileIterator VelFileIterator1;
    TVelDropFiles VelDropFiles3{this};  // active on the folder box
    TVelDropFiles VelDropFiles1{this};  // the rest of the window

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
    void Exit1Click();
    void About1Click();
    void Label7Click();
    void FreeSpacePickerClick();
    void FreeSpaceEraseClick();

signals:
    // An erase has ended and its results are shown.
    void EraseFinished();

protected:
    // A click into a path box opens its picker; a click on the web address opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // During an erase: asks whether to cancel it; the window closes once it has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyStoredSettings();
    void ConnectHandlers();
    void FormCreate();
    // The six method boxes act as one choice that may also be empty.
    void MethodBoxClick(QCheckBox* Sender);
    // Copies the checked method and the pass count into ShredderObj; raises, changing nothing,
    // when the pass count is not a number.
    void CopyMethod();
    // The pass count box as a number; raises when its text is not one.
    std::int32_t PassCount() const;
    void ShowFolderResult(const QString& text, const QString& style);
    // Whether the user wants the erase described by `text`; true when the question is turned off.
    bool ConfirmErase(const QString& text);

    // What the engine reported about the items of the running erase (any engine thread).
    struct ReportSummary {
        std::int64_t reports = 0;
        std::int64_t filesErased = 0;
        std::int64_t notErased = 0;   // failed, refused or cancelled (not those never reached)
        std::int64_t notStarted = 0;  // never reached by a walk that stopped: left in place
        std::int64_t partOverwritten = 0;  // only a segment overwritten: kept, so not erased
        std::optional<TShredReport> firstNotErased;
        std::optional<TShredReport> lastFolder;  // a free-space wipe's own report is one
        StorageWarning storage;  // of the items erased
    };
    // What the reports add to a result line: the items never reached and those kept.
    static QString LeftInPlaceText(const ReportSummary& summary);
    // The same told in the record.
    void NoteLeftInPlace(const ReportSummary& summary);
    void RecordReport(const TShredReport& report);
    // Runs `work` on the worker thread with the erase controls disabled; `done` runs on the GUI
    // thread once it has returned. RunErase begins a new record of reports first.
    void RunErase(std::function<void()> work, std::function<void()> done);
    void RunOnWorker(std::function<void()> work, std::function<void()> done);
    // Plans the erase of `itemText` on the worker, showing that it counts; `next` receives the
    // plan on the GUI thread (marked cancelled when the user cancelled or closed meanwhile).
    void PlanThen(const QString& itemText, EraseScope scope, std::function<void(const ErasePlan&)> next);
    void ConfirmFolderErase(const QString& folderText, const ErasePlan& plan);
    void StartFolderErase(const QString& folderText, const ErasePlan& plan);
    void ConfirmFileErase(const QString& path, std::int32_t passes, const ErasePlan& plan);
    void FinishErase();
    void SetEraseControlsEnabled(bool enabled);
    void FinishFolderErase(const QString& folderText, bool missing, std::int64_t counted, TShredOutcome outcome);
    void VelDropFiles1FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3DirectoryDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);

    template <typename Sender, typename Signal, typename Handler>
    void Bind(Sender* sender, Signal signal, Handler handler);

    std::unique_ptr<Ui::TForm1> ui;

    // The running erase. The worker reads the cancel flag; everything else is the GUI thread's.
    GuiCalls* guiCalls_;  // the worker's way to the GUI thread
    std::thread worker_;
    bool erasing_ = false;
    std::function<void()> whenDone_;
    std::exception_ptr workerError_;  // written by the worker, read once it has stopped
    std::atomic<bool> cancel_{false};
    bool counting_ = false;
    bool closeWhenDone_ = false;
    std::unique_ptr<PlanProgress> planProgress_;
    std::mutex reportsMutex_;
    ReportSummary reports_;

    // The storage verdict, the free-space wipe, the whole-folder progress and the erasure record.
    void AddEraseExtras();
    // Whether the erase of `item` may go on: true when its storage (as the plan judged it) keeps
    // no copies, or when the user chose "Erase anyway".
    bool StorageAllows(const QString& item, const StorageWarning& storage);
    void FinishFreeSpaceWipe(TShredOutcome outcome);
    StorageCheck storageCheck_;
    StorageWarning quickEraseStorage_;  // of the file of the running single-file erase
    std::unique_ptr<ReportSaver> reportSaver_;
    // The worker reads these; they are set before it starts and reset once it has stopped.
    std::unique_ptr<FolderProgress> folderProgress_;
    std::unique_ptr<FreeSpaceProgressView> wipeProgress_;
    FreeSpaceGroup* freeSpace_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
    QPushButton* folderReport_ = nullptr;
    QPushButton* freeSpaceReport_ = nullptr;
};

}  // namespace vantor
