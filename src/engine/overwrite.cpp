// The item overwrite: one file (or one whole block device) rewritten in place, pass after pass,
// every pass on the device before the next one starts and before the item is scrubbed.

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "text/format.h"

namespace vantor {

namespace {

using platform::EntryKind;

// Raised by the cancellation check and caught by OverwriteItem itself, like any other exception
// of the overwrite.
class UserCancelled : public std::runtime_error {
public:
    UserCancelled() : std::runtime_error("User cancelled") {}
};

// Within a pass, the data written so far is pushed to the device every so many bytes: the final
// sync of a pass then waits for at most this much, so the window is never frozen for long and a
// Cancel is seen soon, and the page cache is not filled with a whole pass of dirty data.
constexpr std::uint64_t kSyncEvery = 64ull << 20;

// What each kind of entry gets when it is handed to the overwrite directly.
enum class Treatment {
    Overwrite,  // a regular file or a block device; a missing path fails when it is opened
    NameOnly,   // links, FIFOs and sockets are never opened: their name is all there is to scrub
    Refuse,     // directories, character devices: nothing is touched
};

Treatment TreatmentOf(EntryKind kind) {
    switch (kind) {
        case EntryKind::Regular:
        case EntryKind::BlockDevice:
        case EntryKind::Missing: return Treatment::Overwrite;
        case EntryKind::Symlink:
        case EntryKind::Fifo:
        case EntryKind::Socket: return Treatment::NameOnly;
        default: return Treatment::Refuse;
    }
}

// The bytes that every pass covers.
struct PassRange {
    std::uint64_t start = 0;
    std::int64_t length = 0;  // 0: every pass runs, nothing is written
};

// Rounds the item up to whole clusters (each pass also covers the slack behind the end of the
// file, which therefore grows to its last cluster's end) and cuts out the segment when asked.
// False when the size does not fit a signed 64-bit count.
bool PlanRange(std::uint64_t size, std::uint32_t cluster, bool segmentOnly, std::uint64_t segmentOffset,
               std::uint64_t segmentLength, PassRange& range) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (cluster > 1 && size % cluster != 0) {
        const std::uint64_t slack = cluster - size % cluster;
        if (size > kMax - slack) return false;
        size += slack;
    }
    if (size > kMax) return false;
    range = {0, static_cast<std::int64_t>(size)};
    if (segmentOnly) {
        range.start = segmentOffset;
        const std::uint64_t rest = segmentOffset >= size ? 0 : size - segmentOffset;
        // Compared unsigned: a huge segment length means "to the end", never "nothing".
        range.length = static_cast<std::int64_t>(std::min(rest, segmentLength));
    }
    return true;
}

// One call of OverwriteItem: its progress view, the open item and the pass block. The item is
// closed before the view is released, and whatever was written is synced before it is closed, so
// that a scrub after an interrupted pass cannot truncate away data that never reached the device.
class ItemOverwrite {
public:
    ItemOverwrite(TShredder& shredder, std::string item, ProgressView* outer)
        : shredder_(shredder), item_(std::move(item)), outer_(outer) {}
    ~ItemOverwrite() {
        if (file_.IsOpen() && unsynced_) file_.SyncData();
    }
    ItemOverwrite(const ItemOverwrite&) = delete;
    ItemOverwrite& operator=(const ItemOverwrite&) = delete;

    // May throw: a cancellation, a handler's exception, an allocation.
    void Run(EntryKind kind, bool segmentOnly, bool silent);
    bool Failed() const { return failed_; }

private:
    bool Overwrite(EntryKind kind, bool segmentOnly);
    bool Open(bool blockDevice);
    void StartPass(std::int32_t pass, std::int32_t total);
    bool WritePass(std::int32_t pass, const PassRange& range);
    bool Generate(std::int32_t pass);
    bool WriteChunk(std::uint64_t offset, std::size_t chunk, std::size_t& written);
    void PumpMessages();
    void CheckForCancel();

