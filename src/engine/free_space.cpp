// The free-space wipe as one run: the settings taken from the shredder, the work area made, the
// fill, the names, everything removed again, and the one report with a verdict that says what
// the wipe could not reach. Every way the run ends is a WipeStop caught here, once.

#include "engine/free_space.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "engine/external_command.h"
#include "engine/free_space_run.h"
#include "engine/random.h"
#include "engine/storage.h"

namespace vantor {

namespace free_space {

namespace {

using platform::Status;

// With the smart size, fill files are made large enough that about this many fill the free space.
constexpr std::uint64_t kSmartFileCount = 64;
// No fill file grows beyond this, so that file systems with a 4 GiB file limit never refuse it.
constexpr std::uint64_t kMaxFillFile = 1024 * kMiB;
constexpr std::uint64_t kDefaultFillFile = 50 * kMiB;
constexpr std::uint64_t kMaxBlock = 16 * kMiB;
constexpr std::uint64_t kDefaultBlock = 1 * kMiB;
constexpr std::uint64_t kMinNames = 1024;
// mkfs.xfs (xfsprogs 5.15 and later) makes no log smaller than this.
constexpr std::uint64_t kMinXfsLogBytes = 64 * kMiB;
// Free space left unfilled below this many blocks is what a full file system always keeps for
// the files' own metadata at the moment it refuses; it is not worth a warning.
constexpr std::uint64_t kUnfilledSlackBlocks = 64;
constexpr std::chrono::milliseconds kTellEvery{50};
constexpr const char* kNameAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint32_t kNameAlphabetSize = 36;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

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

void AddReason(std::string& reasons, const std::string& reason) {
    reasons += (reasons.empty() ? "" : "; ") + reason;
}

// What the fill could not reach, in words, with its size; and whether a fact it needed was
// missing (then nothing better than "unknown" may be said).
void JudgeFill(const FillResult& fill, std::uint64_t fsBlock, std::string& unreached, std::string& missing) {
    if (!fill.unfilledKnown) {
        AddReason(missing, "the free space left after the fill could not be read: " + SystemErrorText(fill.unfilledStatus.error));
    } else {
        const std::uint64_t left = fill.unfilled + fill.hiddenReserve;
        if (left > kUnfilledSlackBlocks * fsBlock) {
            std::string why = std::to_string(left) + " bytes of free space could not be filled";
            if (fill.ext4Reserve > 0)
                why += " (" + std::to_string(std::min(fill.ext4Reserve, left)) +
                       " of them ext4's reserved clusters, which let other programs' pending writes find room on a "
                       "full disk and are left alone)";
            else if (fill.hiddenReserve > 0)
                why += " (" + std::to_string(fill.hiddenReserve) + " of them XFS's reserved pool)";
            else
                why += " (space the file system keeps for the superuser or for its own metadata)";
            AddReason(unreached, why);
        }
    }
    if (!fill.reserveStatus.ok() && fill.reserveStatus.error != ENOENT)
        AddReason(missing, "what the file system keeps in reserve could not be read: " + SystemErrorText(fill.reserveStatus.error));
    if (fill.uncountedReserve)
        AddReason(unreached, "XFS keeps further free blocks in every allocation group for its own metadata, which no "
                             "file can take: what was deleted into them stays");
}

class FreeSpaceWipe {
public:
    FreeSpaceWipe(TShredder& shredder, const FreeSpaceProgress& progress) : shredder_(shredder), progress_(progress) {}

