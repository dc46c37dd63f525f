#include "engine/file_pool.h"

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
    changed_.wait(lock, [this] { return stopped_ || queue_.size() < capacity_; });
    if (stopped_) return false;
    queue_.push_back(Job{std::move(folder), std::move(folderPath), std::move(name), info, run_.NextSequence()});
    changed_.notify_all();
    return true;
}

TShredOutcome FilePool::Finish() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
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
    // Files handed over but not begun are left as they are, under their own names.
    for (const Job& dropped : queue_) run_.Complete(dropped.sequence);
    queue_.clear();
    changed_.notify_all();
}

void FilePool::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_ || stopped_; });
            if (queue_.empty()) {
                if (closing_ || stopped_) return;
                continue;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
        }
        TShredOutcome outcome = soFailed;
        {
            const ShredRun::SequenceScope scope(job.sequence);
            std::unique_lock<std::mutex> large;
            if (job.info.size >= kLargeFile) large = std::unique_lock(largeFile_);
            try {
                outcome = ShredEntry(run_, EntryRef{*job.folder, job.folderPath, job.name, job.info}, options_);
            } catch (...) {
                // ShredEntry reports every failure itself; nothing may end a worker's thread.
                outcome = soFailed;
            }
        }
        run_.Complete(job.sequence);
        Record(outcome);
    }
}

}  // namespace vantor
