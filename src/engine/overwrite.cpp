// The item overwrite: one file (or one whole block device) rewritten in place, pass after pass,
// every pass on the device before the next one starts and before the item is scrubbed.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/pass_data.h"
#include "engine/random.h"
#include "engine/shred_run.h"
#include "engine/shredder.h"
#include "engine/storage_use.h"
#include "platform/block_use.h"
#include "platform/platform.h"
#include "text/format.h"

namespace vantor {

namespace {

using platform::EntryKind;

// The data of one pass of the shredder's method, or of its custom-data handler.
class MethodSource : public PassSource {
public:
    // `keepHashes`: the pass will be read back, and a custom handler's blocks cannot be had again.
    MethodSource(TShredder& shredder, std::int32_t pass, std::size_t blockSize, bool keepHashes)
        : shredder_(shredder), pass_(pass), block_(blockSize), keepHashes_(keepHashes) {
        if (shredder_.OnOverwriteDataReq) {
            kind_ = Kind::Custom;
        } else if (IsRandomPass(shredder_.IntMethod, pass)) {
            kind_ = Kind::Random;
            seed_ = SharedRandom::DrawSeed();
            StartStream();
        } else {
            kind_ = Kind::Fixed;
            fixedOk_ = shredder_.GeneratePassBlock(pass_, block_);
        }
    }

    const std::uint8_t* Next(std::size_t length) override {
        switch (kind_) {
            case Kind::Custom:
                // The handler decides every block and may hand back another array; never read
                // past what it gave.
                if (!shredder_.GeneratePassBlock(pass_, block_) || block_.size() < length) return nullptr;
                if (keepHashes_) hashes_.push_back(HashBlock(block_.data(), length));
                return block_.data();
            case Kind::Random: return NextRandom(length);
            case Kind::Fixed: return fixedOk_ ? block_.data() : nullptr;
        }
        return nullptr;
    }

    bool Rewind() override {
        if (kind_ == Kind::Random) StartStream();
        return kind_ != Kind::Custom;
    }

    std::uint64_t BlockHash(std::size_t index) const override {
        return index < hashes_.size() ? hashes_[index] : 0;
    }

private:
    enum class Kind { Custom, Random, Fixed };
    TShredder& shredder_;
    const std::int32_t pass_;
    // A random block is drawn once per pass; before every write, the first eight bytes of each of
    // its 512-byte sectors are drawn anew (a fresh word for the block, mixed with the sector's
    // place), so that no two blocks and no two sectors of the pass are alike, and storage that
    // deduplicates or compresses must keep every one. Drawing each whole block anew made the
    // writer the bottleneck of a fast disk (about a tenth of the pass on two cores).
    void StartStream() {
        stream_.Seed(seed_);
        stream_.Fill(block_.data(), block_.size());
    }

    const std::uint8_t* NextRandom(std::size_t length) {
        std::uint64_t word = 0;
        stream_.Fill(reinterpret_cast<std::uint8_t*>(&word), sizeof word);
        for (std::size_t offset = 0; offset < length; offset += kSector) {
            std::uint64_t mixed = word + offset;
            mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
            mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
            mixed ^= mixed >> 31;
            std::memcpy(block_.data() + offset, &mixed, std::min(sizeof mixed, length - offset));
        }
        return block_.data();
    }

