#pragma once
// One progress dialog for a whole folder erase, however many of its files are in flight: the
// engine's per-file views only add the bytes they pass over to shared counters, the item reports
// count the files done, and the dialog shows files done of total, bytes, time left and Cancel.

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/shredder.h"
#include "gui/work_progress.h"

namespace vantor {

class FolderProgress {
    Q_DECLARE_TR_FUNCTIONS(FolderProgress)
public:
    // `files` and `bytesTotal` (over every pass and read-back) come from the erase job's plan.
    // Cancel in the dialog sets `cancel`.
    FolderProgress(const QString& folder, std::int64_t files, std::uint64_t bytesTotal, std::atomic<bool>& cancel);
    ~FolderProgress();

    // Any thread: a view for one file of the erase, forwarding only to the shared counters.
    std::unique_ptr<ProgressView> MakeView();
    // Any thread: one item of the erase is finished.
    void ItemDone(const TShredReport& report);

    void Show();
    WorkProgressDialog& Dialog() { return *dialog_; }
    WorkSnapshot Snapshot() const;

private:
    class View;
    void Advance(std::int64_t bytes) { done_ += bytes; }
    void SetCaption(const std::string& caption);

    const QString folder_;
    const std::int64_t files_;
    const std::uint64_t bytesTotal_;
    std::atomic<bool>& cancel_;
    std::atomic<std::int64_t> filesDone_{0};
    std::atomic<std::int64_t> done_{0};
    mutable std::mutex captionMutex_;
    std::string caption_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::unique_ptr<WorkProgressDialog> dialog_;
};

}  // namespace vantor
