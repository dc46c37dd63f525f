#include "engine/file_pool.h"

#include <algorithm>

namespace vantor {

namespace {

constexpr std::uint64_t kLargeFile = 64ull << 20;

}  // namespace

FilePool::FilePool(ShredRun& run, const EntryOptions& options, int workers, bool stopOnFailure)
    : run_(run), options_(options), capacity_(static_cast<std::size_t>(workers)), stopOnFailure_(stopOnFailure),
      outcome_(soDone) {
    run_.BeginOrdered();
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

FilePool::~FilePool() { (void)Finish(); }

bool FilePool::Submit(std::shared_ptr<platform::Folder> folder, std::string folderPath, std::string name,
                      platform::EntryInfo info) {
    std::unique_lock lock(mutex_);
    if (queue_.size() >= capacity_) {
        // Woken once the workers took half of the queue, not for every file they take.
        submitterWaiting_ = true;
        room_.wait(lock, [this] { return stopped_ || queue_.size() <= capacity_ / 2; });
        submitterWaiting_ = false;
    }
    if (stopped_) return false;
    queue_.push_back(Job{std::move(folder), std::move(folderPath), std::move(name), info, run_.NextSequence()});
    work_.notify_one();
    return true;
}

TShredOutcome FilePool::Finish() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        work_.notify_all();
    }
    // A worker returns only once the renamed files it queued are removed, by itself or by the
    // worker removing then: when all have returned, every file is over.
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    run_.EndOrdered();
    return Outcome();
}

TShredOutcome FilePool::Outcome() {
    const std::lock_guard lock(mutex_);
    return outcome_;
}

void FilePool::Record(TShredOutcome outcome) {
    if (outcome == soDone) return;
    const std::lock_guard lock(mutex_);
    if (outcome_ != soInterrupted) outcome_ = outcome;
    if (outcome != soInterrupted && !stopOnFailure_) return;
    stopped_ = true;
    // Files handed over but not begun are left as they are, under their own names. Files already
    // renamed go on to their end: they can no longer stay as they were.
    for (const Job& dropped : queue_) run_.Complete(dropped.sequence);
    queue_.clear();
    work_.notify_all();
    room_.notify_all();
}

void FilePool::Ended(std::uint64_t sequence, TShredOutcome outcome) {
    run_.Complete(sequence);
    Record(outcome);
}

void FilePool::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return !queue_.empty() || closing_ || stopped_; });
            if (queue_.empty()) {
                if (closing_ || stopped_) return;
                continue;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            if (submitterWaiting_ && queue_.size() <= capacity_ / 2) room_.notify_one();
        }
        TShredOutcome outcome = soFailed;
        auto entry = std::make_unique<ScrubbedEntry>();
        bool renamed = false;
        {
            const ShredRun::SequenceScope scope(job.sequence);
            std::unique_lock<std::mutex> large;
            if (job.info.size >= kLargeFile) large = std::unique_lock(largeFile_);
            try {
                if (ShredEntryToScrubbed(run_, EntryRef{*job.folder, job.folderPath, job.name, job.info}, options_,
                                         *entry, outcome)) {
                    RenameScrubbed(run_, *job.folder, *entry);
                    renamed = true;
                }
            } catch (...) {
                // The steps report every failure themselves; nothing may end a worker's thread.
                outcome = soFailed;
            }
        }
        if (renamed) {
            Remove(Renamed{std::move(job.folder), job.sequence, std::move(entry)});
            continue;
        }
        Ended(job.sequence, outcome);
    }
}

void FilePool::Remove(Renamed renamed) {
    std::unique_lock lock(renamedMutex_);
    renamedRoom_.wait(lock, [this] { return renamed_.size() < capacity_ * kWaitingPerWorker; });
    renamed_.push_back(std::move(renamed));
    if (removing_) return;
    removing_ = true;
    std::vector<Renamed> batch;
    while (!renamed_.empty()) {
        batch.swap(renamed_);
        renamedRoom_.notify_all();
        lock.unlock();
        RemoveBatch(batch);
        batch.clear();
        lock.lock();
    }
    removing_ = false;
}

void FilePool::RemoveBatch(std::vector<Renamed>& batch) {
    // One sync of a folder puts every rename made in it before the sync on the device. A folder
    // that cannot be synced still loses its entries, as with one file at a time.
    std::vector<const platform::Folder*> synced;
    for (const Renamed& file : batch) {
        if (!file.entry->renamed) continue;
        if (std::find(synced.begin(), synced.end(), file.folder.get()) != synced.end()) continue;
        synced.push_back(file.folder.get());
        (void)platform::SyncFolderHandle(*file.folder);
    }
    for (Renamed& file : batch) {
        TShredOutcome outcome = soFailed;
        {
            const ShredRun::SequenceScope scope(file.sequence);
            try {
                outcome = RemoveScrubbed(run_, *file.folder, *file.entry, options_);
            } catch (...) {
                outcome = soFailed;
            }
        }
        file.entry.reset();  // closed before the report goes out
        Ended(file.sequence, outcome);
    }
}

}  // namespace vantor
