#pragma once
// The caller's side of the privileged helper: what a normal user's erase cannot do itself (write
// a journal home, erase a whole drive) is asked of the helper, which pkexec starts as root once
// polkit has the consent its policy asks for. The helper is told device numbers and options only,
// never a path to erase.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/drive_erase.h"
#include "engine/erase_job.h"
#include "engine/names.h"
#include "platform/platform.h"

namespace vantor::privileged {

// The helper's installed path, which its polkit actions name; pkexec's.
const char* HelperProgram();
const char* PkexecProgram();

// Why the helper cannot be asked on this system (no pkexec, helper not installed), or "".
std::string HelperUnavailable();

// Why pkexec did not start the helper, from its exit status and what it wrote: consent refused or
// dismissed, or another failure.
std::string ConsentRefusal(int exitCode, const std::string& errorOutput);

// Journal checkpoints for an erase run by a normal user. The helper is started on first need and
// asked for each file system by its device number; it ends with this object.
class HelperJournal : public TJournalHelper {
public:
    HelperJournal() = default;
    explicit HelperJournal(std::vector<std::string> command) : command_(std::move(command)) {}
    bool Ready(std::string& whyNot) override;
    platform::Status Checkpoint(std::uint64_t device, bool zeroOut) override;

private:
    bool StartLocked();
    std::mutex mutex_;
    std::vector<std::string> command_;  // empty: pkexec and the installed helper
    bool tried_ = false;
    bool ready_ = false;
    std::string whyNot_;
    platform::Conversation helper_;
};

// Whole drives erased by the helper with the engine's job, for a user who is not root: the host's
// seams are those of TEraseJob, fed from what the helper reports.
class HelperDriveErase {
public:
    HelperDriveErase() = default;
    explicit HelperDriveErase(std::vector<std::string> command) : command_(std::move(command)) {}

    std::function<void(const TShredReport&)> OnItem;
    std::function<void(const std::string&)> OnNotice;
    std::function<void(const std::vector<TDriveJob>&)> OnDrivesProgress;
    std::function<bool()> Cancelled;

    // Erases `drives` with the method, passes, read-back and last step of `options`. False, with
    // `whyNot`, when the helper could not be started or consent was not given: then nothing was
    // touched and no report was made. True once the helper's job is over (every drive has its
    // report, erased or not).
    bool Run(const TEraseOptions& options, const std::vector<platform::Drive>& drives, std::string& whyNot);

    const TEraseTotals& Totals() const { return totals_; }
    bool WasCancelled() const { return cancelled_; }

private:
    std::vector<std::string> command_;
    TEraseTotals totals_;
    bool cancelled_ = false;
};

}  // namespace vantor::privileged