    TShredder& shredder_;
    const std::string item_;
    ProgressView* const outer_;
    std::unique_ptr<ProgressView> view_;
    platform::File file_;  // declared after the view: closed first
    TShredBlock block_;
    std::size_t blockSize_ = 0;
    bool blockDevice_ = false;
    bool unsynced_ = false;
    bool failed_ = false;
};

void ItemOverwrite::Run(EntryKind kind, bool segmentOnly, bool silent) {
    if (shredder_.ProgressFactory) view_ = shredder_.ProgressFactory();
    if (!view_) view_ = std::make_unique<UnseenProgressView>();
    view_->SetEstimateShown(true);
    if (!silent) view_->Show();
    switch (TreatmentOf(kind)) {
        case Treatment::NameOnly: return;
        case Treatment::Refuse: failed_ = true; return;
        case Treatment::Overwrite: failed_ = !Overwrite(kind, segmentOnly); return;
    }
}

bool ItemOverwrite::Overwrite(EntryKind kind, bool segmentOnly) {
    // The read-only attribute would refuse the open; only a regular file carries one.
    if (kind == EntryKind::Regular) platform::SetAttributes(item_, 0);
    // No block to write from: nothing could be destroyed, and a loop would make no progress.
    if (shredder_.IntFileBufferSize <= 0) return false;
    blockSize_ = static_cast<std::size_t>(shredder_.IntFileBufferSize);
    if (!Open(kind == EntryKind::BlockDevice)) return false;

    std::uint64_t size = 0;
    if (!file_.Size(size).ok()) return false;
    // A device is written whole, sector after sector: it has no slack to cover.
    const std::uint32_t cluster = blockDevice_ ? 1 : shredder_.ClusterSizeOfPath(item_);
    PassRange range;
    if (!PlanRange(size, cluster, segmentOnly, shredder_.IntSegmentOffset, shredder_.IntSegmentLength, range))
        return false;
    view_->SetRangeLow64(0);
    view_->SetRangeHigh64(range.length);

    const std::int32_t total = shredder_.PassTotal();
    for (std::int32_t pass = 1; pass <= total; ++pass) {
        StartPass(pass, total);
        if (!WritePass(pass, range)) return false;
        // The pass must be on the device before the next one rewrites the same bytes.
        if (!file_.SyncData().ok()) return false;
        unsynced_ = false;
    }
    return true;
}

// Plain writes and a data sync per pass: measured faster than O_DSYNC and than O_DIRECT on ext4
// over a loop device, and every pass is on the device before the next one starts.
bool ItemOverwrite::Open(bool blockDevice) {
    const platform::Status status = platform::OpenExclusive(item_, file_, platform::WriteThrough::None);
    // The entry may have been swapped for another kind since it was looked at.
    if (!status.ok() || file_.IsBlockDevice() != blockDevice) return false;
    blockDevice_ = blockDevice;
    return true;
}

void ItemOverwrite::StartPass(std::int32_t pass, std::int32_t total) {
    const std::string title =
        shredder_.OnOverwriteDataReq ? TranslateText("Custom") : ShredMethodTitle(shredder_.IntMethod);
    view_->SetCaption(
        FormatNumbered(TranslateText("Eraser Progress (%1 pass %2/%3) %4"), {title, pass, total, item_}));
    view_->SetPosition64(0);
    if (shredder_.OnStartingFileOverwritePass) shredder_.OnStartingFileOverwritePass(shredder_, item_, pass, total);
    PumpMessages();
    CheckForCancel();
}

bool ItemOverwrite::WritePass(std::int32_t pass, const PassRange& range) {
    block_.resize(blockSize_);
    // Without a handler the pass repeats one block over the whole item.
    if (!shredder_.OnOverwriteDataReq && !Generate(pass)) return false;
    std::int64_t remaining = range.length;
    std::uint64_t sinceSync = 0;
    while (remaining > 0) {
        view_->SetPosition64(view_->RangeHigh64() - remaining);
        PumpMessages();
        CheckForCancel();
        if (shredder_.OnOverwriteDataReq && !Generate(pass)) return false;
        const std::size_t chunk =
            static_cast<std::uint64_t>(remaining) < blockSize_ ? static_cast<std::size_t>(remaining) : blockSize_;
        // A handler that shortened the block cannot supply the chunk; never read past it.
        if (block_.size() < chunk) return false;
        std::size_t written = 0;
        if (!WriteChunk(range.start + static_cast<std::uint64_t>(range.length - remaining), chunk, written))
            return false;
        remaining -= static_cast<std::int64_t>(written);
        sinceSync += written;
        if (sinceSync >= kSyncEvery && remaining > 0) {
            if (!file_.SyncData().ok()) return false;
            sinceSync = 0;
        }
    }
    return true;
}

bool ItemOverwrite::Generate(std::int32_t pass) {
    return shredder_.GeneratePassBlock(pass, block_);
}

bool ItemOverwrite::WriteChunk(std::uint64_t offset, std::size_t chunk, std::size_t& written) {
    unsynced_ = true;
    const platform::Status status = file_.WriteAt(offset, block_.data(), chunk, written);
    // A write that reports success without progress would never end the pass.
    return status.ok() && written > 0;
}

void ItemOverwrite::PumpMessages() {
    if (shredder_.ProcessMessages) shredder_.ProcessMessages();
}

void ItemOverwrite::CheckForCancel() {
    bool cancelled = view_->CancelRequested() || (outer_ && outer_->CancelRequested());
    if (!cancelled && shredder_.OnCheckForUserCancel) shredder_.OnCheckForUserCancel(shredder_, cancelled);
    if (cancelled) throw UserCancelled();
}

}  // namespace

TShredOutcome TShredder::OverwriteItem(const std::string& Item, bool SegmentOnly, bool Silent,
                                       ProgressView* OuterProgress, bool OverwriteOnly) {
    const EntryKind kind = platform::KindOf(Item);
    bool failed = false;
    bool interrupted = false;
    {
        ItemOverwrite overwrite(*this, Item, OuterProgress);
        try {
            overwrite.Run(kind, SegmentOnly, Silent);
        } catch (...) {
            interrupted = true;
        }
        failed = overwrite.Failed();
    }
    // A directory handed here would lose its contents unoverwritten; a device node is not the
    // data, and removing it would harm the system. Both stay where they are.
    const bool scrub = TreatmentOf(kind) != Treatment::Refuse && kind != EntryKind::BlockDevice;
    if (!OverwriteOnly && scrub) ScrubAndDelete(Item);
    if (failed) return soFailed;
    return interrupted ? soInterrupted : soDone;
}

std::uint32_t TShredder::ClusterSizeOfPath(const std::string& path) const {
    // Relative paths have no drive to ask, as network and device paths had none.
    if (path.empty() || path.front() != platform::kSeparator) return 1;
    return platform::ClusterSize(path);
}

bool TShredder::IsRawDevicePath(const std::string& path) const { return path.find("\\\\.\\") != std::string::npos; }

char TShredder::DeviceDriveLetter(const std::string& path) const {
    return IsRawDevicePath(path) && path.size() > 4 ? path[4] : '\0';
}

}  // namespace vantor
