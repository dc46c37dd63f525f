/*
 * Carries out the privileged helper's two kinds of request. ServeJournal answers one JSON line per
 * request line with the error number from CheckpointMounted, which looks up ext4 mounts of the
 * given device number and checks the opened directory again before checkpointing. ServeDriveErase
 * parses a single request, rebuilds each drive from its device number, and runs an erase job.
 * Reports, notices, progress and a closing end line all go through one mutex-guarded writer, while
 * a reporter thread sends progress about every 200 ms until the job returns.
 */
#include "privileged/helper_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/erase_job.h"
#include "platform/drives.h"
#include "privileged/wire.h"

namespace vantor::privileged {

namespace {

// The f_type that fstatfs reports for an ext4 file system.
constexpr long kExt4Magic = 0xEF53;

}  // namespace

platform::Status CheckpointMounted(std::uint64_t device, bool zeroOut) {
    const auto major = static_cast<std::uint32_t>(::major(static_cast<dev_t>(device)));
    const auto minor = static_cast<std::uint32_t>(::minor(static_cast<dev_t>(device)));
    // ENOENT stays the answer when no mount matches; only a failed open replaces it, and a later
    // mismatch does not reset it.
    int lastError = ENOENT;
    for (const platform::MountFacts& mount : platform::ListMounts()) {
        if (mount.major != major || mount.minor != minor || mount.fsType != "ext4") continue;
        // The mount point may be covered by a later mount, or replaced since the table was read:
        // what is opened must itself be that file system.
        const int fd = open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        struct stat st {};
        struct statfs fs {};
        // A mismatch skips this entry instead of failing, so another mount of the same device,
        // such as a bind mount, can still be tried.
        if (fstat(fd, &st) != 0 || st.st_dev != static_cast<dev_t>(device) || fstatfs(fd, &fs) != 0 ||
            static_cast<long>(fs.f_type) != kExt4Magic) {
            (void)close(fd);
            continue;
        }
        // The first mount that passes the checks decides the result, even an error, and no further
        // mounts are tried.
        const platform::Status status = platform::CheckpointJournal(fd, zeroOut);
        (void)close(fd);
        return status;
    }
    return platform::Status::Error(lastError);
}

void ServeJournal(const std::function<bool(std::string&)>& readLine, const std::function<void(const std::string&)>& writeLine) {
    std::string line;
    while (readLine(line)) {
        // With exceptions off, a line that is not JSON parses to a discarded value, which is not
        // an object, so it is answered with EINVAL.
        const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
        int error = EINVAL;
        if (request.is_object() && request.contains("checkpoint") && request["checkpoint"].is_number_unsigned())
            error = CheckpointMounted(request["checkpoint"].get<std::uint64_t>(), request.value("zero", false)).error;
        // Each request line gets exactly one answer line, and the loop ends when readLine reports
        // no more input.
        writeLine(nlohmann::json{{"error", error}}.dump());
    }
}

void ServeDriveErase(const nlohmann::json& request, const std::function<void(const std::string&)>& writeLine,
                     const std::function<bool()>& cancelled) {
    // The job's callbacks and the reporter thread write concurrently, so this lock keeps each JSON
    // line whole.
    std::mutex writing;
    const auto write = [&](const nlohmann::json& message) {
        const std::lock_guard lock(writing);
        // Invalid UTF-8 in strings is replaced rather than thrown, so a strange name cannot break
        // the message stream.
        writeLine(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    TEraseOptions options;
    std::vector<platform::Drive> drives;
    try {
        options = DriveOptionsFromWire(request.at("options"));
        for (const nlohmann::json& wire : request.at("drives")) {
            platform::Drive drive = DriveFromWire(wire);
            // Only the device number is taken: the node is the one sysfs names for it. The rest of
            // what the user saw stays, for the job to compare with the drive as it is now.
            const std::optional<platform::Drive> found = platform::DriveOf(drive.device);
            // The path is kept only when sysfs names a node for that same device number; otherwise
            // it is left empty.
            drive.path = found && found->device == drive.device ? found->path : std::string();
            drives.push_back(std::move(drive));
        }
    } catch (const std::exception& error) {
        // A refused request still ends with an end line, so the client does not wait for one that
        // never comes.
        write({{"notice", std::string("the request was refused: ") + error.what()}});
        write({{"end", {{"cancelled", false}}}});
        return;
    }
    TEraseJob job(options, {});
    job.Drives = drives;
    job.Configure = [&](TShredder& shredder) {
        shredder.IntMethod = options.Method;
        shredder.IntPasses = options.Passes;
        shredder.IntVerify = options.Verify;
    };
    job.Cancelled = cancelled;
    std::mutex progressMutex;
    std::vector<TDriveJob> jobs;
    job.OnDrivesProgress = [&](const std::vector<TDriveJob>& now) {
        const std::lock_guard lock(progressMutex);
        // Only the first non-empty list is kept; the reporter then reads progress through each
        // kept entry's Progress.
        if (jobs.empty()) jobs = now;
    };
    job.OnItem = [&](const TShredReport& report) { write({{"report", ReportToWire(report)}}); };
    job.OnNotice = [&](const std::string& notice) { write({{"notice", notice}}); };

    std::atomic<bool> over{false};
    std::mutex waitMutex;
    std::condition_variable wake;
    // The main thread sets over under waitMutex, which the reporter only releases while waiting,
    // so the final notify cannot be lost; that wake-up sends one last progress line before the
    // thread exits.
    std::thread reporter([&] {
        std::unique_lock lock(waitMutex);
        while (!over) {
            wake.wait_for(lock, std::chrono::milliseconds(200));
            nlohmann::json progress = nlohmann::json::array();
            {
                const std::lock_guard copy(progressMutex);
                for (const TDriveJob& one : jobs) progress.push_back(ProgressToWire(one.Chosen, *one.Progress));
            }
            if (!progress.empty()) write({{"progress", progress}});
        }
    });
    const TEraseResult result = job.Run(false);
    {
        const std::lock_guard lock(waitMutex);
        over = true;
    }
    wake.notify_all();
    reporter.join();
    // This is written after join, so it is always the last line the helper sends for the erase.
    write({{"end", {{"cancelled", job.WasCancelled()}, {"result", EraseResultName(result)}}}});
}

}  // namespace vantor::privileged
