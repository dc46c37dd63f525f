/*
 * Starts the privileged helper, through pkexec by default, and exchanges JSON lines with it.
 * StartHelper launches the process and waits for its ready line, turning any failure into a
 * readable sentence. HelperJournal starts its helper at most once under a mutex and reuses it for
 * each checkpoint, one request and one answer at a time. HelperDriveErase starts a fresh helper
 * for each Run, sends a single request, and then polls for report, notice, progress and end
 * messages until the stream closes, asking to cancel at most once.
 */
#include "privileged/helper_client.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "privileged/wire.h"

namespace vantor::privileged {

namespace {

using namespace std::chrono_literals;

// Long enough for a person to answer an authentication dialog.
constexpr auto kConsentWait = 10min;
// A checkpoint writes a whole journal home: seconds on a slow disk.
constexpr auto kCheckpointWait = 5min;
// This receive timeout makes Run check Cancelled at least this often while the helper is quiet.
constexpr auto kPoll = 200ms;

// pkexec's exit statuses when it did not run the program.
constexpr int kNotAuthorized = 127;
constexpr int kDismissed = 126;

// The action is always appended last. For example, an empty command with the journal action
// becomes pkexec's path, the helper's path, and then the action.
std::vector<std::string> CommandFor(const std::vector<std::string>& command, const char* action) {
    std::vector<std::string> argv = command;
    if (argv.empty()) argv = {PkexecProgram(), HelperProgram()};
    argv.emplace_back(action);
    return argv;
}

// Starts the helper and waits for its first line. False with why not.
bool StartHelper(platform::Conversation& helper, const std::vector<std::string>& argv, std::string& whyNot) {
    if (const platform::Status started = platform::StartConversation(argv, helper); !started.ok()) {
        whyNot = "the privileged helper could not be started (" + argv.front() + ": " + SystemErrorText(started.error) + ")";
        return false;
    }
    std::string line;
    const platform::Status status = helper.Receive(line, kConsentWait);
    // Any first line other than the exact ready line counts as failure; closing input and waiting
    // collects the exit status that explains it.
    if (status.ok() && line == kReady) return true;
    helper.CloseInput();
    const int exitCode = helper.Wait();
    // A timeout means nobody answered the dialog; other failures are explained by pkexec's exit
    // status.
    whyNot = status.error == ETIMEDOUT ? "no administrator's consent came within ten minutes"
                                       : ConsentRefusal(exitCode, helper.ErrorOutput());
    return false;
}

}  // namespace

const char* HelperProgram() { return VANTOR_HELPER_PATH; }
const char* PkexecProgram() { return "/usr/bin/pkexec"; }

// An empty string means both programs are executable; pkexec is checked first, so its message wins
// when both are missing.
std::string HelperUnavailable() {
    if (access(PkexecProgram(), X_OK) != 0)
        return "pkexec is not installed, so an administrator's consent cannot be asked for";
    if (access(HelperProgram(), X_OK) != 0)
        return std::string("Vantor's privileged helper is not installed (") + HelperProgram() + ")";
    return {};
}

std::string ConsentRefusal(int exitCode, const std::string& errorOutput) {
    if (exitCode == kNotAuthorized) return "the administrator's consent was not given";
    if (exitCode == kDismissed) return "the request for the administrator's consent was dismissed";
    // Only stderr's first line is used. For example, exit 1 with output "bad\nmore" gives
    // "...(exit status 1): bad".
    std::string first = errorOutput.substr(0, errorOutput.find('\n'));
    std::string why = "the privileged helper did not start (exit status " + std::to_string(exitCode) + ")";
    if (!first.empty()) why += ": " + first;
    return why;
}

// The caller holds mutex_. The start is tried only once: a refused or failed start is remembered
// in whyNot_, and every later call gets the same answer without asking for consent again.
bool HelperJournal::StartLocked() {
    if (tried_) return ready_;
    tried_ = true;
    // Availability is only checked for the default command; a given command is started as it
    // stands.
    if (command_.empty()) whyNot_ = HelperUnavailable();
    if (whyNot_.empty()) ready_ = StartHelper(helper_, CommandFor(command_, kJournalAction), whyNot_);
    return ready_;
}

bool HelperJournal::Ready(std::string& whyNot) {
    const std::lock_guard lock(mutex_);
    const bool ready = StartLocked();
    whyNot = ready ? std::string() : whyNot_;
    return ready;
}

platform::Status HelperJournal::Checkpoint(std::uint64_t device, bool zeroOut) {
    const std::lock_guard lock(mutex_);
    // EPERM stands for a helper that could not be started.
    if (!StartLocked()) return platform::Status::Error(EPERM);
    const nlohmann::json request = {{"checkpoint", device}, {"zero", zeroOut}};
    // The lock is held across send and receive, so concurrent callers cannot get each other's
    // answers.
    if (const platform::Status sent = helper_.Send(request.dump()); !sent.ok()) return sent;
    std::string line;
    if (const platform::Status got = helper_.Receive(line, kCheckpointWait); !got.ok()) return got;
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object()) return platform::Status::Error(EPROTO);
    // An answer object without an error field counts as EPROTO, and only 0 is success.
    const int error = answer.value("error", EPROTO);
    return error == 0 ? platform::Status::Ok() : platform::Status::Error(error);
}

