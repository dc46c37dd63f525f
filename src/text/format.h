#pragma once
// Text helpers shared by the engine and the GUI. Plain C++, no toolkit.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor {

// One value for FormatNumbered: a text, or a whole number rendered in decimal.
class FormatValue {
public:
    FormatValue(std::string text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    FormatValue(const char* text) : text_(text ? text : "") {}  // NOLINT(google-explicit-constructor)
    FormatValue(std::int64_t number) : text_(std::to_string(number)) {}  // NOLINT
    FormatValue(std::int32_t number) : text_(std::to_string(number)) {}  // NOLINT
    FormatValue(std::uint32_t number) : text_(std::to_string(number)) {}  // NOLINT
    FormatValue(std::uint64_t number) : text_(std::to_string(number)) {}  // NOLINT

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Fills the numbered placeholders "%1", "%2", ... of `format` with `values`, highest number
// first, so "%10" with one value reads as "%1" followed by "0".
std::string FormatNumbered(const std::string& format, const std::vector<FormatValue>& values);

// A user-visible text in the reader's language, through the translator set with
// SetTextTranslator; the text unchanged while none is set.
std::string TranslateText(const std::string& text);

// Looks up the translation of one text. The window sets Qt's; code without a toolkit (the command
// line, the tests of the engine) sets none and keeps its English.
using TextTranslator = std::string (*)(const std::string& text);

// Installs `translator` (nullptr: none) for every later TranslateText, on any thread. Set it before
// the engine starts working: a text being translated meanwhile may still use the one before.
void SetTextTranslator(TextTranslator translator);

// A command template that cannot be formatted: a second "%s", or a placeholder other than "%s"
// and "%%", or an unterminated quote.
class CommandTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a command template into an argument list, never through a shell: the template is split
// into words first (blanks separate, double quotes group and are removed), then "%%" becomes "%"
// and the single "%s" receives `path` inside its own word, so a path with blanks or quotes stays
// one argument. A template without "%s" gives the command without the path.
// Throws CommandTemplateError for a malformed template.
std::vector<std::string> FormatCommand(const std::string& commandTemplate, const std::string& path);

// A size in binary units for people: "512 B", "1.5 MiB".
std::string HumanBytes(std::uint64_t bytes);

// A count with its noun in English: "1 pass", "3 passes". The window has Qt's plural forms; this
// is for the command line and the record, which are English only.
std::string Counted(std::uint64_t count, const std::string& one, const std::string& many);

}  // namespace vantor
