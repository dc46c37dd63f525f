#include "text/format.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace vantor {

namespace {

// Replaces every "%<number>" of `text`, left to right without overlap; the inserted text is not
// searched again, so a value that itself holds "%<number>" survives this step.
std::string ReplacePlaceholder(const std::string& text, const std::string& placeholder,
                               const std::string& value) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, from)) {
        result.append(text, from, at - from);
        result += value;
        from = at + placeholder.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

// Read from the engine's worker threads, set once by the window.
std::atomic<TextTranslator> installedTranslator{nullptr};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void Malformed(const std::string& commandTemplate, const std::string& problem) {
    throw CommandTemplateError("malformed command template \"" + commandTemplate + "\": " + problem);
}

// Blanks separate words and double quotes group them; the quotes themselves are dropped. A pair
// of quotes with nothing between them still makes a word, an empty argument.
std::vector<std::string> SplitWords(const std::string& commandTemplate) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandTemplate) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) Malformed(commandTemplate, "a double quote is not closed");
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

std::string FormatNumbered(const std::string& format, const std::vector<FormatValue>& values) {
    std::string result = format;
    for (std::size_t i = values.size(); i >= 1; --i) {
        result = ReplacePlaceholder(result, "%" + std::to_string(i), values[i - 1].Text());
    }
    return result;
}

std::string TranslateText(const std::string& text) {
    const TextTranslator translator = installedTranslator.load();
    return translator ? translator(text) : text;
}

void SetTextTranslator(TextTranslator translator) { installedTranslator.store(translator); }

std::vector<std::string> FormatCommand(const std::string& commandTemplate, const std::string& path) {
    std::vector<std::string> words = SplitWords(commandTemplate);
    if (words.empty()) Malformed(commandTemplate, "it names no program");

    bool pathPlaced = false;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        std::string argument;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%') {
                argument += word[i];
                continue;
            }
            if (i + 1 == word.size()) Malformed(commandTemplate, "a lone \"%\" ends a word (write \"%%\")");
            const char next = word[++i];
            if (next == '%') {
                argument += '%';
            } else if (next == 's') {
                if (pathPlaced) Malformed(commandTemplate, "more than one \"%s\"");
                // Letting the item's path choose the program would run the very file being
                // shredded, or whatever its name points to.
                if (w == 0) Malformed(commandTemplate, "\"%s\" in the program name");
                argument += path;
                pathPlaced = true;
            } else {
                Malformed(commandTemplate, std::string("unsupported placeholder \"%") + next +
                                               "\" (only \"%s\" and \"%%\" are allowed)");
            }
        }
        if (w == 0 && argument.empty()) Malformed(commandTemplate, "the program name is empty");
        words[w] = std::move(argument);
    }
    return words;
}

std::string HumanBytes(std::uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    char buffer[32];
    if (unit == 0) std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
    else std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
    return buffer;
}

std::string Counted(std::uint64_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace vantor
