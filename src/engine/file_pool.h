#pragma once
// Several files of a folder erase in flight at once. A folder of small files is slow because each
// file waits for its own data sync, renames and folder sync in turn; with several files waiting
// together the file system's journal commits their syncs at once. Every file still goes through
// the whole sequence on its own, with every pass and every sync.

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

    void Work();
    void Record(TShredOutcome outcome);

    ShredRun& run_;
    const EntryOptions options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t capacity_;
    const bool stopOnFailure_;
    bool stopped_ = false;
    bool closing_ = false;
    TShredOutcome outcome_;
    // Large files go one at a time: one is never split across workers, and several written side
    // by side only make the disk seek between them.
    std::mutex largeFile_;
    std::vector<std::thread> workers_;
};

}  // namespace vantor
