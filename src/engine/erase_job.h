#pragma once
// One erase, whoever asked for it: the items and the options go in; the refusals, the plan, the
// run, a report for every item, the totals, and what the run came to come out. The command line,
// the window's erases and the Drives page only read options, ask questions and show what this
// tells them, so that no two of them can plan, count or word the same erase differently.
//
// The dry run is the same job asked only to plan: every refusal the erase can know of without
// writing (option combinations, device nodes, immutable files, what the storage is used for) is
// made by the same code in both.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/drive_erase.h"
#include "engine/report.h"
#include "engine/shredder.h"
#include "engine/walk_plan.h"

namespace vantor {

struct TSegment {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
};

struct TEraseOptions {
    TShredMethod Method = smPseudorandom;
    std::int32_t Passes = 1;  // for the methods whose pass count is free
    bool Keep = false;        // overwrite in place; no name, link or folder changes
    std::optional<TSegment> Segment;  // only this range of each named file (or device); kept
    bool Device = false;      // a named block device is overwritten whole; refused otherwise
    TDriveFinish Finish = TDriveFinish::None;  // after the passes of a whole drive
    // A whole drive is erased by its own firmware instead of the passes, then read back whole.
    TFirmwareAsk Firmware = TFirmwareAsk::None;
    TVerifyMode Verify = vmNone;
    std::int32_t FilesInFlight = TShredder::kUsualFilesInFlight;
    // Past an item (or a file of a folder) that could not be erased the job goes on with the
    // rest, as rm -r does; false stops at the first failure, and what was not reached is reported
    // as not started.
    bool ContinueAfterFailure = true;
    // Nothing is touched when any item's storage cannot be reached in place.
    bool RequireInPlace = false;
    bool Trim = true;
    bool Silent = true;  // no progress view per item unless the host's factory shows one
    // A named folder's own files only: its subfolders, what they hold and the folder stay.
    bool TopFilesOnly = false;
};

// How the job counts. Named items are the ones the user gave (a folder counts once, whatever
// it holds); entries are every report, the files inside folders included.
struct TEraseTotals {
    std::uint64_t Named = 0;
    std::uint64_t Erased = 0;       // destroyed whole (keep mode: overwritten whole, kept)
    std::uint64_t Segments = 0;     // only a segment was overwritten: the item stays on purpose
    std::uint64_t NotFound = 0;
    std::uint64_t Failed = 0;       // refused or failed, other than not found
    std::uint64_t Interrupted = 0;  // cancelled while at work
    std::uint64_t NotStarted = 0;   // never reached: left as they were

    std::uint64_t Entries = 0;
    std::uint64_t EntriesDone = 0;
    std::uint64_t EntriesFailed = 0;
    std::uint64_t EntriesInterrupted = 0;
    std::uint64_t EntriesNotStarted = 0;
    std::uint64_t FilesErased = 0;   // regular files and devices whose data was overwritten whole
    std::uint64_t Bytes = 0;         // sizes of the entries reported
    std::uint64_t BytesOverwritten = 0;
    std::uint64_t NamesMayRemain = 0;  // entries whose names may stay readable
    std::uint64_t AttributesMayRemain = 0;

    // Counts one report (its Named says whether it is that of an item the user gave).
    void Add(const TShredReport& report);
};

// What a run came to, as every front end and the record say it.
enum class TEraseResult : std::uint8_t {
    Complete,     // every named item destroyed as asked
    SegmentOnly,  // every named item had its segment overwritten, and was kept
    Partial,      // some named items destroyed, some not
    Failed,       // none destroyed (or nothing was named)
    Interrupted,  // stopped by the user or a signal
};

TEraseResult ResultOf(const TEraseTotals& totals, bool cancelled);
// "complete", "segment only", "partial", "failed", "interrupted".
const char* EraseResultName(TEraseResult result);
// "7 of 8 erased; 1 not found", "1 of 1 segment overwritten", "3 of 5 erased; 1 failed, 1
// interrupted": the counts of the named items, in the words of the mode.
std::string ResultLine(const TEraseTotals& totals, const TEraseOptions& options);

// The kind of a report the way the totals read it.
bool IsNotFound(const TShredReport& report);

// Totals of a run as it goes, read from any thread.
struct TEraseProgress {
    std::atomic<std::uint64_t> BytesTotal{0};  // over every pass (and read-back) of every item, as planned
    std::atomic<std::uint64_t> BytesDone{0};
    std::atomic<std::uint64_t> EntriesTotal{0};
    std::atomic<std::uint64_t> EntriesDone{0};
};

// What the plan of a whole job came to.
struct TPlanTotals {
    std::uint64_t Files = 0;    // regular files and devices that would be overwritten
    std::uint64_t Bytes = 0;    // their sizes
    std::uint64_t BytesPerPass = 0;  // what one pass writes (segments, holes left out)
    std::uint64_t Folders = 0;
    std::uint64_t OtherNames = 0;
    std::uint64_t Refused = 0;  // refused or missing
    std::uint64_t NotReachable = 0;  // judged not reachable in place
};

class TEraseJob {
public:
    TEraseJob(TEraseOptions options, std::vector<std::string> items);
    ~TEraseJob();
    TEraseJob(const TEraseJob&) = delete;
    TEraseJob& operator=(const TEraseJob&) = delete;

