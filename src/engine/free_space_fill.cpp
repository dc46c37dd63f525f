// The fill of the free-space wipe: files of the method's data, written until the file system is
// full, past the page cache where it allows, every pass of them synced, then deleted again, so
// that the space is given back before the names are written.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/free_space_run.h"
#include "engine/pass_data.h"

namespace vantor::free_space {

namespace {

using platform::Status;

// Within a pass, every so many bytes written are sent to the device at once while the next ones
// are written, and the ones before them awaited: the data not yet on the device stays under twice
// this, so that the final sync of a pass (and the time the file system stays full) stays short.
// A data sync every 64 MiB instead, measured, halved the rate: nothing was written while it ran.
constexpr std::uint64_t kSyncEvery = 64 * kMiB;
// Fill files written straight to the device are synced together once this much has been written.
constexpr std::uint64_t kDirectSyncEvery = 256 * kMiB;
constexpr std::size_t kMopUpFiles = 16;
// A write straight to the device carries several blocks of the method's data at once, so that the
// device has their pieces in flight together: one block per write left it idle between writes.
// Measured on a loop-mounted ext4 with direct I/O, 1 MiB writes ran at half the rate of 8 MiB ones.
constexpr std::uint64_t kDirectWrite = 8 * kMiB;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

class FillWriter {
public:
    FillWriter(WipeRun& run, const platform::Folder& work, const FillSettings& settings)
        : run_(run), work_(work), blockSize_(settings.blockSize), fileSize_(settings.fileSize),
          blockBytes_(static_cast<std::size_t>(settings.blockSize)),
          directBlocks_(std::max<std::uint64_t>(1, kDirectWrite / settings.blockSize)) {
        aligned_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(
            platform::kReadBackAlignment, RoundUp(blockBytes_ * directBlocks_, platform::kReadBackAlignment))));
        if (!aligned_) StopOn(Status::Error(ENOMEM), ssWrite, "cannot allocate the fill's buffer");
    }

    FillResult Run();

private:
    // One fill file: pass 1 grows it in blocks of `chunk` (shrunk when refused) until the file
    // size or a full file system; true when full.
    bool FillOneFile(platform::File& file, std::uint64_t& length, std::uint64_t chunk);
    void RewritePass(platform::File& file, std::int32_t pass, std::uint64_t length);
    // The fill file just opened writes past the page cache where it can: a copy into the cache
    // costs more than the device's write, and the data has no reader.
    void WriteDirectWherePossible(platform::File& file) { direct_ = platform::SetDirectWrites(file, true).ok(); }
    // How much one write takes: several full blocks at once when written straight to the device.
    std::uint64_t WriteSize(std::uint64_t chunk) const {
        return direct_ && chunk == blockSize_ ? blockSize_ * directBlocks_ : chunk;
    }
    // The method's next `length` bytes, written at `offset` of a fill file.
    Status WriteNext(platform::File& file, PassSource& source, std::uint64_t offset, std::size_t length,
                     std::size_t& written);
    void Written(platform::File& file, std::uint64_t end);
    void StartWindow(std::uint64_t at) {
        windowStart_ = at;
        previousLength_ = 0;
    }
    // Syncs and closes the fill file whose single pass was left to reach the device meanwhile.
    void FinishPrevious();
    void SyncFillFiles();
    void Sync(platform::File& file) { StopOn(file.SyncData(), ssSync, "cannot sync a fill file"); }
    void DeleteFillFiles(std::size_t keepLast);

    WipeRun& run_;
    const platform::Folder& work_;
    const std::uint64_t blockSize_;
    const std::uint64_t fileSize_;
    const std::size_t blockBytes_;
    const std::uint64_t directBlocks_;  // blocks in one write straight to the device
    // The method's data is copied here for writes straight to the device, which need it aligned.
    std::unique_ptr<std::uint8_t, void (*)(void*)> aligned_{nullptr, std::free};
    bool direct_ = false;               // the fill file being written takes its data past the page cache
    std::uint64_t unsyncedDirect_ = 0;  // bytes of closed fill files written directly, not yet synced
    // The range of the current file not yet sent to the device, and the one being written back.
    std::uint64_t windowStart_ = 0;
    std::uint64_t previousStart_ = 0;
    std::uint64_t previousLength_ = 0;
    std::vector<std::string> fillFiles_;
    unsigned fillCount_ = 0;
    platform::File previous_;
};

