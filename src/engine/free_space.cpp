// The free-space wipe. Two phases in one work folder of its own: fill files with the method's
// data until the file system is full (then delete them), and empty files with long random names
// until the journal has carried enough metadata to push its older copies of directory blocks
// out (then delete them). Every exit path deletes what the wipe made.

#include "engine/free_space.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/external_command.h"
#include "engine/pass_data.h"
#include "engine/random.h"

namespace vantor {

namespace {

using Clock = std::chrono::steady_clock;
using platform::Status;

constexpr std::uint64_t kMiB = 1ull << 20;
// Within a pass, every so many bytes written are sent to the device at once while the next ones
// are written, and the ones before them awaited: the data not yet on the device stays under twice
// this, so that the final sync of a pass (and the time the file system stays full) stays short.
// A data sync every 64 MiB instead, measured, halved the rate: nothing was written while it ran.
constexpr std::uint64_t kSyncEvery = 64 * kMiB;
// Fill files written straight to the device are synced together once this much has been written.
constexpr std::uint64_t kDirectSyncEvery = 256 * kMiB;
// With the smart size, fill files are made large enough that about this many fill the free space.
constexpr std::uint64_t kSmartFileCount = 64;
// No fill file grows beyond this, so that file systems with a 4 GiB file limit never refuse it.
constexpr std::uint64_t kMaxFillFile = 1024 * kMiB;
constexpr std::uint64_t kDefaultFillFile = 50 * kMiB;
constexpr std::uint64_t kMaxBlock = 16 * kMiB;
constexpr std::size_t kMopUpFiles = 16;
constexpr std::uint64_t kDefaultBlock = 1 * kMiB;
// The names of the name phase: as long as a name may be, so that each fills its share of a
// directory block.
constexpr std::size_t kLongNameLength = 255;
// The folder is synced after every so many names, so that their directory blocks and inodes pass
// through the journal in transactions of a useful size.
constexpr std::uint64_t kNamesPerSync = 64;
// The journal is then pushed round by changing the mode of this many of the names at once and
// syncing: every round logs each of their inode-table blocks again (on ext4 a whole block for
// every 16 inodes of 256 bytes; XFS logs the inode cores, of about the same size). A sync per
// name, measured on ext4, took a flush of the device each (about 10 ms on a loop device) for
// 4.5 logged blocks per name; a round moves about 1 MiB per flush.
constexpr std::size_t kTouchNames = 4096;
constexpr std::uint64_t kLoggedBytesPerTouch = 256;
// The old copies are gone once the journal has wrapped once; it is pushed round twice, since its
// size is estimated and what it already held is not known.
constexpr std::uint64_t kJournalMargin = 2;
constexpr std::uint64_t kMinNames = 1024;
// mkfs.xfs (xfsprogs 5.15 and later) makes no log smaller than this.
constexpr std::uint64_t kMinXfsLogBytes = 64 * kMiB;
// The folder given keeps the names deleted from it in its own blocks: XFS leaves them in the free
// regions of a directory block and past the end of a folder kept inside its inode (ext4 zeroes a
// deleted entry). Empty work folders with names of these lengths fill those regions, the longest
// first, each length until the folder would grow; what stays unfilled is shorter than the entry of
// the shortest name.
constexpr std::size_t kSlackNameLengths[] = {255, 128, 64, 32, 20};
constexpr std::size_t kMaxSlackNames = 4096;
// Folders are emptied in batches of this many entries, so that memory stays bounded.
constexpr std::size_t kListBatch = 1024;
constexpr std::chrono::milliseconds kTellEvery{50};
constexpr const char* kNameAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint32_t kNameAlphabetSize = 36;

std::string RandomName(std::size_t length) {
    std::string name(length, 'a');
    const auto lock = SharedRandom::Lock();
    for (char& c : name) c = kNameAlphabet[SharedRandom::Instance().Below(kNameAlphabetSize)];
    return name;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// What stops the wipe: the step and the system's error, carried to the one place that reports.
struct WipeStop {
    TShredStep step;
    int error;
    std::string reason;
};

// Deletes every plain file in `folder`, batch by batch; EEXIST when something else is there.
Status EmptyWorkFolder(const platform::WorkFolder& folder) {
    Status first = Status::Ok();
    for (;;) {
        std::vector<platform::DirEntry> entries;
        const Status listed = folder.List(entries, kListBatch);
        if (!listed.ok()) return listed;
        std::size_t deleted = 0;
        for (const platform::DirEntry& entry : entries) {
            if (entry.kind != platform::EntryKind::Regular && entry.kind != platform::EntryKind::Missing) {
                if (first.ok()) first = Status::Error(EEXIST);
                continue;
            }
            const Status gone = folder.DeleteFile(entry.name);
            if (gone.ok() || gone.error == ENOENT) {
                ++deleted;
            } else if (first.ok()) {
                first = gone;
            }
        }
        // A batch in which nothing could go would come back unchanged forever.
        if (entries.size() < kListBatch || deleted == 0) return first;
    }
}

// Empties and removes the work folder `name` of `parent`.
Status RemoveWorkFolder(const platform::WorkFolder& parent, const std::string& name) {
    platform::WorkFolder work;
    Status opened = parent.OpenFolder(name, work);
    if (!opened.ok()) return opened.error == ELOOP || opened.error == ENOTDIR ? Status::Error(EEXIST) : opened;
    if (Status emptied = EmptyWorkFolder(work); !emptied.ok()) return emptied;
    work.Sync();
    work = platform::WorkFolder();
    Status removed = parent.RemoveFolder(name);
    parent.Sync();
    return removed;
}

Status CleanLeftovers(const platform::WorkFolder& parent, int* removed) {
    std::vector<platform::DirEntry> entries;
    if (Status listed = parent.List(entries); !listed.ok()) return listed;
    Status first = Status::Ok();
    const std::string prefix = kFreeSpaceWorkPrefix;
    for (const platform::DirEntry& entry : entries) {
        if (entry.name.compare(0, prefix.size(), prefix) != 0) continue;
        const Status gone = entry.kind == platform::EntryKind::Directory ? RemoveWorkFolder(parent, entry.name)
                                                                          : Status::Error(EEXIST);
        if (gone.ok()) {
            if (removed) ++*removed;
        } else if (first.ok()) {
            first = gone;
        }
    }
    return first;
}

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("User cancelled") {}
};

// The work folders made in the folder given and everything in them, removed whichever way the
// wipe ends.
class WorkGuard {
public:
    explicit WorkGuard(const platform::WorkFolder& parent) : parent_(parent) {}
    ~WorkGuard() { Remove(); }
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

