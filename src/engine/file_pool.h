#pragma once
// Several files of a folder erase in flight at once. A folder of small files is slow because each
// file waits for its own data sync, renames and folder sync in turn. Every file still goes through
// the whole sequence, with every pass, every sync and every check, in the same order; only the
// waiting is shared.
//
// Workers overwrite and rename the files side by side, each waiting for its own file's data to be
// on the device before its renames. The folder sync that must follow the renames is shared: a
// renamed file waits, open, in a queue, and one worker at a time syncs the folders of every file
// queued, once per folder (a sync puts every rename made in the folder before it on the device),
// then cuts and removes those files one after the other while the queue fills again. A sync of
// each file's own would force a journal commit for the few renames made since the last, and
// every commit stalls the metadata changes of all the others while it writes; removals side by
// side in one folder only queue for its lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/shred_run.h"
#include "platform/platform.h"

namespace vantor {

class FilePool {
public:
    // Renamed files waiting for their folder's sync, per worker. Each holds its descriptor: the
    // walk counts them when it chooses how many files may be in flight.
    static constexpr std::size_t kWaitingPerWorker = 4;

    // With stopOnFailure a file that fails stops the pool; an interruption always does.
    FilePool(ShredRun& run, const EntryOptions& options, int workers, bool stopOnFailure = true);
    ~FilePool();
    FilePool(const FilePool&) = delete;
    FilePool& operator=(const FilePool&) = delete;

    // Hands a file (or link, FIFO, socket) to a worker, waiting while all are busy. False once
    // the pool has stopped: a file failed or was cancelled, and no new file is taken. Files not
    // taken get no report here: the walk reports what it did not reach.
    bool Submit(std::shared_ptr<platform::Folder> folder, std::string folderPath, std::string name,
                platform::EntryInfo info);
    // Waits for every file handed over: soDone, or the outcome that stopped the pool (an
    // interruption before a failure).
    TShredOutcome Finish();
    // The outcome so far.
    TShredOutcome Outcome();

private:
    struct Job {
        std::shared_ptr<platform::Folder> folder;
        std::string folderPath;
        std::string name;
        platform::EntryInfo info;
        std::uint64_t sequence = 0;
    };
    // A renamed file, to be cut and removed once its folder was synced.
    struct Renamed {
        std::shared_ptr<platform::Folder> folder;
        std::uint64_t sequence = 0;
        std::unique_ptr<ScrubbedEntry> entry;
    };

    void Work();
    // The file is over: its reports go out, and the pool learns its outcome.
    void Ended(std::uint64_t sequence, TShredOutcome outcome);
    void Record(TShredOutcome outcome);
    // Queues a renamed file; with no other worker removing, this one syncs the folders of every
    // queued file once and removes them, until none is left.
    void Remove(Renamed renamed);
    void RemoveBatch(std::vector<Renamed>& batch);

    ShredRun& run_;
    const EntryOptions options_;
    std::mutex mutex_;
    // Each waiter waits on its own condition: one wake-up per file, not one per worker.
    std::condition_variable work_;         // a file queued, or the pool closing or stopped
    std::condition_variable room_;         // room in the queue, or the pool stopped
    std::condition_variable renamedRoom_;  // room among the renamed files (with renamedMutex_)
    std::deque<Job> queue_;
    std::size_t capacity_;
    const bool stopOnFailure_;
    bool stopped_ = false;
    bool closing_ = false;
    TShredOutcome outcome_;
    // Large files go one at a time: one is never split across workers, and several written side
    // by side only make the disk seek between them.
    std::mutex largeFile_;
    bool submitterWaiting_ = false;  // the walk waits for room in the queue
    // The renamed files have a lock of their own: the walk and the workers taking files need
    // not wait for the workers queuing them.
    std::mutex renamedMutex_;
    std::vector<Renamed> renamed_;  // waiting for their folder's sync
    bool removing_ = false;         // a worker is syncing and removing what was queued
    std::vector<std::thread> workers_;
};

}  // namespace vantor
