/*
 * Turns item reports into JSON and readable text. It checks UTF-8, escapes bytes that are invalid
 * or would mislead on a page, base64-encodes raw path bytes, names the engine's enums and builds
 * the item and drive objects. PathHider replaces paths in free text with "<path>": first the
 * longest known path, then the longest stretch that exists on the file system, and it caches the
 * result for each text it sees. DumpLine makes every string value valid before the compact dump.
 */
#include "report/item_json.h"

#include <algorithm>
#include <cstdio>

#include "engine/storage.h"

namespace vantor::report {

namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
    // Casting through unsigned char keeps bytes above 0x7F from turning negative before they are
    // masked and compared.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // The lead byte fixes the length, and min is the smallest code point that needs that many
    // bytes. For example, C0 80 decodes to 0, which is below 0x80, so this overlong form is
    // rejected at the final check.
    if ((lead & 0xE0) == 0xC0) { length = 2; min = 0x80; code = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; min = 0x800; code = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; min = 0x10000; code = lead & 0x07; }
    else return 0;
    // A sequence cut short by the end of the text is invalid, and the continuation bytes are never
    // read past the end.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Every continuation byte must have the form 10xxxxxx; anything else ends the sequence as
        // invalid.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Writes one byte as "\x" and two lower-case digits, so 0xFF becomes "\xff".
void AppendHex(std::string& out, unsigned char c) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
}

// Expects a length from 1 to 4 that Utf8SequenceLength has already accepted. The mask is indexed
// by that length and keeps only the lead byte's payload bits.
std::uint32_t CodePoint(const std::string& text, std::size_t i, std::size_t length) {
    static const unsigned kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t code = static_cast<unsigned char>(text[i]) & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return code;
}

// Characters that draw nothing, or change how the text around them is drawn: the C1 controls,
// the bidirectional controls ("AT", U+202E, "evil.exe" reads "ATexe.live" on the page), the
// zero-width and other invisible format characters, the line and paragraph separators, the
// variation selectors and the tag characters. Any of them lets a name look like another.
bool Invisible(std::uint32_t code) {
    // The ranges are inclusive and scanned one by one. The lowest bound is 0x80, so no ASCII
    // character is ever counted as invisible.
    static const std::pair<std::uint32_t, std::uint32_t> kRanges[] = {
        {0x80, 0x9F},       {0xAD, 0xAD},         {0x34F, 0x34F},     {0x61C, 0x61C},     {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},     {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
        {0x3164, 0x3164},   {0xFE00, 0xFE0F},     {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},   {0xE0000, 0xE0FFF},
    };
    for (const auto& [low, high] : kRanges)
        if (code >= low && code <= high) return true;
    return false;
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
    char text[16];
    if (code <= 0xFFFF) std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
    else std::snprintf(text, sizeof text, "\\U%08x", static_cast<unsigned>(code));
    out += text;
}

}  // namespace

// An empty string counts as valid.
bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Invalid bytes are escaped one at a time, and decoding restarts at the next byte. The backslash
// is doubled so that a name really holding the text "\x41" stays distinct from an escaped byte.
// For example, "a", 0xFF, "b" becomes "a\xffb".
std::string DisplayPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        const std::size_t length = Utf8SequenceLength(path, i);
        // The test for c < 0x20 also catches tab and newline, so a name can never break a line or
        // a table cell.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            AppendHex(out, c);
            ++i;
        } else if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (length > 1 && Invisible(CodePoint(path, i, length))) {
            AppendCodePoint(out, CodePoint(path, i, length));
            i += length;
        } else {
            out.append(path, i, length);
            i += length;
        }
    }
    return out;
}

// Standard alphabet with '=' padding: a final group of n bytes gives n+1 characters and then
// padding. For example, "M" (0x4D) makes the group 0x4D0000, whose sextets 19 and 16 give "TQ==".
std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact output length: four characters for every started group of three bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// EntryKind::Other, and any value that no case lists, falls through to "other".
const char* KindName(platform::EntryKind kind) {
    using platform::EntryKind;
    switch (kind) {
        case EntryKind::Missing: return "missing";
        case EntryKind::Regular: return "file";
        case EntryKind::Directory: return "folder";
        case EntryKind::Symlink: return "symlink";
        case EntryKind::Fifo: return "fifo";
        case EntryKind::Socket: return "socket";
        case EntryKind::BlockDevice: return "block-device";
        case EntryKind::CharDevice: return "char-device";
        case EntryKind::Other: break;
    }
    return "other";
}