    void Add(std::string name) { names_.push_back(std::move(name)); }
    // The last one added, which the caller has found should not stay.
    Status RemoveLast() {
        const Status removed = RemoveWorkFolder(parent_, names_.back());
        names_.pop_back();
        return removed;
    }
    // The first error met; every name is tried.
    Status Remove() {
        Status first = Status::Ok();
        for (; !names_.empty(); names_.pop_back()) {
            const Status removed = RemoveWorkFolder(parent_, names_.back());
            if (!removed.ok() && removed.error != ENOENT && first.ok()) first = removed;
        }
        return first;
    }

private:
    const platform::WorkFolder& parent_;
    std::vector<std::string> names_;
};

class FreeSpaceWipe {
public:
    FreeSpaceWipe(TShredder& shredder, const FreeSpaceProgress& progress) : shredder_(shredder), progress_(progress) {}
    ~FreeSpaceWipe() { RestoreReserve(); }
    FreeSpaceWipe(const FreeSpaceWipe&) = delete;
    FreeSpaceWipe& operator=(const FreeSpaceWipe&) = delete;

    // Throws WipeStop or Cancelled; the work folder is gone when it returns or throws.
    void Run(const std::string& folder, TShredReport& report);

private:
    void Fill(const platform::WorkFolder& work);
    // One fill file: pass 1 grows it in blocks of `chunk` (shrunk when refused) until fileSize_ or
    // a full file system; true when full.
    bool FillOneFile(const platform::WorkFolder& work, platform::WorkFile& file, std::uint64_t& length,
                     std::uint64_t chunk);
    void RewritePass(platform::WorkFile& file, std::int32_t pass, std::uint64_t length);
    // The fill file just opened writes past the page cache where it can: a copy into the cache
    // costs more than the device's write, and the data has no reader.
    void WriteDirectWherePossible(platform::WorkFile& file);
    // The method's next `length` bytes, written at `offset` of a fill file; throws when the data
    // cannot be had.
    Status WriteNext(platform::WorkFile& file, PassSource& source, std::uint64_t offset, std::size_t length,
                     std::size_t& written);
    void DeleteFillFiles(const platform::WorkFolder& work, std::size_t keepLast);
    void FillFolderSlack(const platform::WorkFolder& parent, WorkGuard& guard);
    void Names(const platform::WorkFolder& work);
    void SyncWork(const platform::WorkFolder& work);
    void LowerReserve(const platform::WorkFolder& work);
    void RestoreReserve();
    void EndFull();
    void Written(platform::WorkFile& file, std::uint64_t end);
    void StartWindow(std::uint64_t at);
    // Syncs and closes the fill file whose single pass was left to reach the device meanwhile.
    void FinishPrevious();
    void SyncFillFiles(const platform::WorkFolder& work);
    void Sync(platform::WorkFile& file);
    void NoteFull();
    void Tick();
    void Tell();