    // Files whose storage the plan judges when asked to (the named items always): a sample is
    // enough for a question before the erase, and judging every file of a large tree is slow.
    std::uint64_t JudgeFiles = UINT64_MAX;

    // Whole drives the user chose from a listing: each must still be that drive when the job
    // starts. Erased together, each on a worker, before the items.
    std::vector<platform::Drive> Drives;

    // ---- what the host fills ----
    // Every report, in order, from one thread at a time. Named is set on the reports of the
    // items the user gave.
    std::function<void(const TShredReport&)> OnItem;
    // What concerns no single item: a trim done or refused.
    std::function<void(const std::string&)> OnNotice;
    // Polled between steps; true stops the job (the item at work stays, under its own name).
    std::function<bool()> Cancelled;
    // Passed to the engine as they are.
    std::function<std::unique_ptr<ProgressView>()> ProgressFactory;
    TNotifyStartingFileOverwritePass OnStartingPass;
    std::function<void(TShredder&, const std::string&, std::int32_t, std::int32_t)> OnStartingVerify;
    std::function<void()> ProcessMessages;
    // The whole-drive erases as they go (they have no per-item view).
    std::function<void(const std::vector<TDriveJob>&)> OnDrivesProgress;
    // The drives' own commands, for the firmware erase and its plan; empty: the kernel's. Tests
    // replay recorded completions through it.
    std::function<std::unique_ptr<platform::DriveCommands>(int descriptor)> DriveCommandsFor;
    std::chrono::milliseconds FirmwarePoll{1000};
    // The settings of the engine beyond the options (external commands, data handler, clock):
    // called once on the job's shredder before anything runs.
    std::function<void(TShredder&)> Configure;

    // ---- the job ----
    // Visits every entry the erase would meet, in its order, with the erase's decision for each:
    // refusals included, a folder that would hold a refused entry kept. Judges the storage of
    // every file when `judge`. False when cancelled.
    bool Plan(const std::function<void(const TPlannedItem&)>& visit, bool judge = true);
    // Erases every item; with `planFirst` the plan comes first (the progress totals, and the
    // storage check of RequireInPlace, which refuses the whole job before anything is touched).
    TEraseResult Run(bool planFirst = true);

    const TEraseOptions& Options() const { return options_; }
    const std::vector<std::string>& Items() const { return items_; }
    const TEraseTotals& Totals() const { return totals_; }
    const TPlanTotals& PlanTotals() const { return planTotals_; }
    TEraseProgress& Progress() { return progress_; }
    bool WasCancelled() const { return cancelled_; }
    // The index in Items() of the item whose reports are being delivered (during OnItem); past
    // the end for a drive chosen from a listing.
    std::size_t CurrentItem() const;
    // Passes (and read-backs) each overwritten item gets.
    std::int32_t PhasesPerItem() const;
    std::int32_t PassTotal() const;
    // The job's own engine, configured from the options.
    TShredder& Shredder();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    TEraseOptions options_;
    std::vector<std::string> items_;
    TEraseTotals totals_;
    TPlanTotals planTotals_;
    TEraseProgress progress_;
    std::atomic<bool> cancelled_{false};
    friend struct Impl;
};

// Whether `path` (a link such as /dev/disk/by-id/... is followed) is the node of a whole drive,
// not of a partition or another block device.
bool NamesWholeDrive(const std::string& path);

}  // namespace vantor
