#include "report/pdf_layout.h"

#include "report/item_json.h"

namespace vantor::report::pdf {

namespace {

// `shown` cut to kMostShown bytes at a character's start, with the mark of the cut.
std::string Cut(std::string shown, std::size_t original) {
    if (shown.size() <= kMostShown) return shown;
    std::size_t at = kMostShown;
    while (at > 0 && (static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80) --at;
    shown.resize(at);
    return shown + " [... cut here: " + std::to_string(original) + " bytes in all, in full in the JSON record]";
}

}  // namespace

// Markup for a text as DisplayText shows it, newlines included: a name or a reason is one line.
std::string Escaped(const std::string& text) {
    char* escaped = g_markup_escape_text(Cut(DisplayText(text), text.size()).c_str(), -1);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// The same for a text of several lines (the notes): each line as DisplayText shows it.
std::string EscapedLines(const std::string& text) {
    std::string shown;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        shown += DisplayText(text.substr(start, end - start)) + '\n';
    shown += DisplayText(text.substr(start));
    char* escaped = g_markup_escape_text(Cut(shown, text.size()).c_str(), -1);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

}  // namespace vantor::report::pdf
