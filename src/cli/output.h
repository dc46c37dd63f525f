#pragma once
// Everything vantor-cli writes: the human lines on stdout and stderr, the failure lines, and the
// JSON lines on stdout with --json. One writer owns the streams, so
// that the progress line on stderr is cleared before any other line is printed and never torn.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/report.h"
#include "engine/shredder.h"
#include "report/item_json.h"

namespace vantor::cli {

using report::AddPathFields;
using report::DisplayPath;
using report::DisplayText;
using report::KindName;
using report::OutcomeName;

using report::HumanBytes;

class Output {
public:
    // Human lines go to stdout unless stdout carries JSON (--json); then they go to stderr.
    Output(bool jsonOnStdout, bool quiet, bool verbose);

    // Draws the progress line on stderr in place of the one before; an empty line removes it.
    // Other lines printed meanwhile clear it first and draw it again after them.
    void Progress(const std::string& line);

    void Failure(const std::string& path, const std::string& step, const std::string& reason);
    // A line the user asked to see with -v, or a dry-run listing line: not with --quiet.
    void Info(const std::string& line);
    // A line for the person at the terminal, on stderr: not with --quiet.
    void Status(const std::string& line);
    // "vantor-cli: warning: ..." and "vantor-cli: notice: ..." on stderr: not with --quiet.
    void Warning(const std::string& text);
    void Notice(const std::string& text);
    void Json(const nlohmann::ordered_json& object);
    // Human and JSON output for one finished item.
    void Item(const TShredReport& report);

    bool JsonWanted() const { return jsonOnStdout_; }

private:
    void WriteLine(std::FILE* stream, const std::string& line);
    void ClearProgressLocked();
    void DrawProgressLocked();

    bool jsonOnStdout_;
    bool quiet_;
    bool verbose_;
    std::string progress_;  // the line on screen, empty when none is
    std::mutex mutex_;
    // Why attribute values may remain, each said once with the first item it came with.
    std::set<std::string> attributeReasons_;
};

}  // namespace vantor::cli
