/*
 * Turns the command line into Options with CLI11, then checks the rules that span several options.
 * ParseOptions declares each option, parses, and converts the strings it collected (method,
 * passes, segment, verify, firmware) into their typed fields; it then hands the result to
 * CheckCombination. It returns nothing when the run may go on, or else the exit status to stop
 * with: help and version go through CLI11's exit, and every other error through UsageError.
 * ParseSize reads sizes both for callers of the header and for ParseSegment here.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "engine/firmware_erase.h"

#include <cctype>
#include <charconv>
#include <iostream>
#include <map>

namespace vantor::cli {

namespace {

constexpr const char* kProgram = "vantor-cli";

// The names people type; the order of the help text.
const std::map<std::string, TShredMethod>& MethodNames() {
    // These keys are the only values --method accepts, because IsMember checks against this map,
    // so MethodNames().at() in ParseOptions always finds the name it is given.
    static const std::map<std::string, TShredMethod> names = {
        {"zeros", smZeros},     {"ones", smOnes},          {"random", smPseudorandom}, {"rcmp", smRCMP},
        {"dod-e", smUSDOD_E}, {"dod-ece", smUSDOD_ECE}, {"gutmann", smGutmann},
    };
    return names;
}

// A negative entry in ShredMethodPasses marks a method whose pass count the user may choose.
bool HasFreePassCount(TShredMethod method) {
    return ShredMethodPasses[static_cast<std::size_t>(method)] < 0;
}

// Splits at the first colon and reads both sides with ParseSize. An offset of 0 is allowed, but a
// length of 0 is not. "1M:4K" gives offset 1048576 and length 4096; "4K:1:2" fails because "1:2"
// is not a size.
std::optional<Segment> ParseSegment(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto offset = ParseSize(text.substr(0, colon));
    const auto length = ParseSize(text.substr(colon + 1));
    if (!offset || !length || *length == 0) return std::nullopt;
    return Segment{*offset, *length};
}

// Two forms of the command line: the erase of PATHs, and the free-space wipe.
class UsageFormatter : public CLI::Formatter {
public:
    // Replaces CLI11's generated usage line with the five forms of the command.
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string("Usage: ") + kProgram + " [OPTIONS] PATH...\n       " + kProgram +
               " [OPTIONS] --free-space FOLDER\n       " + kProgram + " --list-drives [--json]\n       " + kProgram +
               " --check-report FILE [--allowed-signers FILE]\n       " + kProgram +
               " --make-signing-key FILE [--key-name NAME]\n";
    }
};

// Prints the message and the --help hint to stderr, and returns kExitUsage for the caller to exit
// with.
int UsageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\nTry '" << kProgram << " --help' for more information.\n";
    return kExitUsage;
}

// Walks the report's field table through member pointers, so a new field is covered here without
// changing this code.
bool HasRecordFields(const Options& options) {
    for (const report::FieldInfo& field : report::FieldTable())
        if (!(options.reportFields.*(field.member)).empty()) return true;
    return false;
}

// Checks that need more than one option at a time, or that CLI11 cannot express.
std::optional<int> CheckCombination(const Options& options) {
    // An empty PATH is rejected before anything else is checked.
    for (const std::string& path : options.paths) {
        if (path.empty()) return UsageError("an empty PATH names nothing");
    }
    const bool signing = !options.signKey.empty() || options.noSign;
    // --make-signing-key is checked first and excludes every erase and report option, so the later
    // rules never see it.
    if (!options.makeSigningKey.empty()) {
        if (!options.paths.empty() || !options.freeSpace.empty() || !options.checkReport.empty() || options.dryRun ||
            !options.reportFile.empty() || !options.reportPdf.empty() || signing || HasRecordFields(options))
            return UsageError("--make-signing-key takes its FILE (and --key-name) and erases nothing");
        return std::nullopt;
    }
    if (!options.keyName.empty()) return UsageError("--key-name names the key that --make-signing-key makes");
    // --check-report likewise stands alone. When it is present, the only option left for it is
    // --allowed-signers, which the next check would otherwise reject.
    if (!options.checkReport.empty()) {
        if (!options.paths.empty() || !options.freeSpace.empty() || options.dryRun || !options.reportFile.empty() ||
            !options.reportPdf.empty() || signing || HasRecordFields(options))
            return UsageError("--check-report takes its FILE and erases nothing; no PATH or erase option goes with it");
        return std::nullopt;
    }
    if (!options.allowedSigners.empty()) return UsageError("--allowed-signers applies to --check-report");
    if (signing && options.reportFile.empty())
        return UsageError("--sign-key and --no-sign apply to --report: the signature covers the JSON record");
    if (!options.signKey.empty() && options.noSign) return UsageError("--sign-key and --no-sign exclude each other");
    // These three branches are exclusive. With --free-space set, the --list-drives branch is not
    // reached, and a run needs PATHs only when neither mode is set.
    if (!options.freeSpace.empty()) {
        if (!options.paths.empty()) return UsageError("--free-space takes its FOLDER and no PATH");
        if (options.keep || options.segment || options.device || options.dryRun || options.verify != vmNone ||
            options.requireInPlace)
            return UsageError("--free-space cannot be combined with --keep, --segment, --device, --dry-run, "
                              "--verify or --require-in-place");
    } else if (options.listDrives) {
        // --json is not checked here, so it is the only output option that may go with
        // --list-drives.
        if (!options.paths.empty() || options.device || options.dryRun || options.keep || options.segment ||
            options.verify != vmNone || !options.reportFile.empty() || !options.reportPdf.empty())
            return UsageError("--list-drives takes no PATH and changes nothing; only --json goes with it");
    } else if (options.paths.empty()) {
        return UsageError("PATH is required");
    }
    if (!options.firmware.empty()) {
        // methodGiven, not method, is tested, so the default "random" does not count as a --method
        // given with --firmware.
        if (!options.device) return UsageError("--firmware erases whole drives and needs --device");
        if (!options.finish.empty() || options.segment || options.keep || options.methodGiven || options.passes ||
            options.verify != vmNone)
            return UsageError("--firmware has the drive erase itself and reads it back whole: --finish, --segment, "
                              "--keep, --method, --passes and --verify do not go with it");
    }
    if (!options.finish.empty() && !options.device)
        return UsageError("--finish applies to whole drives and needs --device");
    if (!options.finish.empty() && options.segment)
        return UsageError("--finish hands every block of a drive back and cannot go with --segment");
    // A segment overwrite leaves the rest of the file readable: deleting the file after it would
    // throw away the only name under which the rest can still be destroyed.
    if (options.segment && !options.keep) return UsageError("--segment overwrites part of a file and needs --keep");
    if (options.dryRun && (!options.reportFile.empty() || !options.reportPdf.empty()))
        return UsageError("--report and --report-pdf record an erase; --dry-run changes nothing");
    if (options.reportNoPaths && options.reportFile.empty() && options.reportPdf.empty())
        return UsageError("--report-no-paths applies to --report and --report-pdf");
    if (HasRecordFields(options) && options.reportFile.empty() && options.reportPdf.empty())
        return UsageError("the record's fields (--organisation, --operator, ..., --notes) apply to --report and "
                          "--report-pdf");
    if (options.verbose && options.quiet) return UsageError("--verbose and --quiet exclude each other");
    // options.method is already set by ParseOptions when this runs, so --passes is judged against
    // the chosen method.
    if (options.passes && !HasFreePassCount(options.method))
        return UsageError("--passes applies to zeros, ones and random only; this method has a fixed number of passes");
    return std::nullopt;
}

}  // namespace

// Reads decimal digits with at most one suffix, K, M, G or T in either case, each a power of 1024.
// For example, "4K" gives 4096, while "4KB", "", "-1" and "+1" give nothing. from_chars also fails
// on digits that overflow 64 bits.
std::optional<std::uint64_t> ParseSize(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest == text.data()) return std::nullopt;
    unsigned shift = 0;
    if (rest != end) {
        if (rest + 1 != end) return std::nullopt;
        switch (*rest) {
            case 'K': case 'k': shift = 10; break;
            case 'M': case 'm': shift = 20; break;
            case 'G': case 'g': shift = 30; break;
            case 'T': case 't': shift = 40; break;
            default: return std::nullopt;
        }
    }
    // Catches overflow from the suffix. "16777216T" is 2^24 times 2^40, and UINT64_MAX >> 40 is
    // 2^24 - 1, so it is refused.
    if (shift != 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app{"Overwrites files, folder trees or block devices in place so that their contents cannot be "
                 "read back, then scrubs their names and times and deletes them.",
                 kProgram};
    app.set_version_flag("-V,--version", std::string(kProgram) + " " + VANTOR_VERSION);
    auto formatter = std::make_shared<UsageFormatter>();
    formatter->column_width(26);
    app.formatter(formatter);

    // Parsed into local strings first and converted once parsing has succeeded. passes = 0 is
    // never used: only the option's count decides whether passes is set.
    std::string method = "random";
    auto* methodOption = app.add_option("-m,--method", method, "zeros, ones, random, rcmp, dod-e, dod-ece or gutmann (default: random)")
        ->check(CLI::IsMember(MethodNames()))
        ->option_text("METHOD");
    std::int32_t passes = 0;
    auto* passesOption = app.add_option("-n,--passes", passes, "passes of zeros, ones or random data, 1 to 1000 (default: 1)")
                             ->check(CLI::Range(1, 1000))
                             ->option_text("N");
    app.add_flag("-k,--keep", options.keep, "overwrite in place and delete nothing; a folder keeps every name");
    std::string segment;
    auto* segmentOption =
        app.add_option("--segment", segment, "with --keep: overwrite only LENGTH bytes from OFFSET of each file (K, M, G, T suffixes)")
            ->check([](const std::string& text) {
                return ParseSegment(text) ? std::string() : std::string("expected OFFSET:LENGTH, LENGTH above 0");
            })
            ->option_text("OFFSET:LENGTH");
    app.add_flag("--device", options.device, "allow a PATH that is a block device: it is overwritten whole");
    app.add_flag("--list-drives", options.listDrives,
                 "list the whole drives with their size, model, serial and what uses them, and erase nothing");
    app.add_option("--finish", options.finish,
                   "with --device: after the passes, have each whole drive zero (BLKZEROOUT) or discard every block")
        ->check(CLI::IsMember({"zero", "discard"}))
        ->option_text("zero|discard");
    // As --verify: "--firmware NAME" would leave NAME a PATH; only "--firmware=NAME" names one.
    std::string firmwareNames;
    // Lists every firmware erase name, separated by ", ", for the help text.
    for (const std::string& name : FirmwareAskNames()) firmwareNames += (firmwareNames.empty() ? "" : ", ") + name;
    auto* firmwareOption =
        app.add_flag("--firmware", options.firmware,
                     "with --device: have each whole drive erase itself (the strongest erase it reports, or "
                     "--firmware=NAME: " + firmwareNames + "), then read it back whole")
            ->check([](const std::string& value) {
                // CLI11 stores "true" for a flag given without a value. ParseOptions turns that
                // into "auto" after parsing.
                return value == "true" || FirmwareAskNamed(value) ? std::string() : std::string("unknown firmware erase");
            })
            ->option_text("[=NAME]");
    app.add_flag("-v,--verbose", options.verbose, "print one line per item as it finishes, and a summary");
    app.add_flag("-q,--quiet", options.quiet, "print only errors");
    app.add_flag("--dry-run", options.dryRun, "list what would be done, with kinds and sizes, and change nothing");
    app.add_flag("--json", options.json, "write one JSON object per item on stdout, then a summary object");
    // A flag with an optional value: "--verify all" leaves "all" a PATH, only "--verify=all" sets it.
    std::string verify;
    auto* verifyOption = app.add_flag("--verify", verify, "read the last pass back from the device; "
                                                          "--verify=all reads every pass back")
                             ->check([](const std::string& value) {
                                 // A bare --verify stores "true", which is treated like "last".
                                 return value == "all" || value == "last" || value == "true" ? std::string()
                                                                                              : std::string("expected --verify or --verify=all");
                             })
                             ->option_text("[=all]");
    app.add_flag("--require-in-place", options.requireInPlace,
                 "touch nothing when the overwrite of any item cannot reach its data in place");
    app.add_flag("--no-trim", options.noTrim, "do not trim the freed blocks of a discard-capable device");
    app.add_option("-j,--jobs", options.jobs, "files of a folder erased at once, 1 to 64 (default: 64)")
        ->check(CLI::Range(1, 64))
        ->option_text("N");
    app.add_option("--report", options.reportFile, "write the erasure report (one JSON document) to FILE")
        ->option_text("FILE");
    app.add_option("--report-pdf", options.reportPdf, "write the erasure report as a PDF to FILE")->option_text("FILE");
    app.add_flag("--report-no-paths", options.reportNoPaths, "leave every path out of the erasure report");
    // Adds one --OPTION per record field. The help text lowercases the first letter of the field's
    // label.
    for (const report::FieldInfo& field : report::FieldTable()) {
        std::string label = field.label;
        label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
        app.add_option(std::string("--") + field.option, options.reportFields.*(field.member),
                       "the record's " + label + " (over report.conf's " + field.key + ")")
            ->option_text("TEXT");
    }
    app.add_option("--sign-key", options.signKey,
                   "sign the JSON record with this OpenSSH Ed25519 key, readable by root alone (default: "
                   "/etc/vantor/signing-key, where it exists)")
        ->option_text("KEY");
    app.add_flag("--no-sign", options.noSign, "write the JSON record unsigned, even where a signing key exists");
    app.add_option("--check-report", options.checkReport,
                   "check a JSON erasure record's checksum and signature, say who signed it, and erase nothing")
        ->option_text("FILE");
    app.add_option("--allowed-signers", options.allowedSigners,
                   "with --check-report: the keys that may sign records, as ssh-keygen's allowed signers file "
                   "(default: /etc/vantor/allowed_signers)")
        ->option_text("FILE");
    app.add_option("--make-signing-key", options.makeSigningKey,
                   "make a new Ed25519 key for signing records at FILE (readable by root alone) and FILE.pub, "
                   "print the line for the allowed signers file, and erase nothing")
        ->option_text("FILE");
    app.add_option("--key-name", options.keyName, "with --make-signing-key: the name the key signs with "
                                                  "(default: vantor@HOST)")
        ->option_text("NAME");
    app.add_option("--free-space", options.freeSpace,
                   "wipe the free space of the file system that holds FOLDER, instead of erasing PATHs")
        ->option_text("FOLDER");
    // The option text " " keeps a placeholder out of PATH's help line.
    app.add_option("PATH", options.paths, "files, folders or (with --device) block devices")->option_text(" ");
    app.footer(
        "A PATH that begins with '-' follows '--'.\n"
        "Exit status: 0 when every item was erased, 1 when any was not, 2 for a usage error,\n"
        "130 when interrupted by Ctrl-C, 143 by SIGTERM. See vantor-cli(1).");

    // Help and version requests are printed by app.exit and end the run with its status. Every
    // other parse error is reported through UsageError.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    options.method = MethodNames().at(method);
    // Records whether --method was typed at all, which CheckCombination needs for the --firmware
    // rule.
    options.methodGiven = methodOption->count() != 0;
    // A bare --firmware becomes "auto". JobOptions maps any name FirmwareAskNamed does not
    // recognise to the strongest erase.
    if (*firmwareOption && options.firmware == "true") options.firmware = "auto";
    // passes stays empty unless the option was given, so the value_or(1) calls later supply the
    // default of one pass.
    if (*passesOption) options.passes = passes;
    // The segment text is parsed again here; the option's check has already accepted it.
    if (*segmentOption) options.segment = ParseSegment(segment);
    // "all" gives vmAllPasses; "last" or a bare flag gives vmLastPass.
    if (*verifyOption) options.verify = verify == "all" ? vmAllPasses : vmLastPass;
    return CheckCombination(options);
}

}  // namespace vantor::cli
