// One drive's erase, and several at once. The drive is opened once, by its node and with O_EXCL
// (the kernel refuses it while anything holds it), and everything after the open works on that
// descriptor: its device number, size and the identity sysfs gives for that number must still
// be the ones the user chose, or nothing is written. A name under /dev can be given to another
// device between the listing and the erase (a stick pulled, another one plugged); the check after
// the open is what keeps the erase from reaching a drive nobody chose.

#include "engine/drive_erase.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/firmware_drive.h"
#include "engine/pass_data.h"
#include "engine/shred_run.h"
#include "engine/storage_use.h"

namespace vantor {

namespace {

using platform::Drive;

// The zero-out and the discard go in steps of this size, so that a cancel is seen and the bar
// moves on a device that zeroes slowly.
constexpr std::uint64_t kFinishStep = 256ULL << 20;

class DriveProgressView : public ProgressView {
public:
    explicit DriveProgressView(TDriveProgress& progress) : progress_(progress) {}
    void SetCaption(const std::string&) override {}
    void SetEstimateShown(bool) override {}
    void Show() override {}
    void SetRangeLow64(std::int64_t) override {}
    void SetRangeHigh64(std::int64_t value) override {
        high_ = value;
        progress_.Total = static_cast<std::uint64_t>(std::max<std::int64_t>(0, value));
    }
    std::int64_t RangeHigh64() const override { return high_; }
    void SetPosition64(std::int64_t value) override {
        progress_.Done = static_cast<std::uint64_t>(std::max<std::int64_t>(0, value));
    }
    bool CancelRequested() const override { return progress_.Cancel; }

private:
    TDriveProgress& progress_;
    std::int64_t high_ = 0;
};

// The same drive: what the user chose and what sysfs says now for the number held open.
std::string IdentityChange(const Drive& chosen, const Drive& now) {
    const auto differs = [](const char* what, const std::string& before, const std::string& after) {
        return before == after ? std::string() : std::string(what) + " was '" + before + "', is '" + after + "'";
    };
    for (const std::string& change :
         {differs("name", chosen.name, now.name), differs("model", chosen.model, now.model),
          differs("serial", chosen.serial, now.serial), differs("vendor", chosen.vendor, now.vendor),
          differs("backing file", chosen.backingFile, now.backingFile),
          differs("size", std::to_string(chosen.size), std::to_string(now.size))}) {
        if (!change.empty()) return change;
    }
    return {};
}

bool Cancelled(TShredder& shredder, const TDriveProgress& progress) {
    bool cancelled = progress.Cancel;
    if (!cancelled && shredder.OnCheckForUserCancel) shredder.OnCheckForUserCancel(shredder, cancelled);
    return cancelled;
}

// Every block handed back to the device, in steps. A secure discard is tried first: where the
// device takes it, the discarded blocks are erased rather than merely forgotten.
StepResult FinishDrive(TShredder& shredder, platform::File& device, std::uint64_t size, TDriveFinish finish,
                       TDriveProgress& progress, TShredReport& report) {
    progress.Finishing = true;
    progress.Total = size;
    progress.Done = 0;
    unsigned long request = finish == TDriveFinish::Zero ? BLKZEROOUT : BLKSECDISCARD;
    for (std::uint64_t done = 0; done < size;) {
        if (Cancelled(shredder, progress)) return StepResult::Fail(ssCancelled, 0);
        std::uint64_t range[2] = {done, std::min(kFinishStep, size - done)};
        if (ioctl(device.Descriptor(), request, range) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (request == BLKSECDISCARD && done == 0 && (error == EOPNOTSUPP || error == EINVAL)) {
                request = BLKDISCARD;
                continue;
            }
            return StepResult::Fail(ssOther, error,
                                    std::string(finish == TDriveFinish::Zero ? "zero-out" : "discard") +
                                        " refused by the device at offset " + std::to_string(done) + ": " +
                                        SystemErrorText(error));
        }
        done += range[1];
        progress.Done = done;
    }
    // The device's write cache is flushed, so that the zeros (or the unmapping) hold after a power cut.
    if (const platform::Status status = device.SyncData(); !status.ok()) return StepResult::Fail(ssSync, status.error);
    report.FinishDone = true;
    report.FinishReason = finish == TDriveFinish::Zero ? "zeroed by the device (BLKZEROOUT)"
                          : request == BLKSECDISCARD  ? "discarded securely (BLKSECDISCARD)"
                                                      : "discarded (BLKDISCARD; the device forgets the blocks)";
    return {};
}

class ZeroSource : public PassSource {
public:
    const std::uint8_t* Next(std::size_t length) override {
        if (zeros_.size() < length) zeros_.assign(length, 0);
        return zeros_.data();
    }
    bool Rewind() override { return true; }

private:
    std::vector<std::uint8_t> zeros_;
};

// After a zero-out or a discard the device must read back zeros everywhere.
StepResult VerifyZeros(TShredder& shredder, platform::File& device, std::uint64_t size, TDriveProgress& progress,
                       TShredReport& report) {
    progress.Finishing = false;
    progress.Verifying = true;
    progress.Total = size;
    progress.Done = 0;
    ZeroSource zeros;
    PassCallbacks callbacks;
    callbacks.BeforeBlock = [&](std::uint64_t done) {
        progress.Done = done;
        if (Cancelled(shredder, progress)) throw UserCancelled();
    };
    VerifyResult result;
    const auto block = static_cast<std::size_t>(std::max<std::int32_t>(shredder.IntFileBufferSize, 4096));
    const StepResult read = VerifyPass(device, PassRange{0, size}, block, zeros, callbacks, result);
    report.Verify = shredder.IntVerify;
    report.VerifyMethod = result.direct ? "direct" : "dropped-cache";
    report.Verified = read.ok() && result.badBytes == 0;
    if (!read.ok()) return read;
    if (result.badBytes == 0) return {};
    report.FirstBadOffset = result.firstBad;
    report.BadBytes = result.badBytes;
    return StepResult::Fail(ssVerify, 0,
                            std::to_string(result.badBytes) + " bytes do not read back as zeros after the " +
                                report.Finish + ", the first at offset " + std::to_string(result.firstBad) +
                                (report.Finish == "discard" ? " (the device keeps discarded blocks readable)" : ""));
}

}  // namespace

const char* DriveFinishName(TDriveFinish finish) {
    switch (finish) {
        case TDriveFinish::Zero: return "zero";
        case TDriveFinish::Discard: return "discard";
        case TDriveFinish::None: break;
    }
    return "";
}

std::string DriveRefusal(const Drive& drive) {
    if (std::string uses = UsesRefusal(drive.uses); !uses.empty()) return uses;
    if (drive.readOnly) return "the drive is read-only";
    if (drive.size == 0) return "the drive holds no data (no medium, or nothing attached)";
    return {};
}

TShredReport EraseDrive(TShredder& shredder, const Drive& chosen, TDriveFinish finish, TDriveProgress& progress,
                        const TFirmwareRequest& firmware) {
    const auto started = std::chrono::steady_clock::now();
    ShredRun run(shredder);
    TShredReport report;
    report.Path = chosen.path;
    report.Kind = platform::EntryKind::BlockDevice;
    report.Size = chosen.size;
    report.Drive = chosen;
    report.Finish = DriveFinishName(finish);
    report.LeftInPlace = true;  // the node stays; only the data behind it goes
    const bool byFirmware = firmware.Ask != TFirmwareAsk::None;
    report.PassesTotal = byFirmware ? 0 : shredder.PassTotal();
    progress.Passes = report.PassesTotal;
    const auto end = [&](const StepResult& result, TShredOutcome outcome = soFailed) {
        report.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.Finishing = false;
        progress.Verifying = false;
        progress.Finished = true;
        if (result.ok()) {
            report.Outcome = soDone;
            report.Category = report.FirmwareErase ? "Purge" : "Clear";
            run.Emit(report);
            return report;
        }
        report.Outcome = outcome;
        report.Step = result.step;
        report.Error = result.error;
        report.Reason = !result.reason.empty() ? result.reason : SystemErrorText(result.error);
        run.Emit(report);
        return report;
    };
    const auto cancelled = [&] {
        return end(StepResult::Fail(ssCancelled, 0,
                                    "cancelled after " + std::to_string(report.BytesOverwritten) +
                                        " bytes were written over the drive (" + std::to_string(report.PassesCompleted) +
                                        " of " + std::to_string(report.PassesTotal) + " passes whole): not erased"),
                   soInterrupted);
    };

    // What the user saw may be old: the drive is looked at again, then once more through the
    // descriptor, since nothing but the open itself holds the name to its device.
    if (const std::string refusal = DriveRefusal(chosen); !refusal.empty())
        return end(StepResult::Fail(ssRefusedKind, 0, refusal));
    const std::optional<Drive> before = platform::DriveOf(chosen.device);
    if (!before || before->name != chosen.name)
        return end(StepResult::Fail(ssChanged, 0, "the drive is no longer there under " + chosen.path));
    if (const std::string refusal = DriveRefusal(*before); !refusal.empty())
        return end(StepResult::Fail(ssRefusedKind, 0, refusal));

    platform::File device;
    if (const platform::Status status = platform::OpenExclusive(chosen.path, device); !status.ok()) {
        return end(StepResult::Fail(ssOpen, status.error,
                                    status.error == EBUSY
                                        ? "in use: another program holds the drive (or a mount outside this "
                                          "program's view), the kernel refused the exclusive open"
                                        : std::string()));
    }
    struct stat st {};
    if (fstat(device.Descriptor(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != chosen.device)
        return end(StepResult::Fail(ssChanged, 0, chosen.path + " names another device than the one chosen"));
    // Held open by this erase now: an exclusive open would find the erase's own claim.
    platform::BlockUseSources held;
    held.probeExclusive = false;
    const std::optional<Drive> now = platform::DriveOf(chosen.device, held);
    if (!now) return end(StepResult::Fail(ssChanged, 0, "the drive went away"));
    if (const std::string change = IdentityChange(chosen, *now); !change.empty())
        return end(StepResult::Fail(ssChanged, 0, "not the drive that was chosen: its " + change));
    if (const std::string refusal = DriveRefusal(*now); !refusal.empty())
        return end(StepResult::Fail(ssRefusedKind, 0, refusal));
    std::uint64_t size = 0;
    if (const platform::Status status = device.Size(size); !status.ok())
        return end(StepResult::Fail(ssSize, status.error));
    if (size != chosen.size)
        return end(StepResult::Fail(ssChanged, 0, "the drive's size changed from " + std::to_string(chosen.size) +
                                                      " to " + std::to_string(size) + " bytes"));
    report.Drive = *now;
    run.JudgeStorage(device.Descriptor(), report);

    if (byFirmware) {
        const StepResult result = EraseWithFirmware(device, size, firmware, progress,
                                                    [&] { return Cancelled(shredder, progress); }, report);
        if (result.step == ssCancelled)
            return end(StepResult::Fail(ssCancelled, 0,
                                        "cancelled while the drive was read back: " + report.FirmwareErase->Command +
                                            " ran, but nothing proves that it erased the drive"),
                       soInterrupted);
        if (result.ok()) {
            // What an overwrite from the host cannot reach (remapped and spare blocks) is the
            // drive's own to erase, and it did, as the read-back showed.
            report.Storage = svInPlace;
            report.StorageReason = "the drive's own erase reaches the blocks it keeps out of the host's reach";
        }
        return end(result);
    }

    // With a finishing step the read-back is of what the device holds at the very end, the zeros;
    // a read of the last pass before it would be a whole read of the drive that proves nothing
    // about the end state.
    const TVerifyMode verify = shredder.IntVerify;
    if (finish != TDriveFinish::None && verify == vmLastPass) shredder.IntVerify = vmNone;
    const auto onPass = shredder.OnStartingFileOverwritePass;
    shredder.OnStartingFileOverwritePass = [&](TShredder& sender, const std::string& item, std::int32_t pass,
                                               std::int32_t total) {
        progress.Pass = pass;
        progress.Verifying = false;
        if (onPass) onPass(sender, item, pass, total);
    };
    const auto onVerify = shredder.OnStartingVerify;
    shredder.OnStartingVerify = [&](TShredder& sender, const std::string& item, std::int32_t pass, std::int32_t total) {
        progress.Verifying = true;
        if (onVerify) onVerify(sender, item, pass, total);
    };
    EntryOptions options;
    DriveProgressView view(progress);
    StepResult result = OverwriteOpenItem(run, device, chosen.path, size, 1, options, view, report);
    shredder.OnStartingFileOverwritePass = onPass;
    shredder.OnStartingVerify = onVerify;
    shredder.IntVerify = verify;
    if (result.step == ssCancelled) return cancelled();
    if (!result.ok()) return end(result);

    if (finish != TDriveFinish::None) {
        result = FinishDrive(shredder, device, size, finish, progress, report);
        if (result.step == ssCancelled) return cancelled();
        if (!result.ok()) return end(result);
        if (verify != vmNone) {
            try {
                result = VerifyZeros(shredder, device, size, progress, report);
            } catch (const UserCancelled&) {
                return cancelled();
            }
            if (!result.ok()) return end(result);
        }
    }
    return end({});
}

void EraseDrives(const TShredder& settings, std::vector<TDriveJob>& jobs) {
    std::mutex reporting;
    std::vector<std::thread> workers;
    workers.reserve(jobs.size());
    for (TDriveJob& job : jobs) {
        workers.emplace_back([&settings, &reporting, &job] {
            TShredder shredder = settings;
            shredder.ProgressFactory = nullptr;
            shredder.ProcessMessages = nullptr;
            shredder.OnItemReport = [&settings, &reporting](TShredder& sender, const TShredReport& report) {
                if (!settings.OnItemReport) return;
                const std::lock_guard lock(reporting);
                settings.OnItemReport(sender, report);
            };
            try {
                job.Report = EraseDrive(shredder, job.Chosen, job.Finish, *job.Progress, job.Firmware);
            } catch (const std::exception& error) {
                // A handler that threw: the drive is not reported erased.
                job.Report.Path = job.Chosen.path;
                job.Report.Kind = platform::EntryKind::BlockDevice;
                job.Report.Drive = job.Chosen;
                job.Report.Outcome = soFailed;
                job.Report.Step = ssOther;
                job.Report.Reason = error.what();
                job.Report.LeftInPlace = true;
                job.Progress->Finished = true;
                if (settings.OnItemReport) {
                    const std::lock_guard lock(reporting);
                    settings.OnItemReport(shredder, job.Report);
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace vantor