// Each call resets the totals and uses its own conversation. It returns false only when the helper
// cannot be started or cannot be given the request, and true otherwise, even if the helper dies
// mid-way.
bool HelperDriveErase::Run(const TEraseOptions& options, const std::vector<platform::Drive>& drives, std::string& whyNot) {
    totals_ = {};
    cancelled_ = false;
    whyNot.clear();
    if (command_.empty()) whyNot = HelperUnavailable();
    platform::Conversation helper;
    if (!whyNot.empty() || !StartHelper(helper, CommandFor(command_, kDrivesAction), whyNot)) return false;

    nlohmann::json request = {{"options", DriveOptionsToWire(options)}, {"drives", nlohmann::json::array()}};
    for (const platform::Drive& drive : drives) request["drives"].push_back(DriveToWire(drive));
    if (const platform::Status sent = helper.Send(request.dump()); !sent.ok()) {
        whyNot = "the privileged helper ended before it was told what to erase";
        return false;
    }
    // The drives' progress, kept here as the job would keep it, for the host to draw.
    std::vector<TDriveJob> jobs;
    // One entry per chosen drive is published before any message arrives, so the host can draw
    // them right away.
    for (const platform::Drive& drive : drives) {
        TDriveJob job;
        job.Chosen = drive;
        job.Finish = options.Finish;
        jobs.push_back(std::move(job));
    }
    if (OnDrivesProgress) OnDrivesProgress(jobs);
    bool askedToStop = false;
    bool ended = false;
    for (;;) {
        // The cancel request is sent at most once, and a failed send is ignored; the loop keeps
        // reading whatever the helper still sends.
        if (!askedToStop && Cancelled && Cancelled()) {
            askedToStop = true;
            (void)helper.Send(R"({"cancel":true})");
        }
        std::string line;
        const platform::Status got = helper.Receive(line, kPoll);
        if (got.error == ETIMEDOUT) continue;
        // The loop ends only when receiving fails or the stream ends; an end message does not stop
        // it.
        if (!got.ok()) break;
        const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
        if (!message.is_object()) continue;
        if (const auto report = message.find("report"); report != message.end()) {
            const TShredReport item = ReportFromWire(*report);
            totals_.Add(item);
            if (OnItem) OnItem(item);
        } else if (const auto notice = message.find("notice"); notice != message.end() && notice->is_string()) {
            if (OnNotice) OnNotice(notice->get<std::string>());
        } else if (const auto progress = message.find("progress"); progress != message.end() && progress->is_array()) {
            for (const nlohmann::json& one : *progress) {
                for (TDriveJob& job : jobs) {
                    // Progress is matched by device number: entries for unknown devices are
                    // ignored, and every entry with a matching device is updated.
                    if (job.Chosen.device == one.value("device", dev_t{0})) ProgressFromWire(one, *job.Progress);
                }
            }
        } else if (const auto end = message.find("end"); end != message.end()) {
            cancelled_ = end->value("cancelled", false);
            ended = true;
        }
    }
    helper.CloseInput();
    const int exitCode = helper.Wait();
    if (!ended) {
        // The helper died mid-way: what it had not reported is not known to be erased, and no
        // drive is called erased that was not reported so.
        cancelled_ = askedToStop;
        if (OnNotice)
            OnNotice("the privileged helper ended before its erase was over (exit status " + std::to_string(exitCode) +
                     "); drives without a report may be partly overwritten");
    }
    return true;
}

}  // namespace vantor::privileged