    static constexpr std::size_t kSector = 512;
    TShredBlock block_;
    const bool keepHashes_;
    Kind kind_ = Kind::Fixed;
    SharedRandom stream_;
    std::uint64_t seed_ = 0;
    bool fixedOk_ = false;
    std::vector<std::uint64_t> hashes_;
};

bool VerifiesPass(const TShredder& shredder, std::int32_t pass, std::int32_t total) {
    return shredder.IntVerify == vmAllPasses || (shredder.IntVerify == vmLastPass && pass == total);
}

void CheckForCancel(TShredder& shredder, const ProgressView& view, const ProgressView* outer) {
    bool cancelled = view.CancelRequested() || (outer && outer->CancelRequested());
    if (!cancelled && shredder.OnCheckForUserCancel) shredder.OnCheckForUserCancel(shredder, cancelled);
    if (cancelled) throw UserCancelled();
}

void PumpMessages(TShredder& shredder) {
    if (shredder.ProcessMessages) shredder.ProcessMessages();
}

// Before every block, written or read back: the bar moves, the host's messages run, and a cancel
// is seen (thrown).
PassCallbacks BlockCallbacks(TShredder& shredder, ProgressView& view, const PassPlan& plan,
                             const EntryOptions& options) {
    PassCallbacks callbacks;
    callbacks.BeforeBlock = [&shredder, &view, &options, length = plan.Bytes()](std::uint64_t done) {
        view.SetPosition64(view.RangeHigh64() - static_cast<std::int64_t>(length - done));
        PumpMessages(shredder);
        CheckForCancel(shredder, view, options.outer);
    };
    return callbacks;
}

// Reads a synced pass back; a byte that differs fails the item, which then stays to be erased
// again. May throw a cancel.
StepResult Verify(TShredder& shredder, platform::File& file, const std::string& path, const PassPlan& plan,
                  std::size_t blockSize, PassSource& source, std::int32_t pass, std::int32_t total,
                  const EntryOptions& options, ProgressView& view, TShredReport& report) {
    view.SetCaption(FormatNumbered(TranslateText("Eraser Verifying (pass %1/%2) %3"), {pass, total, path}));
    view.SetPosition64(0);
    if (shredder.OnStartingVerify) shredder.OnStartingVerify(shredder, path, pass, total);
    PumpMessages(shredder);
    CheckForCancel(shredder, view, options.outer);
    const PassCallbacks callbacks = BlockCallbacks(shredder, view, plan, options);
    VerifyResult result;
    const StepResult read = VerifyPass(file, plan.ranges, blockSize, source, callbacks, result);
    report.Verify = shredder.IntVerify;
    report.VerifyMethod = result.direct ? "direct" : "dropped-cache";
    if (!read.ok()) {
        report.Verified = false;
        return read;
    }
    if (result.badBytes > 0) {
        report.Verified = false;
        report.FirstBadOffset = result.firstBad;
        report.BadBytes = result.badBytes;
        return StepResult::Fail(ssVerify, 0,
                                "pass " + std::to_string(pass) + " did not read back as written: " +
                                    std::to_string(result.badBytes) + " bytes differ, the first at offset " +
                                    std::to_string(result.firstBad));
    }
    report.Verified = true;
    return {};
}

// The passes themselves; may throw (a cancel, a handler's exception).
StepResult RunPasses(TShredder& shredder, platform::File& file, const std::string& path, const PassPlan& plan,
                     const EntryOptions& options, ProgressView& view, TShredReport& report) {
    const std::int32_t total = shredder.PassTotal();
    // The custom handler is promised blocks of the buffer's size; the built-in data needs no more
    // than the item's longest stretch of data, which spares a small file a whole buffer per pass.
    const auto bufferSize = static_cast<std::size_t>(shredder.IntFileBufferSize);
    const std::size_t blockSize =
        shredder.OnOverwriteDataReq ? bufferSize
                                    : static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(bufferSize, plan.Largest())));
    const std::string title =
        shredder.OnOverwriteDataReq ? TranslateText("Custom") : TranslateText(ShredMethodTitle(shredder.IntMethod));
    for (std::int32_t pass = 1; pass <= total; ++pass) {
        view.SetCaption(FormatNumbered(TranslateText("Eraser Progress (%1 pass %2/%3) %4"), {title, pass, total, path}));
        view.SetPosition64(0);
        if (shredder.OnStartingFileOverwritePass) shredder.OnStartingFileOverwritePass(shredder, path, pass, total);
        PumpMessages(shredder);
        CheckForCancel(shredder, view, options.outer);

        const bool verify = VerifiesPass(shredder, pass, total);
        MethodSource source(shredder, pass, blockSize, verify);
        PassCallbacks callbacks = BlockCallbacks(shredder, view, plan, options);
        const std::uint64_t before = report.BytesOverwritten;
        callbacks.Written = [&](std::uint64_t done) { report.BytesOverwritten = before + done; };
        callbacks.TryDirect = !file.IsBlockDevice();
        if (StepResult result = WritePass(file, plan.ranges, blockSize, source, callbacks); !result.ok()) return result;
        ++report.PassesCompleted;
        if (verify) {
            if (StepResult result = Verify(shredder, file, path, plan, blockSize, source, pass, total, options, view, report);
                !result.ok())
                return result;
        }
    }
    return {};
}

}  // namespace

std::unique_ptr<PassSource> MakeMethodSource(TShredder& shredder, std::int32_t passNumber, std::size_t blockSize,
                                             bool keepHashes) {
    return std::make_unique<MethodSource>(shredder, passNumber, blockSize, keepHashes);
}

std::unique_ptr<ProgressView> MakeProgressView(TShredder& shredder, bool silent) {
    std::unique_ptr<ProgressView> view;
    if (shredder.ProgressFactory) view = shredder.ProgressFactory();
    if (!view) view = std::make_unique<UnseenProgressView>();
    view->SetEstimateShown(true);
    if (!silent) view->Show();
    return view;
}

