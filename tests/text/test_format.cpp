/*
 * Table-driven tests of the text helpers. FormatNumbered fills %N placeholders with values,
 * TranslateText passes text through the translator that SetTextTranslator installs, and
 * FormatCommand splits a command template into argument words with the path placed into one of
 * them. Malformed templates must throw CommandTemplateError. Each table row reports its own format
 * or template when it fails.
 */
#include "text/format.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Args = std::vector<std::string>;

struct NumberedCase {
    const char* format;
    std::vector<FormatValue> values;
    const char* expected;
};

// Placeholders are filled from the highest number down, and %1 also matches the start of %10. With
// one value, "%10" gives "a0"; with ten values, %10 is filled first, so "%10 %1" gives "ten a".
// "%11" has no eleventh value, so only its %1 is replaced. A number with no value stays as it is,
// and "%%" is no escape: "%%1" gives "%a".
TEST(FormatNumbered, FillsPlaceholdersHighestNumberFirst) {
    const NumberedCase cases[] = {
        {"%1 of %2", {"a", "b"}, "a of b"},
        // The second value brings a %1 that the later step replaces.
        {"%2", {"x", "%1"}, "x"},
        // A value's %2 arrives after step 2 has run, so it stays.
        {"%1", {"%2", "y"}, "%2"},
        {"%3", {"a", "b"}, "%3"},
        {"%10", {"a"}, "a0"},
        {"%1%1", {"ab"}, "abab"},
        {"no placeholder here", {"a"}, "no placeholder here"},
        {"100% done, %1", {"a"}, "100% done, a"},
        {"%1", {}, "%1"},
        {"", {"a"}, ""},
        {"%%1", {"a"}, "%a"},
        {"%1 days, %2 hours", {std::int64_t{3}, std::int32_t{0}}, "3 days, 0 hours"},
        {"%1 seconds", {std::int64_t{-7}}, "-7 seconds"},
        {"%1", {std::uint64_t{18446744073709551615ULL}}, "18446744073709551615"},
        {"%10 %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "ten"}, "ten a"},
        {"%11", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "ten"}, "a1"},
    };
    for (const NumberedCase& c : cases) {
        EXPECT_EQ(FormatNumbered(c.format, c.values), c.expected) << "format: " << c.format;
    }
}

// Without a translator, the text comes back unchanged, whether it is empty, holds placeholders or
// holds anything else.
TEST(TranslateText, ReturnsItsArgumentWithoutATranslator) {
    for (const char* text : {"", "%1 seconds", "<unknown>", "Successfuly Erased"}) {
        EXPECT_EQ(TranslateText(text), text);
    }
}

// The translator is global state. It is reset to nullptr at the end so that later tests see the
// identity again; EXPECT_EQ does not abort, so the reset still runs when a check fails. The second
// check shows that translation runs before formatting and keeps the placeholder for
// FormatNumbered.
TEST(TranslateText, GoesThroughTheTranslatorWhileOneIsSet) {
    SetTextTranslator([](const std::string& text) { return text == "%1 seconds" ? std::string("%1 Sekunden") : text; });
    EXPECT_EQ(TranslateText("%1 seconds"), "%1 Sekunden");
    EXPECT_EQ(FormatNumbered(TranslateText("%1 seconds"), {std::int64_t{5}}), "5 Sekunden");
    EXPECT_EQ(TranslateText("Custom"), "Custom");
    SetTextTranslator(nullptr);
    EXPECT_EQ(TranslateText("%1 seconds"), "%1 seconds");
}

struct CommandCase {
    const char* commandTemplate;
    const char* path;
    Args expected;
};

// Blanks and tabs split words, and runs of them collapse. Double quotes group text and are
// removed, even in mid-word ("a\"b c\"d" gives "ab cd"), and an empty pair yields an empty word.
// "%%" gives "%", and "%%s" gives a literal "%s". A template without %s ignores the path, and an
// empty path still gives an empty word.
TEST(FormatCommand, SplitsIntoWordsAndPutsThePathIntoItsWord) {
    const CommandCase cases[] = {
        {"shred -u %s", "/tmp/a", {"shred", "-u", "/tmp/a"}},
        {"shred -u %s", "/tmp/a b", {"shred", "-u", "/tmp/a b"}},
        {"wipe \"%s\"", "/tmp/a b", {"wipe", "/tmp/a b"}},
        {"\"/opt/my tools/wipe\" --file=%s --now", "/x", {"/opt/my tools/wipe", "--file=/x", "--now"}},
        {"  tool\t -x   %s  ", "/p", {"tool", "-x", "/p"}},
        {"a\"b c\"d %s", "/p", {"ab cd", "/p"}},
        {"tool \"\" %s", "/p", {"tool", "", "/p"}},
        {"tool 100%% %s", "/p", {"tool", "100%", "/p"}},
        {"tool --literal=%%s", "/p", {"tool", "--literal=%s"}},
        {"tool", "/p", {"tool"}},
        {"tool -v", "/p", {"tool", "-v"}},
        {"tool %s", "", {"tool", ""}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(FormatCommand(c.commandTemplate, c.path), c.expected) << "template: " << c.commandTemplate;
    }
}

// The path is put in after the template has been split, so blanks, quotes, shell syntax, percent
// sequences, control characters and bytes that are not UTF-8 all stay inside one word. The quoted
// form shows that %s joins the text on either side into a single word.
TEST(FormatCommand, NeverSplitsOrInterpretsThePath) {
    const char* const paths[] = {
        "/tmp/with blanks/file name",
        "/tmp/\"quoted\" name",
        "/tmp/a; rm -rf ~",
        "/tmp/$(reboot)`id`",
        "/tmp/100%s %d %% %",
        "/tmp/new\nline\ttab",
        "/tmp/\xff\xfe not utf-8",
    };
    for (const char* path : paths) {
        EXPECT_EQ(FormatCommand("wipe -f %s", path), (Args{"wipe", "-f", path})) << path;
        EXPECT_EQ(FormatCommand("wipe --file=\"%s\".bak", path),
                  (Args{"wipe", std::string("--file=") + path + ".bak"}))
            << path;
    }
}

struct MalformedCase {
    const char* commandTemplate;
    const char* problem;  // part of the message
};

// Each template must throw CommandTemplateError whose message names both the problem and the
// template itself. ADD_FAILURE is reached only when no exception was thrown.
TEST(FormatCommand, RejectsMalformedTemplatesNamingTheProblem) {
    const MalformedCase cases[] = {
        {"", "names no program"},
        {"   \t ", "names no program"},
        {"tool %s %s", "more than one \"%s\""},
        {"tool --in=%s --out=%s", "more than one \"%s\""},
        {"tool %d", "unsupported placeholder \"%d\""},
        {"tool %S", "unsupported placeholder \"%S\""},
        {"tool %1", "unsupported placeholder \"%1\""},
        {"tool 100%", "lone \"%\""},
        {"tool % %s", "lone \"%\""},
        {"tool \"%s", "double quote is not closed"},
        {"\"tool %s", "double quote is not closed"},
        {"%s", "\"%s\" in the program name"},
        {"%s --flag", "\"%s\" in the program name"},
        {"\"\" %s", "program name is empty"},
    };
    for (const MalformedCase& c : cases) {
        try {
            FormatCommand(c.commandTemplate, "/p");
            ADD_FAILURE() << "accepted: " << c.commandTemplate;
        } catch (const CommandTemplateError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
            EXPECT_NE(message.find(c.commandTemplate), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace vantor