FillResult FillWriter::Run() {
    run_.EnterPhase(FreeSpacePhase::Filling);
    // The files made since the file system was first full, waiting for their later passes. They
    // are closed meanwhile: an open file keeps the blocks the allocator set aside for it.
    struct Pending {
        std::string name;
        std::uint64_t length;
    };
    std::vector<Pending> pending;
    std::uint64_t chunk = blockSize_;
    const std::int32_t passes = run_.status.Passes;
    for (;;) {
        run_.Tick();
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "fill-%06u", ++fillCount_);
        platform::File file;
        const Status created = platform::CreateFileIn(work_, fileName, file);
        if (created.error == ENOSPC || created.error == EDQUOT) break;
        StopOn(created, ssWrite, "cannot create a fill file");
        fillFiles_.emplace_back(fileName);
        WriteDirectWherePossible(file);
        std::uint64_t length = 0;
        const bool full = FillOneFile(file, length, chunk);
        FinishPrevious();
        if (!full) {
            for (std::int32_t pass = 2; pass <= passes; ++pass) RewritePass(file, pass, length);
            // Its last pass reaches the device while the next file is written, and is synced then.
            if (passes == 1 && !direct_) previous_ = std::move(file);
            continue;
        }
        file.Close();
        pending.push_back({fileName, length});
        // A few blocks may still be free that the full file could not take (its extent tree needs
        // a block of its own): new small files, whose first extents live in the inode, take them.
        if (length == 0 || pending.size() > kMopUpFiles) break;
        chunk = run_.fsBlock;
    }
    FinishPrevious();
    if (unsyncedDirect_ > 0) SyncFillFiles();

    FillResult result;
    platform::FreeSpace space;
    result.unfilledStatus = platform::SpaceOf(work_, space);
    result.unfilledKnown = result.unfilledStatus.ok();
    if (result.unfilledKnown) result.unfilled = space.freeBytes;
    result.reserveStatus = platform::HiddenReserve(work_.Descriptor(), result.hiddenReserve, result.uncountedReserve);
    if (result.reserveStatus.ok()) result.reserveStatus = platform::Ext4ReservedBytes(work_.Descriptor(), result.ext4Reserve);
    // The fill files' own metadata (extent blocks, the work folder's blocks) sits in blocks that
    // were free too, but ext4 writes metadata to its place only when the journal is checkpointed:
    // freed before that, those blocks would keep what they held. Elsewhere this fails harmlessly.
    platform::CheckpointJournal(work_.Descriptor(), false);
    // The files before these are done: deleting them now gives other programs room again while
    // the last ones get their remaining passes.
    if (passes > 1) {
        DeleteFillFiles(pending.size());
        run_.EnterPhase(FreeSpacePhase::Filling);
        for (const Pending& last : pending) {
            platform::File file;
            StopOn(platform::OpenFileIn(work_, last.name, true, file), ssWrite, "cannot open a fill file");
            WriteDirectWherePossible(file);
            for (std::int32_t pass = 2; pass <= passes; ++pass) RewritePass(file, pass, last.length);
        }
    }
    DeleteFillFiles(0);
    return result;
}

bool FillWriter::FillOneFile(platform::File& file, std::uint64_t& length, std::uint64_t chunk) {
    run_.status.Pass = 1;
    StartWindow(0);
    const std::unique_ptr<PassSource> source = MakeMethodSource(run_.shredder, 1, blockBytes_);
    bool syncedSinceRefusal = false;
    bool full = false;
    while (length < fileSize_) {
        run_.Tick();
        const auto want = static_cast<std::size_t>(std::min(WriteSize(chunk), fileSize_ - length));
        std::size_t written = 0;
        const Status wrote = WriteNext(file, *source, length, want, written);
        if (wrote.ok() && written > 0) {
            length += written;
            run_.status.BytesWritten += written;
            Written(file, length);
            syncedSinceRefusal = false;
            continue;
        }
        const int error = wrote.ok() ? ENOSPC : wrote.error;
        if (error == EFBIG && length > 0) break;  // the file system's file limit: the next file goes on
        if (error != ENOSPC && error != EDQUOT) StopOn(Status::Error(error), ssWrite, "cannot write a fill file");
        run_.NoteFull();
        // A sync hands back what the file system held in reserve for data not yet placed.
        if (!syncedSinceRefusal) {
            FinishPrevious();
            Sync(file);
            StartWindow(length);
            syncedSinceRefusal = true;
            continue;
        }
        if (chunk > run_.fsBlock) {
            chunk = std::max(run_.fsBlock, chunk / 2 / run_.fsBlock * run_.fsBlock);
            syncedSinceRefusal = false;
            continue;
        }
        // What the file system keeps in reserve stays: it is what lets other programs' pending
        // writes find room while the disk is full, and it is reported as not filled.
        full = true;
        break;
    }
    if (full || length == 0 || run_.status.Passes > 1) {
        Sync(file);
    } else if (direct_) {
        // On the device already, short of its cache and of the file's metadata: one sync of the
        // file system for several such files. A sync for each file, measured, cost a quarter of
        // the fill; one at the end kept the file system full while it flushed everything.
        unsyncedDirect_ += length;
        if (unsyncedDirect_ >= kDirectSyncEvery) SyncFillFiles();
    } else {
        StopOn(platform::StartWriteback(file, windowStart_, length - windowStart_), ssSync,
               "cannot write a fill file through");
    }
    return full || length == 0;
}