StepResult OverwriteOpenItem(ShredRun& run, platform::File& file, const std::string& path, std::uint64_t size,
                             std::uint32_t cluster, const EntryOptions& options, ProgressView& view,
                             TShredReport& report) {
    TShredder& shredder = run.Shredder();
    report.PassesTotal = shredder.PassTotal();
    // No pass, or no block to write from: nothing would be destroyed, yet the item would go.
    if (report.PassesTotal < 1) return StepResult::Fail(ssBadInput, 0, "the method has no passes to write");
    if (shredder.IntFileBufferSize <= 0) return StepResult::Fail(ssBadInput, 0, "the buffer size is not positive");

    PassPlan plan;
    if (!PlanPass(file.Descriptor(), file.IsBlockDevice(), size, cluster, options.segmentOnly, shredder.IntSegmentOffset,
                  shredder.IntSegmentLength, plan))
        return StepResult::Fail(ssSize, EOVERFLOW);
    report.DataBytes = plan.Bytes();
    view.SetRangeLow64(0);
    view.SetRangeHigh64(static_cast<std::int64_t>(report.DataBytes));

    try {
        if (StepResult result = RunPasses(shredder, file, path, plan, options, view, report); !result.ok())
            return result;
    } catch (const UserCancelled&) {
        return StepResult::Fail(ssCancelled, 0, "cancelled by the user");
    } catch (const std::exception& error) {
        return StepResult::Fail(ssOther, 0, error.what());
    } catch (...) {
        return StepResult::Fail(ssOther, 0, "an unknown error");
    }

    // A file that grew while it was overwritten has bytes no pass reached.
    if (!file.IsBlockDevice()) {
        platform::EntryInfo now;
        if (const platform::Status status = platform::StatOf(file.Descriptor(), now); !status.ok())
            return StepResult::Fail(ssSize, status.error);
        if (now.size > std::max(size, plan.span.start + plan.span.length))
            return StepResult::Fail(ssChanged, 0, "the file grew while it was overwritten");
    }
    return {};
}

TShredOutcome TShredder::OverwriteItem(const std::string& Item, bool SegmentOnly, bool Silent,
                                       ProgressView* OuterProgress, bool OverwriteOnly) {
    ShredRun run(*this);
    NamedItem named;
    TShredOutcome outcome = soFailed;
    if (!ResolveNamed(run, Item, named, outcome)) return outcome;

    EntryOptions options;
    options.segmentOnly = SegmentOnly;
    options.silent = Silent;
    options.outer = OuterProgress;
    options.overwriteOnly = OverwriteOnly;

    TShredReport report;
    report.Path = named.Path();
    report.Kind = named.info.kind;
    if (named.info.kind == EntryKind::Directory)
        return run.Fail(report, StepResult::Fail(ssOpen, EISDIR));
    if (named.trailingSeparator)
        return run.Fail(report, StepResult::Fail(ssBadInput, ENOTDIR));
    if (named.info.kind != EntryKind::BlockDevice) return ShredEntry(run, named.Ref(), options);

    // A raw device is written whole, sector after sector: it has no slack to cover, and its node
    // is not the data, so it stays. O_EXCL refuses a device that is mounted or claimed itself;
    // what uses it under another name (a loop device over the same image, a partition's disk, a
    // mapping on it) is found first.
    report.LeftInPlace = true;
    std::uint64_t number = 0;
    if (const platform::Status status = platform::BlockDeviceNumberAt(named.parent, named.name, number); !status.ok())
        return run.Fail(report, StepResult::Fail(ssOpen, status.error));
    if (const std::string inUse = run.Uses().BlockDeviceInUse(number); !inUse.empty())
        return run.Fail(report, StepResult::Fail(ssRefusedKind, 0, inUse));
    const std::unique_ptr<ProgressView> view = MakeProgressView(*this, Silent);
    platform::File device;
    if (const platform::Status status = platform::OpenExclusive(report.Path, device); !status.ok())
        return run.Fail(report, StepResult::Fail(ssOpen, status.error));
    platform::FileFacts opened;
    if (!device.IsBlockDevice() || !platform::QueryFileFacts(device.Descriptor(), opened).ok() || opened.rdev != number)
        return run.Fail(report, StepResult::Fail(ssChanged, 0, "no longer the block device that was looked at"));
    if (const platform::Status status = device.Size(report.Size); !status.ok())
        return run.Fail(report, StepResult::Fail(ssSize, status.error));
    // A drive without its medium, or a loop device with nothing attached: nothing was erased.
    if (report.Size == 0)
        return run.Fail(report, StepResult::Fail(ssSize, ENOMEDIUM, "the device holds no data (no medium, or nothing attached)"));
    run.JudgeStorage(device.Descriptor(), report);
    // Only a segment of the device is written: it must never read as a whole erase.
    report.Segment = SegmentOnly;
    const StepResult result = OverwriteOpenItem(run, device, report.Path, report.Size, 1, options, *view, report);
    if (!result.ok()) {
        report.LeftInPlace = true;
        return run.Fail(report, result, result.step == ssCancelled ? soInterrupted : soFailed);
    }
    report.LeftInPlace = true;
    report.Outcome = soDone;
    return run.Emit(report);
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
