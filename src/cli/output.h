#pragma once
// Everything vantor-cli writes: the human lines on stdout and stderr, the failure lines, and the
// JSON objects (on stdout with --json, and in the --report file). One writer owns the streams, so
// that the progress line on stderr is cleared before any other line is printed and never torn.

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/report.h"
#include "engine/shredder.h"

namespace vantor::cli {

// A name for human eyes: bytes that are not UTF-8, control characters and the backslash are shown
// as \xHH (the backslash as \\), so that no name can forge a line or hide what it is.
std::string DisplayPath(const std::string& path);

// RFC 4648 base64, the standard alphabet with padding.
std::string Base64(const std::string& bytes);
bool IsValidUtf8(const std::string& text);

const char* KindName(platform::EntryKind kind);
const char* OutcomeName(TShredOutcome outcome);

// The JSON object of one item: "path" (invalid UTF-8 replaced by U+FFFD) and, only when the name
// is not UTF-8, "path_bytes" with the exact bytes in base64.
nlohmann::ordered_json ItemJson(const TShredReport& report);
// The path fields alone, for the dry-run listing.
void AddPathFields(nlohmann::ordered_json& object, const std::string& path);

// "1.5 MiB"
std::string HumanBytes(std::uint64_t bytes);

class Output {
public:
    // Where JSON goes: stdout (with --json), a report file, both or neither. Human lines go to
    // stdout unless stdout carries JSON; then they go to stderr.
    Output(bool jsonOnStdout, bool quiet, bool verbose);

    // False with errno set when the file cannot be created.
    bool OpenReport(const std::string& file);

    // Draws the progress line on stderr in place of the one before; an empty line removes it.
    // Other lines printed meanwhile clear it first and draw it again after them.
    void Progress(const std::string& line);

    void Failure(const std::string& path, const std::string& step, const std::string& reason);
    // A line the user asked to see with -v, or a dry-run listing line: not with --quiet.
    void Info(const std::string& line);
    // A line for the person at the terminal, on stderr: not with --quiet.
    void Status(const std::string& line);
    void Json(const nlohmann::ordered_json& object);
    // Human and JSON output for one finished item.
    void Item(const TShredReport& report);

    bool JsonWanted() const { return jsonOnStdout_ || report_.is_open(); }

private:
    void WriteLine(std::FILE* stream, const std::string& line);
    void ClearProgressLocked();
    void DrawProgressLocked();

    bool jsonOnStdout_;
    bool quiet_;
    bool verbose_;
    std::ofstream report_;
    std::string progress_;  // the line on screen, empty when none is
    std::mutex mutex_;
};

}  // namespace vantor::cli