    TShredder& shredder_;
    const FreeSpaceProgress& progress_;
    FreeSpaceStatus status_;
    std::size_t blockBytes_ = 0;
    // The method's data is copied here for writes straight to the device, which need it aligned.
    std::unique_ptr<std::uint8_t, void (*)(void*)> aligned_{nullptr, std::free};
    bool direct_ = false;  // the fill file being written takes its data past the page cache
    std::uint64_t unsyncedDirect_ = 0;  // bytes of closed fill files written directly, not yet synced
    std::uint64_t fsBlock_ = 4096;
    std::uint64_t blockSize_ = kDefaultBlock;
    std::uint64_t fileSize_ = kDefaultFillFile;
    // The range of the current file not yet sent to the device, and the one being written back.
    std::uint64_t windowStart_ = 0;
    std::uint64_t previousStart_ = 0;
    std::uint64_t previousLength_ = 0;
    std::uint64_t unfilled_ = 0;  // free bytes left when the file system refused more
    bool uncountedReserve_ = false;  // and free blocks beyond that, which it does not count
    std::uint64_t journalBytes_ = 0;
    bool checkpointed_ = false;
    const platform::WorkFolder* folder_ = nullptr;  // the folder given, for the space left
    std::vector<std::string> fillFiles_;
    unsigned fillCount_ = 0;
    platform::WorkFile previous_;
    // ext4's reserve of clusters, lowered to 0 while the last of the free space is filled.
    std::string reserveFile_;
    std::uint64_t reserve_ = 0;
    bool reserveLowered_ = false;
    bool reserveTried_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastTold_{};
    FreeSpacePhase toldPhase_ = FreeSpacePhase::Finished;
    Clock::time_point fullSince_{};
    bool full_ = false;
};

void FreeSpaceWipe::Run(const std::string& folder, TShredReport& report) {
    platform::WorkFolder parent;
    if (Status opened = platform::WorkFolder::Open(folder, parent); !opened.ok())
        throw WipeStop{ssOpen, opened.error, SystemErrorText(opened.error)};
    if (Status cleaned = CleanLeftovers(parent, nullptr); !cleaned.ok())
        throw WipeStop{ssDelete, cleaned.error, "a work folder of an earlier wipe cannot be removed: " +
                                                    SystemErrorText(cleaned.error)};
    folder_ = &parent;
    platform::FreeSpace space;
    if (Status queried = parent.Space(space); !queried.ok())
        throw WipeStop{ssSize, queried.error, SystemErrorText(queried.error)};

    fsBlock_ = std::max<std::uint64_t>(space.blockSize, 512);
    const std::uint64_t asked = shredder_.IntFreeSpcFileCreationBlkSize > 0
                                    ? static_cast<std::uint64_t>(shredder_.IntFreeSpcFileCreationBlkSize)
                                    : kDefaultBlock;
    blockSize_ = std::max(fsBlock_, std::min(asked, kMaxBlock) / fsBlock_ * fsBlock_);
    fileSize_ = shredder_.IntFreeSpcFileSize > 0 ? static_cast<std::uint64_t>(shredder_.IntFreeSpcFileSize)
                                                 : kDefaultFillFile;
    if (shredder_.IntFreeSpcSmartFileSize) fileSize_ = std::max(fileSize_, space.freeBytes / kSmartFileCount);
    fileSize_ = std::max(blockSize_, RoundUp(std::min(fileSize_, kMaxFillFile), fsBlock_));
    blockBytes_ = static_cast<std::size_t>(blockSize_);
    aligned_.reset(static_cast<std::uint8_t*>(
        std::aligned_alloc(platform::kReadBackAlignment, RoundUp(blockBytes_, platform::kReadBackAlignment))));
    if (!aligned_) throw WipeStop{ssWrite, ENOMEM, SystemErrorText(ENOMEM)};

    status_.Passes = shredder_.PassTotal();
    status_.BytesToWrite = space.freeBytes * static_cast<std::uint64_t>(status_.Passes);
    status_.FreeBytesLeft = space.freeBytes;
    journalBytes_ = FreeSpaceJournalBytes(space.totalBytes);
    status_.NamesBound = progress_.NameBound ? progress_.NameBound
                                             : FreeSpaceNameBound(space.totalBytes, space.blockSize, space.freeInodes);
    report.Size = space.freeBytes;

    std::string name;
    platform::WorkFolder work;
    for (int attempt = 0;; ++attempt) {
        name = kFreeSpaceWorkPrefix + RandomName(12);
        const Status made = parent.MakeFolder(name, work);
        if (made.ok()) break;
        if (made.error != EEXIST || attempt == 4)
            throw WipeStop{ssWrite, made.error, "cannot make the work folder: " + SystemErrorText(made.error)};
    }
    WorkGuard guard(parent);
    guard.Add(name);
    // A crash leaves a recognisable folder behind only once its name is on the device.
    parent.Sync();

    Fill(work);
    report.BytesOverwritten = status_.BytesWritten;
    report.PassesCompleted = status_.Passes;
    // They stay while the journal is pushed round, so that the folder reaches its home blocks
    // while it is full of them.
    FillFolderSlack(parent, guard);
    Names(work);

    status_.Phase = FreeSpacePhase::Deleting;
    Tell();
    work = platform::WorkFolder();
    if (Status removed = guard.Remove(); !removed.ok())
        throw WipeStop{ssDelete, removed.error, "cannot remove the work folder: " + SystemErrorText(removed.error)};

    if (checkpointed_) {
        if (Status zeroed = platform::CheckpointJournal(parent.Descriptor(), true); !zeroed.ok()) {
            report.Storage = svCopiesMayRemain;
            report.StorageReason = "the journal could not be cleared: " + SystemErrorText(zeroed.error);
        }
    }
    std::string unreached;
    if (unfilled_ > 64 * fsBlock_)
        unreached = std::to_string(unfilled_) +
                    " bytes of free space could not be filled (space the file system keeps for the superuser or "
                    "for its own metadata)";
    if (uncountedReserve_)
        unreached += std::string(unreached.empty() ? "" : "; ") +
                     "XFS keeps further free blocks in every allocation group for its own metadata, which no file "
                     "can take: what was deleted into them stays";
    if (!unreached.empty()) {
        report.Storage = svCopiesMayRemain;
        report.StorageReason = unreached;
    }
    if (progress_.TrimAfterWipe) {
        status_.Phase = FreeSpacePhase::Trimming;
        Tell();
        if (Status trimmed = progress_.TrimAfterWipe(folder); !trimmed.ok())
            throw WipeStop{ssOther, trimmed.error, "the free space was wiped, but trimming it failed: " +
                                                       SystemErrorText(trimmed.error)};
    }
    status_.Phase = FreeSpacePhase::Finished;
    Tell();
}

void FreeSpaceWipe::Fill(const platform::WorkFolder& work) {
    status_.Phase = FreeSpacePhase::Filling;
    // The files made since the file system was first full, waiting for their later passes. They
    // are closed meanwhile: an open file keeps the blocks the allocator set aside for it.
    struct Pending {
        std::string name;
        std::uint64_t length;
    };
    std::vector<Pending> pending;
    std::uint64_t chunk = blockSize_;
    for (;;) {
        Tick();
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "fill-%06u", ++fillCount_);
        platform::WorkFile file;
        const Status created = work.CreateFile(fileName, file);
        if (created.error == ENOSPC || created.error == EDQUOT) break;
        if (!created.ok())
            throw WipeStop{ssWrite, created.error, "cannot create a fill file: " + SystemErrorText(created.error)};
        fillFiles_.emplace_back(fileName);
        WriteDirectWherePossible(file);
        std::uint64_t length = 0;
        const bool full = FillOneFile(work, file, length, chunk);
        FinishPrevious();
        if (!full) {
            for (std::int32_t pass = 2; pass <= status_.Passes; ++pass) RewritePass(file, pass, length);
            // Its last pass reaches the device while the next file is written, and is synced then.
            if (status_.Passes == 1 && !direct_) previous_ = std::move(file);
            continue;
        }
        file.Close();
        pending.push_back({fileName, length});
        // A few blocks may still be free that the full file could not take (its extent tree needs
        // a block of its own): new small files, whose first extents live in the inode, take them.
        if (length == 0 || pending.size() > kMopUpFiles) break;
        chunk = fsBlock_;
    }
    FinishPrevious();
    if (unsyncedDirect_ > 0) SyncFillFiles(work);
    platform::FreeSpace space;
    if (work.Space(space).ok()) unfilled_ = space.freeBytes;
    std::uint64_t hidden = 0;
    if (platform::HiddenReserve(work.Descriptor(), hidden, uncountedReserve_).ok()) unfilled_ += hidden;
    // The fill files' own metadata (extent blocks, the work folder's blocks) sits in blocks that
    // were free too, but ext4 writes metadata to its place only when the journal is checkpointed:
    // freed before that, those blocks would keep what they held. Elsewhere this fails harmlessly.
    platform::CheckpointJournal(work.Descriptor(), false);
    RestoreReserve();
    // The files before these are done: deleting them now gives other programs room again while
    // the last ones get their remaining passes.
    if (status_.Passes > 1) {
        DeleteFillFiles(work, pending.size());
        for (const Pending& last : pending) {
            platform::WorkFile file;
            if (Status opened = work.OpenFile(last.name, file); !opened.ok())
                throw WipeStop{ssWrite, opened.error, "cannot open a fill file: " + SystemErrorText(opened.error)};
            WriteDirectWherePossible(file);
            for (std::int32_t pass = 2; pass <= status_.Passes; ++pass) RewritePass(file, pass, last.length);
        }
    }
    pending.clear();
    DeleteFillFiles(work, 0);
}

bool FreeSpaceWipe::FillOneFile(const platform::WorkFolder& work, platform::WorkFile& file, std::uint64_t& length,
                                std::uint64_t chunk) {
    status_.Pass = 1;
    StartWindow(0);
    const std::unique_ptr<PassSource> source = MakeMethodSource(shredder_, 1, blockBytes_);
    bool syncedSinceRefusal = false;
    bool full = false;
    while (length < fileSize_) {
        Tick();
        const auto want = static_cast<std::size_t>(std::min(chunk, fileSize_ - length));
        std::size_t written = 0;
        const Status wrote = WriteNext(file, *source, length, want, written);
        if (wrote.ok() && written > 0) {
            length += written;
            status_.BytesWritten += written;
            Written(file, length);
            syncedSinceRefusal = false;
            continue;
        }
        const int error = wrote.ok() ? ENOSPC : wrote.error;
        if (error == EFBIG && length > 0) break;  // the file system's file limit: the next file goes on
        if (error != ENOSPC && error != EDQUOT)
            throw WipeStop{ssWrite, error, "cannot write a fill file: " + SystemErrorText(error)};
        NoteFull();
        // A sync hands back what the file system held in reserve for data not yet placed.
        if (!syncedSinceRefusal) {
            FinishPrevious();
            Sync(file);
            StartWindow(length);
            syncedSinceRefusal = true;
            continue;
        }
        if (chunk > fsBlock_) {
            chunk = std::max(fsBlock_, chunk / 2 / fsBlock_ * fsBlock_);
            syncedSinceRefusal = false;
            continue;
        }
        if (!reserveTried_) {
            LowerReserve(work);
            if (reserveLowered_) {
                chunk = blockSize_;
                syncedSinceRefusal = false;
                continue;
            }
        }
        full = true;
        break;
    }
    if (full || length == 0 || status_.Passes > 1) {
        Sync(file);
    } else if (direct_) {
        // On the device already, short of its cache and of the file's metadata: one sync of the
        // file system for several such files. A sync for each file, measured, cost a quarter of
        // the fill; one at the end kept the file system full while it flushed everything.
        unsyncedDirect_ += length;
        if (unsyncedDirect_ >= kDirectSyncEvery) SyncFillFiles(work);
    } else if (Status started = file.StartWriteback(windowStart_, length - windowStart_); !started.ok()) {
        throw WipeStop{ssSync, started.error, "cannot write a fill file through: " + SystemErrorText(started.error)};
    }
    return full || length == 0;
}

void FreeSpaceWipe::WriteDirectWherePossible(platform::WorkFile& file) { direct_ = file.SetDirect(true).ok(); }

Status FreeSpaceWipe::WriteNext(platform::WorkFile& file, PassSource& source, std::uint64_t offset, std::size_t length,
                                std::size_t& written) {
    const std::uint8_t* data = length <= blockBytes_ ? source.Next(length) : nullptr;
    if (data == nullptr) throw WipeStop{ssWrite, 0, "the method's data could not be produced"};
    if (direct_) {
        std::memcpy(aligned_.get(), data, length);
        const Status wrote = file.WriteAt(offset, aligned_.get(), length, written);
        if (wrote.error != EINVAL) return wrote;
        // A length or offset the device cannot take directly (a file system block smaller than
        // its sector, the last bytes of a full file system): the rest of the file is buffered.
        direct_ = false;
        if (Status buffered = file.SetDirect(false); !buffered.ok()) return buffered;
    }
    return file.WriteAt(offset, data, length, written);
}

void FreeSpaceWipe::RewritePass(platform::WorkFile& file, std::int32_t pass, std::uint64_t length) {
    status_.Pass = pass;
    StartWindow(0);
    const std::unique_ptr<PassSource> source = MakeMethodSource(shredder_, pass, blockBytes_);
    std::uint64_t offset = 0;
    while (offset < length) {
        Tick();
        const auto want = static_cast<std::size_t>(std::min(blockSize_, length - offset));
        std::size_t written = 0;
        const Status wrote = WriteNext(file, *source, offset, want, written);
        if (!wrote.ok() || written == 0) {
            const int error = wrote.ok() ? EIO : wrote.error;
            throw WipeStop{ssWrite, error, "cannot write a fill file: " + SystemErrorText(error)};
        }
        offset += written;
        status_.BytesWritten += written;
        Written(file, offset);
    }
    Sync(file);
}

void FreeSpaceWipe::Written(platform::WorkFile& file, std::uint64_t end) {
    if (end - windowStart_ < kSyncEvery) return;
    Status status = file.StartWriteback(windowStart_, end - windowStart_);
    if (status.ok() && previousLength_ > 0) status = file.AwaitWriteback(previousStart_, previousLength_);
    if (!status.ok())
        throw WipeStop{ssSync, status.error, "cannot write a fill file through: " + SystemErrorText(status.error)};
    previousStart_ = windowStart_;
    previousLength_ = end - windowStart_;
    windowStart_ = end;
}

void FreeSpaceWipe::FinishPrevious() {
    if (!previous_.IsOpen()) return;
    Sync(previous_);
    previous_.Close();
}

void FreeSpaceWipe::SyncFillFiles(const platform::WorkFolder& work) {
    if (Status synced = work.SyncFileSystem(); !synced.ok())
        throw WipeStop{ssSync, synced.error, "cannot sync the fill files: " + SystemErrorText(synced.error)};
    unsyncedDirect_ = 0;
}

void FreeSpaceWipe::StartWindow(std::uint64_t at) {
    windowStart_ = at;
    previousLength_ = 0;
}

void FreeSpaceWipe::Sync(platform::WorkFile& file) {
    if (Status synced = file.SyncData(); !synced.ok())
        throw WipeStop{ssSync, synced.error, "cannot sync a fill file: " + SystemErrorText(synced.error)};
}

void FreeSpaceWipe::DeleteFillFiles(const platform::WorkFolder& work, std::size_t keepLast) {
    status_.Phase = FreeSpacePhase::Deleting;
    Tell();
    while (fillFiles_.size() > keepLast) {
        const std::string name = fillFiles_.front();
        if (Status gone = work.DeleteFile(name); !gone.ok() && gone.error != ENOENT)
            throw WipeStop{ssDelete, gone.error, "cannot delete a fill file: " + SystemErrorText(gone.error)};
        fillFiles_.erase(fillFiles_.begin());
        EndFull();
    }
    status_.Phase = FreeSpacePhase::Filling;
}

void FreeSpaceWipe::FillFolderSlack(const platform::WorkFolder& parent, WorkGuard& guard) {
    status_.Phase = FreeSpacePhase::Names;
    Tell();
    platform::EntryInfo before;
    if (Status stated = platform::StatOf(parent.Descriptor(), before); !stated.ok())
        throw WipeStop{ssSize, stated.error, SystemErrorText(stated.error)};
    // A folder inside its inode grows by every name, and only leaves it for a block of its own.
    const auto grown = [&](std::uint64_t size) { return before.size < fsBlock_ ? size >= fsBlock_ : size > before.size; };
    const std::string prefix = kFreeSpaceWorkPrefix;
    std::uint64_t last = before.size;
    std::size_t made = 0;
    for (const std::size_t length : kSlackNameLengths) {
        while (made < kMaxSlackNames) {
            Tick();
            const std::string name = prefix + RandomName(length - prefix.size());
            platform::WorkFolder slack;
            const Status created = parent.MakeFolder(name, slack);
            if (created.error == EEXIST) continue;
            // A full file system or folder ends the filling, not the wipe.
            if (created.error == ENOSPC || created.error == EDQUOT || created.error == EMLINK) return;
            if (!created.ok())
                throw WipeStop{ssWrite, created.error, "cannot create a name: " + SystemErrorText(created.error)};
            guard.Add(name);
            ++made;
            platform::EntryInfo now;
            if (Status stated = platform::StatOf(parent.Descriptor(), now); !stated.ok())
                throw WipeStop{ssSize, stated.error, SystemErrorText(stated.error)};
            // A small folder whose size does not follow its names (some file systems report none
            // for a folder) cannot show when it is full: nothing is filled by it.
            if (before.size < fsBlock_ && now.size == last) return;
            if (!grown(now.size)) {
                last = now.size;
                continue;
            }
            // Removed again, the folder is back at `last`.
            if (Status removed = guard.RemoveLast(); !removed.ok())
                throw WipeStop{ssDelete, removed.error, "cannot remove a name: " + SystemErrorText(removed.error)};
            break;
        }
    }
    if (Status synced = parent.Sync(); !synced.ok())
        throw WipeStop{ssSync, synced.error, "cannot sync the folder: " + SystemErrorText(synced.error)};
}

void FreeSpaceWipe::Names(const platform::WorkFolder& work) {
    status_.Phase = FreeSpacePhase::Names;
    Tell();
    std::vector<std::string> touched;
    while (status_.NamesCreated < status_.NamesBound) {
        Tick();
        std::string name = RandomName(kLongNameLength);
        const Status created = work.CreateEmptyFile(name);
        if (created.error == EEXIST) continue;
        if (created.error == ENOSPC || created.error == EDQUOT) {
            NoteFull();
            break;
        }
        if (!created.ok())
            throw WipeStop{ssWrite, created.error, "cannot create a name: " + SystemErrorText(created.error)};
        if (touched.size() < kTouchNames) touched.push_back(std::move(name));
        if (++status_.NamesCreated % kNamesPerSync == 0) SyncWork(work);
    }
    SyncWork(work);
    // Running out of inodes is the file system being full as well; the rounds need none.
    EndFull();

    // Where ext4's journal can be checkpointed, the names reach their home blocks now and the
    // journal is zeroed once the work folder is gone; the rounds are for every other journal.
    checkpointed_ = progress_.CheckpointJournal && platform::CheckpointJournal(work.Descriptor(), false).ok();
    if (checkpointed_ || touched.empty()) return;
    const std::uint64_t perRound = touched.size() * kLoggedBytesPerTouch;
    status_.JournalRounds = (kJournalMargin * journalBytes_ + perRound - 1) / perRound;
    for (status_.JournalRoundsDone = 0; status_.JournalRoundsDone < status_.JournalRounds; ++status_.JournalRoundsDone) {
        Tick();
        const unsigned mode = status_.JournalRoundsDone % 2 ? 0600 : 0400;
        for (const std::string& name : touched) {
            if (Status changed = work.SetMode(name, mode); !changed.ok())
                throw WipeStop{ssWrite, changed.error, "cannot change a name's mode: " + SystemErrorText(changed.error)};
        }
        if (Status synced = work.SyncFileSystem(); !synced.ok())
            throw WipeStop{ssSync, synced.error, "cannot sync the file system: " + SystemErrorText(synced.error)};
    }
}

void FreeSpaceWipe::SyncWork(const platform::WorkFolder& work) {
    if (Status synced = work.Sync(); !synced.ok())
        throw WipeStop{ssSync, synced.error, "cannot sync the work folder: " + SystemErrorText(synced.error)};
}

void FreeSpaceWipe::EndFull() {
    if (!full_) return;
    full_ = false;
    status_.SecondsFull += std::chrono::duration<double>(Clock::now() - fullSince_).count();
}

void FreeSpaceWipe::LowerReserve(const platform::WorkFolder& work) {
    reserveTried_ = true;
    if (!platform::Ext4ReserveFile(work.Descriptor(), reserveFile_).ok()) return;
    if (!platform::ReadNumberFile(reserveFile_, reserve_).ok() || reserve_ == 0) return;
    reserveLowered_ = platform::WriteNumberFile(reserveFile_, 0).ok();
}

void FreeSpaceWipe::RestoreReserve() {
    if (!reserveLowered_) return;
    reserveLowered_ = false;
    platform::WriteNumberFile(reserveFile_, reserve_);
}

void FreeSpaceWipe::NoteFull() {
    if (full_) return;
    full_ = true;
    fullSince_ = Clock::now();
}

void FreeSpaceWipe::Tick() {
    if (shredder_.ProcessMessages) shredder_.ProcessMessages();
    bool cancelled = false;
    if (shredder_.OnCheckForUserCancel) shredder_.OnCheckForUserCancel(shredder_, cancelled);
    if (cancelled) throw Cancelled();
    Tell();
}

void FreeSpaceWipe::Tell() {
    if (!progress_.OnStatus) return;
    // A display needs no more than this; a change of phase, or of the file system being full,
    // is told at once.
    const Clock::time_point now = Clock::now();
    if (status_.Full == full_ && status_.Phase == toldPhase_ && status_.Phase != FreeSpacePhase::Finished &&
        now - lastTold_ < kTellEvery)
        return;
    lastTold_ = now;
    toldPhase_ = status_.Phase;
    status_.Full = full_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (elapsed > 0) status_.BytesPerSecond = static_cast<double>(status_.BytesWritten) / elapsed;
    if (status_.Phase == FreeSpacePhase::Filling) {
        platform::FreeSpace space;
        if (folder_ && folder_->Space(space).ok()) status_.FreeBytesLeft = space.freeBytes;
        status_.SecondsLeft = status_.BytesPerSecond > 0 && status_.BytesToWrite >= status_.BytesWritten
                                  ? static_cast<double>(status_.BytesToWrite - status_.BytesWritten) /
                                        status_.BytesPerSecond
                                  : -1;
    } else if (status_.Phase != FreeSpacePhase::Names) {
        status_.SecondsLeft = status_.Phase == FreeSpacePhase::Finished ? 0 : -1;
    }
    progress_.OnStatus(status_);
}

TShredOutcome RunExternal(TShredder& shredder, const std::string& folder, TShredReport& report) {
    platform::StartedCommand started;
    if (StartExternalCommand(shredder.ExtFreeSpaceExe, folder, &started) != soDone) {
        report.Step = ssCommand;
        report.Reason = "the external command could not be started";
        return soFailed;
    }
    while (!started.Wait(std::chrono::milliseconds(100))) {
        if (shredder.ProcessMessages) shredder.ProcessMessages();
        bool cancelled = false;
        if (shredder.OnCheckForUserCancel) shredder.OnCheckForUserCancel(shredder, cancelled);
        if (cancelled) {
            report.Step = ssCancelled;
            report.Reason = "cancelled while the external command ran; it goes on by itself";
            return soInterrupted;
        }
    }
    if (started.Succeeded()) return soDone;
    report.Step = ssCommand;
    report.Reason = started.Signal() ? "the external command was ended by signal " + std::to_string(started.Signal())
                                     : "the external command ended with status " + std::to_string(started.ExitCode());
    return soFailed;
}

}  // namespace

