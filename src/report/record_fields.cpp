// The record's fields in their config files.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "report/erasure_report.h"

namespace vantor::report {

namespace {

// Strips blanks, tabs and carriage returns at both ends, so a file saved with CRLF endings reads
// like one with LF; an all-blank text gives the empty string. Example: "  key = a b \r" becomes
// "key = a b".
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One value per line: a newline inside a value must not start a line of its own, where it would
// read as a key.
std::string Escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        // The backslash is doubled before anything else, so that a value holding a real backslash
        // followed by 'n' is written as "\\n" and reads back as those two characters, not as a
        // newline. Carriage returns are dropped and never come back.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c != '\r') out += c;
    }
    return out;
}

// Undoes Escaped: "\n" gives a newline and "\\" a backslash. Any other backslash, a trailing one
// included, stays as written, so a hand-written "C:\x" reads back unchanged.
std::string Unescaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            // The pre-increment consumes the escaped character, so "\\n" yields one backslash
            // followed by 'n', not a backslash and a newline.
            out += value[++i] == 'n' ? '\n' : '\\';
        } else {
            out += value[i];
        }
    }
    return out;
}

// Creates `folder` and any missing parents with mode 0700. An empty name, or an entry that exists
// already, counts as success. Only ENOENT means a parent is missing and leads to recursion. A name
// with no slash, or whose parent is "/", stops with false. Example: for "/a/b/c" with only "/a"
// present, mkdir fails with ENOENT, "/a/b" is made, then "/a/b/c" is tried again. On false, errno
// is left for the caller's message.
bool MakeFolders(const std::string& folder) {
    if (folder.empty() || ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    return MakeFolders(folder.substr(0, slash)) && (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

}  // namespace

// Built once and shared by reading, writing and merging. Its order is the order in which keys are
// written to the file and listed in the parse error. Only the first column, the config key, and
// the member pointer are used here.
const std::vector<FieldInfo>& FieldTable() {
    static const std::vector<FieldInfo> table = {
        {"organisation", "organisation", "Organisation", &RecordFields::Organisation},
        {"operator", "operator", "Operator", &RecordFields::Operator},
        {"operator_title", "operator-title", "Operator's title", &RecordFields::OperatorTitle},
        {"location", "location", "Location", &RecordFields::Location},
        {"phone", "phone", "Phone or contact", &RecordFields::Phone},
        {"customer", "customer", "Customer or case", &RecordFields::Customer},
        {"asset_tag", "asset-tag", "Asset tag", &RecordFields::AssetTag},
        {"media_source", "media-source", "Media source", &RecordFields::MediaSource},
        {"classification", "classification", "Classification", &RecordFields::Classification},
        {"post_classification", "post-classification", "Classification after", &RecordFields::PostClassification},
        {"data_backed_up", "data-backed-up", "Data backed up", &RecordFields::DataBackedUp},
        {"backup_location", "backup-location", "Backup location", &RecordFields::BackupLocation},
        {"destination", "destination", "Destination", &RecordFields::Destination},
        {"validator", "validator", "Validator", &RecordFields::Validator},
        {"validator_title", "validator-title", "Validator's title", &RecordFields::ValidatorTitle},
        {"validator_organisation", "validator-organisation", "Validator's organisation",
         &RecordFields::ValidatorOrganisation},
        {"validator_location", "validator-location", "Validator's location", &RecordFields::ValidatorLocation},
        {"validator_phone", "validator-phone", "Validator's phone or contact", &RecordFields::ValidatorPhone},
        {"notes", "notes", "Notes", &RecordFields::Notes},
    };
    return table;
}

// XDG_CONFIG_HOME is used only when it is absolute, then HOME. When neither is absolute the result
// is empty, and LoadFields then reads the system file alone.
std::string UserFieldsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/Vantor/report.conf";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.config/Vantor/report.conf";
}

// A missing file is no error and leaves `fields` as it was. Lines are parsed into a copy, so one
// bad line leaves `fields` untouched. A key given twice keeps its last value.
bool ReadFieldsFile(const std::string& path, RecordFields& fields, std::string& error) {
    std::ifstream in(path);
    if (!in.is_open()) {
        if (errno == ENOENT) return true;
        error = path + ": " + SystemErrorText(errno);
        return false;
    }
    RecordFields read = fields;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = Trimmed(line);
        // A line is a comment only when '#' is its first non-blank character. A '#' after the '='
        // is part of the value.
        if (text.empty() || text[0] == '#') continue;
        const std::size_t equals = text.find('=');
        const std::string key = equals == std::string::npos ? text : Trimmed(text.substr(0, equals));
        const FieldInfo* field = nullptr;
        for (const FieldInfo& each : FieldTable())
            if (key == each.key) field = &each;
        // An unknown key or a line without '=' ends the read of the whole file, and the message
        // lists every valid key.
        if (equals == std::string::npos || field == nullptr) {
            std::string keys;
            for (const FieldInfo& each : FieldTable()) keys += std::string(keys.empty() ? "" : ", ") + each.key;
            error = path + ":" + std::to_string(number) + ": expected one of " + keys + ", then '=' and the value";
            return false;
        }
        // Blanks around '=' and at the end of the value are dropped before unescaping. An empty
        // value sets the member empty, so a user file can clear what the system file set.
        read.*(field->member) = Unescaped(Trimmed(text.substr(equals + 1)));
    }
    // Only bad() counts: getline ending at the end of the file sets eof and fail, and that is
    // normal.
    if (in.bad()) {
        error = path + ": " + SystemErrorText(EIO);
        return false;
    }
    fields = read;
    return true;
}

// Parent folders are made first, with mode 0700. A bare file name, or one directly under "/",
// skips that step.
bool WriteFieldsFile(const std::string& path, const RecordFields& fields, std::string& error) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        error = path.substr(0, slash) + ": " + SystemErrorText(errno);
        return false;
    }
    std::ostringstream text;
    // The header starts with '#', so ReadFieldsFile skips it.
    text << "# Fields of Vantor's erasure records. One \"key = value\" a line; \\n in a value is a new line.\n";
    for (const FieldInfo& field : FieldTable()) {
        const std::string& value = fields.*(field.member);
        // Empty fields are not written, so reading the file back leaves those members as they were
        // in the struct it is read into. Blanks at either end of a value are lost on reading,
        // because the reader trims the value.
        if (!value.empty()) text << field.key << " = " << Escaped(value) << '\n';
    }
    const std::string bytes = text.str();
    // Replaced only once the new file is whole: a full disk or a crash never leaves half a file.
    std::string failure;
    if (WriteWhole(path, 0600, bytes, failure)) return true;
    error = path + ": " + failure;
    return false;
}

// The system file is read first and the user file over it, so user values win key by key. If the
// system file fails, the user file is not read, and `error` names the file that failed.
bool LoadFields(RecordFields& fields, std::string& error) {
    if (!ReadFieldsFile(kSystemFieldsFile, fields, error)) return false;
    const std::string user = UserFieldsFile();
    return user.empty() || ReadFieldsFile(user, fields, error);
}

// Only non-empty values of `over` replace those of `into`, so an empty field in `over` can never
// clear one.
void MergeFields(RecordFields& into, const RecordFields& over) {
    for (const FieldInfo& field : FieldTable())
        if (!(over.*(field.member)).empty()) into.*(field.member) = over.*(field.member);
}

}  // namespace vantor::report