// Any outcome that is neither done nor interrupted is written as "failed".
const char* OutcomeName(TShredOutcome outcome) {
    switch (outcome) {
        case soDone: return "done";
        case soInterrupted: return "interrupted";
        case soFailed: break;
    }
    return "failed";
}

const char* VerifyModeName(TVerifyMode mode) {
    switch (mode) {
        case vmLastPass: return "last-pass";
        case vmAllPasses: return "all-passes";
        case vmNone: break;
    }
    return "none";
}

std::string RecordText(const std::string& text) { return IsValidUtf8(text) ? text : DisplayPath(text); }

void AddPathFields(nlohmann::ordered_json& object, const std::string& path) {
    // The escaped form of a name that is not UTF-8 tells names apart where U+FFFD would not; the
    // bytes themselves travel beside it so that nothing is lost.
    object["path"] = RecordText(path);
    // The raw bytes are added only when the readable form had to escape something.
    if (!IsValidUtf8(path)) object["path_bytes"] = Base64(path);
}

// With a hider, the item's path is left out entirely and its free-text reasons go through the
// hider. Optional members such as segment, drive, finish, firmware_erase, category and verify
// appear only when they apply, so consumers must treat them as possibly absent.
nlohmann::ordered_json ItemJson(const TShredReport& report, const PathHider* hidePaths) {
    const auto text = [hidePaths](const std::string& value) { return hidePaths ? (*hidePaths)(value) : value; };
    nlohmann::ordered_json object;
    object["type"] = "item";
    if (!hidePaths) AddPathFields(object, report.Path);
    object["kind"] = KindName(report.Kind);
    object["outcome"] = OutcomeName(report.Outcome);
    object["step"] = ShredStepName(report.Step);
    object["error"] = report.Error;
    object["reason"] = text(report.Reason);
    object["size"] = report.Size;
    object["bytes_overwritten"] = report.BytesOverwritten;
    object["data_bytes"] = report.DataBytes;
    object["passes_completed"] = report.PassesCompleted;
    object["passes_total"] = report.PassesTotal;
    object["other_names"] = report.OtherNames;
    object["attributes_destroyed"] = report.AttributesDestroyed;
    object["attributes_may_remain"] = report.AttributesMayRemain;
    object["attributes_reason"] = text(report.AttributesReason);
    object["left_in_place"] = report.LeftInPlace;
    object["storage"] = StorageVerdictName(report.Storage);
    object["storage_reason"] = text(report.StorageReason);
    object["names_may_remain"] = report.NamesMayRemain;
    object["names_reason"] = text(report.NamesReason);
    // Only this range was overwritten; the rest of the item was kept as it was.
    if (report.Segment) object["segment"] = {{"offset", report.SegmentOffset}, {"length", report.SegmentLength}};
    // A whole drive: which one it was, and the step that handed its blocks back to the device.
    if (report.Drive) {
        object["drive"] = DriveJson(*report.Drive);
        object["seconds"] = report.Seconds;
    }
    // A finish object is written only when a step name is present.
    if (!report.Finish.empty())
        object["finish"] = {{"step", report.Finish}, {"done", report.FinishDone}, {"reason", text(report.FinishReason)}};
    // The drive's own erase: what ran, the drive's answer and what reading it back found.
    if (report.FirmwareErase) {
        const TShredReport::Firmware& firmware = *report.FirmwareErase;
        object["firmware_erase"] = {{"asked", firmware.Asked},
                                    {"command", firmware.Command},
                                    {"drive_reported", text(firmware.Answer)},
                                    {"read_back", firmware.ReadBack},
                                    {"read_back_held", firmware.ReadBackHeld}};
    }
    if (!report.Category.empty()) object["category"] = report.Category;
    // The verify details are left out when no verification was asked for. VerificationResult
    // treats that as "not verified".
    if (report.Verify != vmNone) {
        object["verify"] = {{"mode", VerifyModeName(report.Verify)},
                            {"verified", report.Verified},
                            {"method", report.VerifyMethod},
                            {"first_bad_offset", report.FirstBadOffset},
                            {"bad_bytes", report.BadBytes}};
    }
    return object;
}

