#pragma once
// One item of an erase as JSON and as text for people: the same fields in the command line's
// JSON lines, in the erasure record and in its PDF. Plain C++; no Qt.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/report.h"
#include "text/format.h"
#include "engine/shredder.h"

namespace vantor::report {

// A name (or any text) for human eyes, in the PDF and on the terminal alike: bytes that are not
// UTF-8 and control characters are shown as \xHH, the backslash as \\, and characters that draw
// nothing or reorder the text around them (bidirectional controls, zero-width and other invisible
// format characters) as \uHHHH, so that no name can forge a line, hide what it is or pass for
// another.
std::string DisplayPath(const std::string& path);
inline std::string DisplayText(const std::string& text) { return DisplayPath(text); }

// The one rule for text that is not UTF-8, in the JSON and the PDF alike: it is written in its
// DisplayPath form (every invalid byte as \xHH). Valid UTF-8 stays as it is.
std::string RecordText(const std::string& text);
// Every string in `document` through RecordText.
void MakeValidText(nlohmann::ordered_json& document);

// RFC 4648 base64, the standard alphabet with padding.
std::string Base64(const std::string& bytes);
bool IsValidUtf8(const std::string& text);

const char* KindName(platform::EntryKind kind);
const char* OutcomeName(TShredOutcome outcome);
// "none", "last-pass", "all-passes".
const char* VerifyModeName(TVerifyMode mode);

// The path fields of an object: "path" (through RecordText) and, only when the name is not UTF-8,
// "path_bytes" with the exact bytes in base64.
void AddPathFields(nlohmann::ordered_json& object, const std::string& path);

// A whole drive as the records show it: name, path, model, serial, vendor, size, transport.
nlohmann::ordered_json DriveJson(const platform::Drive& drive);
// "Samsung SSD 870, serial S5Y1..., 931.5 GiB (1000204886016 bytes), sata"
std::string DriveText(const platform::Drive& drive);

// Shows every path in a text as "<path>", for records that leave the organisation: storage
// reasons name the files that back a loop device, notices name mount points, failures name items.
// A name may hold blanks, commas and colons, so no rule about where a path ends is trusted on its
// own: a path (a '/' at the start of the text or after a blank, bracket, quote, '=' or separator)
// runs as far as the longest path the hider was given, or the longest stretch that names an
// existing entry, and on from there to the next blank or separator, so that even a path nobody
// knows loses what it shows up to its first blank. Remembers the texts it has seen (many items
// share one cause); one thread at a time.
class PathHider {
public:
    explicit PathHider(std::vector<std::string> known = {});
    std::string operator()(const std::string& text) const;

private:
    std::string Hide(const std::string& text) const;
    std::unordered_set<std::string> known_;
    std::size_t longest_ = 0;
    mutable std::unordered_map<std::string, std::string> seen_;
};

// The JSON object of one item: with its path fields, or, given a hider, with no path at all.
nlohmann::ordered_json ItemJson(const TShredReport& report, const PathHider* hidePaths = nullptr);

// The text through a hider that knows no paths of its own.
std::string WithoutPaths(const std::string& text);

// "1.5 MiB"
using vantor::HumanBytes;

// The same dump everywhere: one line, text that is not UTF-8 written as RecordText writes it.
std::string DumpLine(const nlohmann::ordered_json& object);

}  // namespace vantor::report
