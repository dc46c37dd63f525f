/*
 * Turns the program's messages into lines on stdout and stderr, with one mutex shared by every
 * writer so that the progress line on stderr is wiped before any other line is written and drawn
 * again after it. Each public writer takes the lock and then calls WriteLine, which expects the
 * lock to be held already. Warning and Notice go through Status. Item picks a finished item's
 * human line from its step and outcome, and adds its JSON line when --json is on.
 */
#include "cli/output.h"

#include <cstdio>

namespace vantor::cli {

Output::Output(bool jsonOnStdout, bool quiet, bool verbose)
    : jsonOnStdout_(jsonOnStdout), quiet_(quiet), verbose_(verbose) {}

// The caller must hold mutex_. Clearing first lets the new line start at column zero, and
// redrawing afterwards puts the progress line back below it.
void Output::WriteLine(std::FILE* stream, const std::string& line) {
    ClearProgressLocked();
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    DrawProgressLocked();
}

void Output::ClearProgressLocked() {
    if (progress_.empty()) return;
    // A carriage return moves to the start of the line and ESC [K erases to its end.
    std::fputs("\r\033[K", stderr);
}

void Output::DrawProgressLocked() {
    if (progress_.empty()) return;
    std::fputs("\r", stderr);
    std::fputs(progress_.c_str(), stderr);
    // Erasing after the text removes what is left over from a longer progress line drawn earlier.
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
}

void Output::Progress(const std::string& line) {
    std::lock_guard lock(mutex_);
    ClearProgressLocked();
    progress_ = line;
    // An empty line means removal: the erase was already written, so it is flushed here because
    // DrawProgressLocked returns before flushing.
    if (progress_.empty()) std::fflush(stderr);
    DrawProgressLocked();
}

void Output::Failure(const std::string& path, const std::string& step, const std::string& reason) {
    std::lock_guard lock(mutex_);
    WriteLine(stderr, "vantor-cli: " + DisplayPath(path) + ": " + step + ": " + report::DisplayText(reason));
}

void Output::Info(const std::string& line) {
    // quiet_ is set only in the constructor, so it is read before the lock is taken.
    if (quiet_) return;
    std::lock_guard lock(mutex_);
    // With --json, stdout carries only JSON lines, so human lines move to stderr.
    WriteLine(jsonOnStdout_ ? stderr : stdout, line);
}

void Output::Status(const std::string& line) {
    if (quiet_) return;
    std::lock_guard lock(mutex_);
    WriteLine(stderr, line);
}

void Output::Warning(const std::string& text) { Status("vantor-cli: warning: " + text); }

// A notice is the engine's own text, which may name any path.
void Output::Notice(const std::string& text) { Status("vantor-cli: notice: " + report::DisplayText(text)); }

void Output::Json(const nlohmann::ordered_json& object) {
    if (!jsonOnStdout_) return;
    // The dump runs outside the lock; only the write holds it.
    const std::string line = report::DumpLine(object);
    std::lock_guard lock(mutex_);
    WriteLine(stdout, line);
}

void Output::Item(const TShredReport& report) {
    if (report.Step == ssNotStarted) {
        // Counted in one line per PATH by the erase; each is named only when asked for.
        if (verbose_) Info(std::string("not started ") + KindName(report.Kind) + " " + DisplayPath(report.Path));
    } else if (report.Outcome != soDone) {
        // An empty Reason falls back to the outcome's name, so the failure line still names a
        // cause.
        const std::string reason = report.Reason.empty() ? std::string(OutcomeName(report.Outcome)) : report.Reason;
        Failure(report.Path, ShredStepName(report.Step), reason);
    } else {
        // A done item whose attribute values may remain is never shown without the note.
        const std::string attributes =
            report.AttributesMayRemain ? "attribute values may remain: " + report.AttributesReason : std::string();
        if (verbose_) {
            std::string line = std::string("done ") + KindName(report.Kind) + " " + DisplayPath(report.Path);
            if (report.BytesOverwritten != 0)
                line += " (" + HumanBytes(report.BytesOverwritten) + " in " + std::to_string(report.PassesCompleted) +
                        (report.PassesCompleted == 1 ? " pass)" : " passes)");
            if (report.FirmwareErase)
                line += " (" + report.FirmwareErase->Command + ": " + report.FirmwareErase->Answer + "; " +
                        report.FirmwareErase->ReadBack + ")";
            if (!report.Category.empty()) line += " [" + report.Category + "]";
            if (!attributes.empty()) line += "; " + DisplayPath(attributes);
            Info(line);
        } else if (!attributes.empty()) {
            // Without -v, the warning is printed only with the first item that carries a given
            // reason.
            bool first = false;
            {
                // The lock is released before Warning, because Status locks mutex_ itself and
                // std::mutex is not recursive.
                std::lock_guard lock(mutex_);
                first = attributeReasons_.insert(report.AttributesReason).second;
            }
            if (first) Warning(DisplayPath(report.Path) + ": " + DisplayPath(attributes));
        }
    }
    // The JSON line goes out for every item, not-started ones included, whatever -v or --quiet
    // say.
    if (JsonWanted()) Json(report::ItemJson(report));
}

}  // namespace vantor::cli