TShredOutcome WipeFreeSpace(TShredder& shredder, const std::string& folder, const FreeSpaceProgress& progress) {
    TShredReport report;
    report.Path = folder;
    report.Kind = platform::EntryKind::Directory;
    report.PassesTotal = shredder.FreeUseInt ? shredder.PassTotal() : 0;
    auto deliver = [&](TShredOutcome outcome) {
        report.Outcome = outcome;
        if (outcome != soDone) report.LeftInPlace = true;
        if (shredder.OnItemReport) shredder.OnItemReport(shredder, report);
        return outcome;
    };
    if (folder.empty() || report.PassesTotal < 0 || (shredder.FreeUseInt && report.PassesTotal == 0)) {
        report.Step = ssBadInput;
        report.Reason = folder.empty() ? "no folder was named" : "the method has no passes";
        return deliver(soFailed);
    }
    if (!shredder.FreeUseInt) return deliver(RunExternal(shredder, folder, report));

    FreeSpaceWipe wipe(shredder, progress);
    try {
        wipe.Run(folder, report);
        return deliver(soDone);
    } catch (const WipeStop& stop) {
        report.Step = stop.step;
        report.Error = stop.error;
        report.Reason = stop.reason;
        return deliver(soFailed);
    } catch (const Cancelled&) {
        report.Step = ssCancelled;
        report.Reason = "the user cancelled";
        return deliver(soInterrupted);
    } catch (const std::exception& error) {
        report.Step = ssOther;
        report.Reason = error.what();
        return deliver(soFailed);
    } catch (...) {
        report.Step = ssOther;
        report.Reason = "unknown error";
        return deliver(soFailed);
    }
}

