#pragma once
// What the window tells before an erase: how many items it would take, how large they are, what
// it would refuse, and the storage of what it would overwrite. All of it comes from the engine's
// erase job asked only to plan (the same walk, mount rule, refusals and counts as the erase), run
// on the worker; a tree of any size is counted while the window goes on answering.

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/walk_plan.h"
#include "gui/storage_warning.h"
#include "gui/work_progress.h"

class QTimer;

namespace vantor {

// What the erase would be handed.
enum class EraseScope : std::uint8_t {
    Tree,        // the named item and, for a folder, everything in it
    TopFiles,    // for a folder: only the entries directly in it (its subfolders and itself stay)
    SingleFile,  // a regular file only; anything else is not planned (the erase says why)
};

struct ErasePlan {
    bool cancelled = false;
    platform::EntryKind kind = platform::EntryKind::Missing;  // of the item named, as the plan met it
    bool topFilesOnly = false;  // TopFiles asked for, and the item is a folder
    std::int64_t items = 0;     // files, links, FIFOs and sockets the erase would take
    std::uint64_t bytes = 0;    // their sizes
    std::uint64_t bytesPerPass = 0;  // what one pass writes of them (holes left out)
    std::int64_t refused = 0;   // entries the erase would refuse and leave where they are
    std::optional<TPlannedItem> firstRefused;
    bool namedRefused = false;  // the named item itself is refused (nothing would be erased)
    StorageWarning storage;     // the verdicts of the judged items

    // Adds the plan of another item of the same erase (a list of items): sums, the first
    // refusal, the verdicts. `cancelled` and `kind` stay this plan's.
    void Add(const ErasePlan& other);
};

// "12 files, 3.4 MiB": what an erase would take, for the question before it.
QString FilesAndSize(std::int64_t files, std::uint64_t bytes);
// "1 pass", "3 passes": English has no plural forms of its own in the translations, so its
// singular is a text of its own; a translation gives the forms its language needs.
QString PassesText(std::int32_t passes);
// The size in binary units (KiB, MiB, GiB), as the command line and the record give it.
QString SizeText(std::uint64_t bytes);

// Counters the worker moves while it plans, read by the dialog (any thread).
struct PlanCounters {
    std::atomic<std::int64_t> items{0};
    std::atomic<std::uint64_t> bytes{0};
};

// Plans the erase of `item` (on the worker) through the engine's erase job, asked only to plan.
// `judge`: the storage of the named item and of every file the erase would overwrite is judged.
// A set `cancel` ends the plan early, marked cancelled.
ErasePlan PlanWindowErase(const std::string& item, EraseScope scope, bool judge, const std::atomic<bool>& cancel,
                          PlanCounters* counters = nullptr);

// Shows that a plan runs: a busy dialog with the items found so far and Cancel, once the plan
// has taken longer than a moment (a small folder is counted before any dialog could be read).
class PlanProgress {
    Q_DECLARE_TR_FUNCTIONS(PlanProgress)
public:
    // Cancel in the dialog sets `cancel`. GUI thread.
    PlanProgress(const QString& item, std::atomic<bool>& cancel);
    ~PlanProgress();

    PlanCounters& Counters() { return counters_; }
    // The dialog, once shown; null before.
    WorkProgressDialog* Dialog() const { return dialog_.get(); }
    WorkSnapshot Snapshot() const;

private:
    void Show();

    const QString item_;
    std::atomic<bool>& cancel_;
    PlanCounters counters_;
    std::unique_ptr<QTimer> delay_;
    std::unique_ptr<WorkProgressDialog> dialog_;
};

}  // namespace vantor