nlohmann::ordered_json DriveJson(const platform::Drive& drive) {
    return {{"name", drive.name},     {"path", drive.path},     {"model", drive.model},
            {"serial", drive.serial}, {"vendor", drive.vendor}, {"size", drive.size},
            {"transport", drive.transport}};
}

// The model is preferred to the device name, and each part is added only when known. A drive with
// model "X", no serial, size 0 and no transport reads just "X".
std::string DriveText(const platform::Drive& drive) {
    std::string text = drive.model.empty() ? drive.name : drive.model;
    if (!drive.serial.empty()) text += ", serial " + drive.serial;
    if (drive.size != 0) text += ", " + HumanBytes(drive.size) + " (" + std::to_string(drive.size) + " bytes)";
    if (!drive.transport.empty()) text += ", " + drive.transport;
    return text;
}

namespace {

// Where a path may begin, after the text's start.
bool OpensPath(char before) {
    // A slash right after a letter or digit, as in "and/or", belongs to a word and is not taken as
    // the start of a path.
    return before == ' ' || before == '\t' || before == '\n' || before == '(' || before == '[' || before == '"' ||
           before == '\'' || before == '=' || before == ',' || before == ';' || before == ':';
}

// Where a path may end, as far as a text can tell.
bool EndsWord(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ';' || c == ':' || c == ')'; }

}  // namespace

// Entries that are not absolute, or shorter than two characters, are dropped, so "/" alone never
// counts as a known path. longest_ bounds the prefix search in Hide.
PathHider::PathHider(std::vector<std::string> known) {
    for (std::string& path : known) {
        if (path.size() < 2 || path.front() != '/') continue;
        longest_ = std::max(longest_, path.size());
        known_.insert(std::move(path));
    }
}

// Text without a slash is returned unchanged and never cached. Other texts are worked out once, so
// a reason repeated over many items costs one set of file system probes.
std::string PathHider::operator()(const std::string& text) const {
    if (text.find('/') == std::string::npos) return text;
    const auto found = seen_.find(text);
    if (found != seen_.end()) return found->second;
    return seen_.emplace(text, Hide(text)).first->second;
}

std::string PathHider::Hide(const std::string& text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '/' || (i > 0 && !OpensPath(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        // Tries the longest known path first, from i + longest_ down to a single character, and
        // takes the first hit.
        for (std::size_t stop = std::min(text.size(), i + longest_); stop > end; --stop) {
            if (known_.count(text.substr(i, stop - i)) != 0) {
                end = stop;
                break;
            }
        }
        // What still exists is a path, whatever it holds: the file behind a loop device, a mount
        // point. Only stretches that end where a word may end are asked about.
        for (std::size_t stop = text.size(); stop > end; --stop) {
            // A '.' or '(' may follow a path, so "/tmp/x." at the end of a sentence still matches
            // "/tmp/x".
            if (stop < text.size() && !EndsWord(text[stop]) && text[stop] != '.' && text[stop] != '(') continue;
            if (platform::KindOf(text.substr(i, stop - i)) != platform::EntryKind::Missing) {
                end = stop;
                break;
            }
        }
        while (end < text.size() && !EndsWord(text[end])) ++end;
        out += "<path>";
        i = end;
    }
    return out;
}

// With no known paths, only the file system and word ends decide, so "see /nowhere/x now" still
// becomes "see <path> now".
std::string WithoutPaths(const std::string& text) { return PathHider()(text); }

// Walks arrays and objects recursively but changes only string values; object keys are left as
// they are.
void MakeValidText(nlohmann::ordered_json& document) {
    if (document.is_string()) {
        const std::string& text = document.get_ref<const std::string&>();
        if (!IsValidUtf8(text)) document = DisplayPath(text);
    } else if (document.is_structured()) {
        for (auto& each : document) MakeValidText(each);
    }
}

std::string DumpLine(const nlohmann::ordered_json& object) {
    nlohmann::ordered_json valid = object;
    MakeValidText(valid);
    // Indent -1 gives one compact line. The replace handler substitutes U+FFFD for any invalid
    // UTF-8 that is still left, such as in keys, instead of letting the dump throw.
    return valid.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vantor::report