Status FillWriter::WriteNext(platform::File& file, PassSource& source, std::uint64_t offset, std::size_t length,
                             std::size_t& written) {
    const auto next = [&](std::size_t bytes) {
        const std::uint8_t* data = bytes <= blockBytes_ ? source.Next(bytes) : nullptr;
        if (data == nullptr) throw WipeStop{ssWrite, 0, "the method's data could not be produced"};
        return data;
    };
    if (!direct_) return file.WriteAt(offset, next(length), length, written);
    for (std::size_t at = 0; at < length; at += blockBytes_) {
        const std::size_t piece = std::min(blockBytes_, length - at);
        std::memcpy(aligned_.get() + at, next(piece), piece);
    }
    const Status wrote = file.WriteAt(offset, aligned_.get(), length, written);
    if (wrote.error != EINVAL) return wrote;
    // A length or offset the device cannot take directly (a file system block smaller than its
    // sector, the last bytes of a full file system): the rest of the file is buffered.
    direct_ = false;
    if (Status buffered = platform::SetDirectWrites(file, false); !buffered.ok()) return buffered;
    return file.WriteAt(offset, aligned_.get(), length, written);
}

void FillWriter::RewritePass(platform::File& file, std::int32_t pass, std::uint64_t length) {
    run_.status.Pass = pass;
    StartWindow(0);
    const std::unique_ptr<PassSource> source = MakeMethodSource(run_.shredder, pass, blockBytes_);
    std::uint64_t offset = 0;
    while (offset < length) {
        run_.Tick();
        const auto want = static_cast<std::size_t>(std::min(WriteSize(blockSize_), length - offset));
        std::size_t written = 0;
        const Status wrote = WriteNext(file, *source, offset, want, written);
        if (!wrote.ok() || written == 0) StopOn(Status::Error(wrote.ok() ? EIO : wrote.error), ssWrite, "cannot write a fill file");
        offset += written;
        run_.status.BytesWritten += written;
        Written(file, offset);
    }
    Sync(file);
}

void FillWriter::Written(platform::File& file, std::uint64_t end) {
    if (end - windowStart_ < kSyncEvery) return;
    Status status = platform::StartWriteback(file, windowStart_, end - windowStart_);
    if (status.ok() && previousLength_ > 0) status = platform::AwaitWriteback(file, previousStart_, previousLength_);
    StopOn(status, ssSync, "cannot write a fill file through");
    previousStart_ = windowStart_;
    previousLength_ = end - windowStart_;
    windowStart_ = end;
}

void FillWriter::FinishPrevious() {
    if (!previous_.IsOpen()) return;
    Sync(previous_);
    previous_.Close();
}

void FillWriter::SyncFillFiles() {
    StopOn(platform::SyncFileSystemOf(work_), ssSync, "cannot sync the fill files");
    unsyncedDirect_ = 0;
}

void FillWriter::DeleteFillFiles(std::size_t keepLast) {
    run_.EnterPhase(FreeSpacePhase::Deleting);
    while (fillFiles_.size() > keepLast) {
        const Status gone = platform::RemoveAt(work_, fillFiles_.front(), false);
        if (gone.error != ENOENT) StopOn(gone, ssDelete, "cannot delete a fill file");
        fillFiles_.erase(fillFiles_.begin());
        run_.EndFull();
    }
}

}  // namespace

FillResult Fill(WipeRun& run, const platform::Folder& work, const FillSettings& settings) {
    FillWriter writer(run, work, settings);
    return writer.Run();
}

}  // namespace vantor::free_space
