#pragma once
// The command line of vantor-cli: what the user asked for, read and checked in one place, so that
// everything after parsing works on values that are known to be good.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/shredder.h"
#include "report/erasure_report.h"

namespace vantor::cli {

struct Segment {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Options {
    TShredMethod method = smPseudorandom;
    std::optional<std::int32_t> passes;  // only for the methods whose pass count is free
    bool keep = false;
    std::optional<Segment> segment;
    bool device = false;
    bool verbose = false;
    bool quiet = false;
    bool dryRun = false;
    bool json = false;
    TVerifyMode verify = vmNone;
    bool requireInPlace = false;
    bool noTrim = false;
    std::int32_t jobs = kDefaultJobs;
    std::string reportFile;     // the erasure record as JSON
    std::string reportPdf;      // the same as a PDF
    bool reportNoPaths = false;
    std::string freeSpace;      // the folder whose file system's free space is wiped, instead of PATHs

    // The erasure record's fields (organisation, operator, ...), over those of the config files.
    report::RecordFields reportFields;
    // A JSON record whose checksum and signature are checked, instead of any erase, against the
    // keys of `allowedSigners` (the system's list when empty).
    std::string checkReport;
    std::string allowedSigners;
    // The key that signs the JSON record (the system's key, where there is one, when empty).
    std::string signKey;
    bool noSign = false;
    // A new signing key made at this path, named `keyName`, instead of any erase.
    std::string makeSigningKey;
    std::string keyName;
    std::vector<std::string> paths;

    // Whole drives: --list-drives lists them instead of any erase; --finish is the step after the
    // passes of a whole-drive erase ("zero" or "discard"; empty for none).
    bool listDrives = false;
    std::string finish;
    // --firmware[=NAME]: the drive's own erase instead of the passes ("auto" or a command's name);
    // empty for none.
    std::string firmware;
    bool methodGiven = false;

    static constexpr std::int32_t kDefaultJobs = TShredder::kUsualFilesInFlight;
};

// The status the program ends with when the options cannot be used.
constexpr int kExitUsage = 2;

// Reads argv into `options`. Returns the exit status when the program must end now (0 after
// --help or --version, kExitUsage with a message on stderr for a bad command line), or nothing
// when the work can start.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

// "4096", "64K", "1.5M" is refused: whole numbers with an optional K, M, G or T (powers of 1024).
std::optional<std::uint64_t> ParseSize(const std::string& text);

}  // namespace vantor::cli