    // Throws WipeStop; the work area is gone (or marked for the next start) when it returns.
    void Run(const std::string& folder, TShredReport& report);

private:
    TShredder& shredder_;
    const FreeSpaceProgress& progress_;
};

void FreeSpaceWipe::Run(const std::string& folder, TShredReport& report) {
    platform::Folder parent;
    if (Status opened = platform::OpenFolderPath(folder, parent); !opened.ok())
        throw WipeStop{ssOpen, opened.error, SystemErrorText(opened.error)};
    StopOn(CleanLeftovers(parent, nullptr), ssDelete, "the work of an earlier wipe cannot be removed");
    WipeRun run(shredder_, progress_, parent);
    platform::FreeSpace space;
    StopOn(platform::SpaceOf(parent, space), ssSize, "cannot read the free space");

    run.fsBlock = std::max<std::uint64_t>(space.blockSize, 512);
    const std::uint64_t asked = shredder_.IntFreeSpcFileCreationBlkSize > 0
                                    ? static_cast<std::uint64_t>(shredder_.IntFreeSpcFileCreationBlkSize)
                                    : kDefaultBlock;
    FillSettings settings;
    settings.blockSize = std::max(run.fsBlock, std::min(asked, kMaxBlock) / run.fsBlock * run.fsBlock);
    std::uint64_t fileSize = shredder_.IntFreeSpcFileSize > 0 ? static_cast<std::uint64_t>(shredder_.IntFreeSpcFileSize)
                                                               : kDefaultFillFile;
    if (shredder_.IntFreeSpcSmartFileSize) fileSize = std::max(fileSize, space.freeBytes / kSmartFileCount);
    settings.fileSize = std::max(settings.blockSize, RoundUp(std::min(fileSize, kMaxFillFile), run.fsBlock));

    run.status.Passes = shredder_.PassTotal();
    run.status.BytesToWrite = space.freeBytes * static_cast<std::uint64_t>(run.status.Passes);
    run.status.FreeBytesLeft = space.freeBytes;
    const std::uint64_t journalBytes = FreeSpaceJournalBytes(space.totalBytes);
    run.status.NamesBound = progress_.NameBound ? progress_.NameBound
                                                : FreeSpaceNameBound(space.totalBytes, space.blockSize, space.freeInodes);
    report.Size = space.freeBytes;

    WorkArea area(parent);
    area.Create();
    const FillResult fill = Fill(run, area.Folder(), settings);
    report.BytesOverwritten = run.status.BytesWritten;
    report.PassesCompleted = run.status.Passes;
    // They stay while the journal is pushed round, so that the folder reaches its home blocks
    // while it is full of them.
    FillFolderSlack(run, area);
    const bool checkpointed = WriteNames(run, area.Folder(), journalBytes);

    run.EnterPhase(FreeSpacePhase::Deleting);
    StopOn(area.Remove(), ssDelete, "cannot remove the work folder");

    std::string unreached, missing;
    JudgeFill(fill, run.fsBlock, unreached, missing);
    if (checkpointed) {
        if (Status zeroed = platform::CheckpointJournal(parent.Descriptor(), true); !zeroed.ok())
            AddReason(unreached, "the journal could not be cleared: " + SystemErrorText(zeroed.error));
    }
    // The device below may keep what the file system freed elsewhere (wear levelling, copy on
    // write, a snapshot): the storage check of the folder says so, or why it cannot tell.
    StorageCheck storage;
    const StorageAssessment assessed = storage.AssessPath(folder);
    if (assessed.Verdict == svCopiesMayRemain || assessed.Verdict == svNotReachable) AddReason(unreached, assessed.Summary());
    else if (assessed.Verdict == svUnknown)
        AddReason(missing, assessed.Reason.empty() ? "the storage under the folder could not be judged" : assessed.Summary());
    if (!unreached.empty()) {
        report.Storage = svCopiesMayRemain;
        report.StorageReason = unreached + (missing.empty() ? "" : "; " + missing);
    } else if (!missing.empty()) {
        report.Storage = svUnknown;
        report.StorageReason = missing;
    } else {
        report.Storage = svInPlace;
        report.StorageReason = assessed.Summary();
    }

    if (progress_.TrimAfterWipe) {
        run.EnterPhase(FreeSpacePhase::Trimming);
        run.Tick();
        if (Status trimmed = progress_.TrimAfterWipe(folder); !trimmed.ok())
            throw WipeStop{ssOther, trimmed.error,
                           "the free space was wiped, but trimming it failed: " + SystemErrorText(trimmed.error)};
    }
    // A cancel that came in the last phase is a cancel all the same: never reported as done.
    run.Tick();
    run.EnterPhase(FreeSpacePhase::Finished);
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

void StopOn(platform::Status status, TShredStep step, const std::string& what) {
    if (!status.ok()) throw WipeStop{step, status.error, what + ": " + SystemErrorText(status.error)};
}

std::string RandomName(std::size_t length) {
    std::string name(length, 'a');
    const auto lock = SharedRandom::Lock();
    for (char& c : name) c = kNameAlphabet[SharedRandom::Instance().Below(kNameAlphabetSize)];
    return name;
}

void WipeRun::Tick() {
    if (shredder.ProcessMessages) shredder.ProcessMessages();
    bool cancelled = false;
    if (shredder.OnCheckForUserCancel) shredder.OnCheckForUserCancel(shredder, cancelled);
    if (cancelled) throw WipeStop{ssCancelled, 0, "the user cancelled"};
    Tell();
}

void WipeRun::EnterPhase(FreeSpacePhase phase) {
    status.Phase = phase;
    Tell();
}

void WipeRun::NoteFull() {
    if (full_) return;
    full_ = true;
    fullSince_ = Clock::now();
}

void WipeRun::EndFull() {
    if (!full_) return;
    full_ = false;
    status.SecondsFull += std::chrono::duration<double>(Clock::now() - fullSince_).count();
}

void WipeRun::Tell() {
    if (!progress.OnStatus) return;
    // A display needs no more than this; a change of phase, or of the file system being full,
    // is told at once.
    const Clock::time_point now = Clock::now();
    if (status.Full == full_ && status.Phase == toldPhase_ && status.Phase != FreeSpacePhase::Finished &&
        now - lastTold_ < kTellEvery)
        return;
    lastTold_ = now;
    toldPhase_ = status.Phase;
    status.Full = full_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (elapsed > 0) status.BytesPerSecond = static_cast<double>(status.BytesWritten) / elapsed;
    if (status.Phase == FreeSpacePhase::Filling) {
        platform::FreeSpace space;
        if (platform::SpaceOf(parent, space).ok()) status.FreeBytesLeft = space.freeBytes;
        status.SecondsLeft = status.BytesPerSecond > 0 && status.BytesToWrite >= status.BytesWritten
                                 ? static_cast<double>(status.BytesToWrite - status.BytesWritten) / status.BytesPerSecond
                                 : -1;
    } else if (status.Phase != FreeSpacePhase::Names) {
        status.SecondsLeft = status.Phase == FreeSpacePhase::Finished ? 0 : -1;
    }
    progress.OnStatus(status);
}

}  // namespace free_space

TShredOutcome WipeFreeSpace(TShredder& shredder, const std::string& folder, const FreeSpaceProgress& progress) {
    TShredReport report;
    report.Path = folder;
    report.Kind = platform::EntryKind::Directory;
    report.PassesTotal = shredder.FreeUseInt ? shredder.PassTotal() : 0;
    auto deliver = [&](TShredOutcome outcome) {
        report.Outcome = outcome;
        if (outcome != soDone) report.LeftInPlace = true;
        // A verdict never goes out without its reason.
        if (report.StorageReason.empty()) {
            report.Storage = svUnknown;
            report.StorageReason = outcome != soDone ? "the wipe did not finish: what was deleted may remain"
                                   : shredder.FreeUseInt ? "what the wipe reached could not be judged"
                                                         : "an external command did the wipe: what it reached is not known";
        }
        if (shredder.OnItemReport) shredder.OnItemReport(shredder, report);
        return outcome;
    };
    if (folder.empty() || report.PassesTotal < 0 || (shredder.FreeUseInt && report.PassesTotal == 0)) {
        report.Step = ssBadInput;
        report.Reason = folder.empty() ? "no folder was named" : "the method has no passes";
        return deliver(soFailed);
    }
    if (!shredder.FreeUseInt) return deliver(free_space::RunExternal(shredder, folder, report));

    free_space::FreeSpaceWipe wipe(shredder, progress);
    try {
        wipe.Run(folder, report);
        return deliver(soDone);
    } catch (const free_space::WipeStop& stop) {
        report.Step = stop.step;
        report.Error = stop.error;
        report.Reason = stop.reason;
        return deliver(stop.step == ssCancelled ? soInterrupted : soFailed);
    } catch (const std::exception& error) {
        report.Step = ssOther;
        report.Reason = error.what();
        return deliver(soFailed);
    }
}

platform::Status CleanLeftoverFreeSpaceWork(const std::string& folder, int* removed) {
    if (removed) *removed = 0;
    platform::Folder parent;
    if (platform::Status opened = platform::OpenFolderPath(folder, parent); !opened.ok()) return opened;
    return free_space::CleanLeftovers(parent, removed);
}

std::uint64_t FreeSpaceJournalBytes(std::uint64_t totalBytes) {
    return std::max(free_space::kMinXfsLogBytes, free_space::DefaultExt4JournalBytes(totalBytes));
}

std::uint64_t FreeSpaceNameBound(std::uint64_t totalBytes, std::uint64_t blockSize, std::uint64_t freeInodes) {
    std::uint64_t bound = std::max(free_space::kMinNames,
                                   free_space::DefaultExt4JournalBytes(totalBytes) / std::max<std::uint64_t>(blockSize, 512));
    if (freeInodes > 0) bound = std::min(bound, freeInodes);
    return bound;
}

}  // namespace vantor