platform::Status CleanLeftoverFreeSpaceWork(const std::string& folder, int* removed) {
    if (removed) *removed = 0;
    platform::WorkFolder parent;
    if (Status opened = platform::WorkFolder::Open(folder, parent); !opened.ok()) return opened;
    return CleanLeftovers(parent, removed);
}

platform::Status ScrubFreedName(int folderFd, std::size_t nameLength) {
    if (nameLength == 0) return Status::Error(EINVAL);
    for (int attempt = 0;; ++attempt) {
        const std::string name = RandomName(nameLength);
        const Status created = platform::CreateEmptyFileAt(folderFd, name);
        if (created.error == EEXIST && attempt < 4) continue;
        if (!created.ok()) return created;
        // The entry must reach the folder's block before it is freed again, or the journal could
        // hold the block only as it was before.
        platform::SyncFolderAt(folderFd);
        const Status deleted = platform::DeleteFileAt(folderFd, name);
        if (!deleted.ok()) return deleted;
        return platform::SyncFolderAt(folderFd);
    }
}

namespace {

// The journal that mkfs.ext4 gives a file system of `totalBytes` by default.
std::uint64_t DefaultExt4JournalBytes(std::uint64_t totalBytes) {
    const std::uint64_t blocks4k = totalBytes / 4096;
    if (blocks4k < 32768) return 4 * kMiB;
    if (blocks4k < 256 * 1024) return 16 * kMiB;
    if (blocks4k < 512 * 1024) return 32 * kMiB;
    if (blocks4k < 4096 * 1024) return 64 * kMiB;
    if (blocks4k < 8192 * 1024) return 128 * kMiB;
    if (blocks4k < 16384 * 1024) return 256 * kMiB;
    if (blocks4k < 32768 * 1024) return 512 * kMiB;
    return 1024 * kMiB;
}

}  // namespace

std::uint64_t FreeSpaceJournalBytes(std::uint64_t totalBytes) {
    return std::max(kMinXfsLogBytes, DefaultExt4JournalBytes(totalBytes));
}

std::uint64_t FreeSpaceNameBound(std::uint64_t totalBytes, std::uint64_t blockSize, std::uint64_t freeInodes) {
    std::uint64_t bound = std::max(kMinNames, DefaultExt4JournalBytes(totalBytes) / std::max<std::uint64_t>(blockSize, 512));
    if (freeInodes > 0) bound = std::min(bound, freeInodes);
    return bound;
}

}  // namespace vantor
