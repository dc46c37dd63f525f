/*
 * Implements the record commands: checking a JSON record, making a signing key, and picking this
 * run's signing key. CheckReportCommand gets the checksum and signature result from
 * report::CheckRecordFile, then loads the allowed signers list through TrustedKeys. It folds both
 * into one verdict line on stdout and, when something failed, one message on stderr.
 * MakeSigningKeyCommand and ChooseSigningKey print their own errors and return only a status, so
 * callers just act on it.
 */
#include "cli/record_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/report.h"
#include "report/erasure_report.h"
#include "report/item_json.h"

namespace vantor::cli {

namespace {

using report::ChecksumCheck;
using report::DisplayText;

// Both the file name and the message pass through DisplayText before printing.
void Say(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "vantor-cli: %s: %s\n", DisplayText(file).c_str(), DisplayText(what).c_str());
}

// The list of keys that sign records here: the one named, else the system's where it exists.
// `path` is empty when no list is in effect. False when the list named cannot be read.
bool TrustedKeys(const Options& options, report::AllowedSigners& signers, std::string& path) {
    path = options.allowedSigners.empty() ? std::string(report::kSystemAllowedSigners) : options.allowedSigners;
    // Only a missing system list is tolerated, and it leaves path empty, which later means
    // signatures are not expected. A named list, or a system list that exists but cannot be read,
    // fails.
    if (options.allowedSigners.empty() && ::access(path.c_str(), F_OK) != 0) {
        path.clear();
        return true;
    }
    std::string error;
    if (report::ReadAllowedSigners(path, signers, error)) return true;
    std::fprintf(stderr, "vantor-cli: %s\n", DisplayText(error).c_str());
    return false;
}

std::string KeyText(const report::PublicKey& key) { return "the Ed25519 key " + key.Fingerprint(); }

}  // namespace

int CheckReportCommand(const Options& options) {
    const std::string& file = options.checkReport;
    const ChecksumCheck check = report::CheckRecordFile(file);
    const std::string shown = DisplayText(file);
    // An unreadable file ends the check here with status 1, before any signer list is read.
    if (check.result == ChecksumCheck::Unreadable) {
        Say(file, check.error);
        return 1;
    }
    report::AllowedSigners signers;
    std::string listPath;
    if (!TrustedKeys(options, signers, listPath)) return 1;

    // Each case below may replace the verdict. A non-empty failure is what turns the exit status
    // into 1.
    std::string verdict = "OK";
    std::string detail;
    std::string failure;
    switch (check.signature) {
        case ChecksumCheck::Unsigned:
            detail = "unsigned: the checksum shows only that the file is whole, not who made it";
            // An unsigned record passes when no list is in effect, and gets UNSIGNED when one is.
            if (!listPath.empty()) {
                verdict = "UNSIGNED";
                failure = "the record is not signed, and records are signed here (" + listPath + " names the keys)";
            }
            break;
        case ChecksumCheck::Good: {
            // A good signature is trusted only when the list names its key. Otherwise the message
            // says whether the list is missing or simply lacks this key.
            const std::optional<std::string> who = signers.Find(check.signer);
            if (who) {
                detail = "signed by " + *who + " with " + KeyText(check.signer) + " (named in " + listPath + ")";
                break;
            }
            verdict = "UNTRUSTED";
            detail = "signed with " + KeyText(check.signer);
            failure = listPath.empty() ? "no allowed signers file says whose key signed it (" +
                                             std::string(report::kSystemAllowedSigners) + " is missing; see --allowed-signers)"
                                       : listPath + " does not name the key that signed it";
            break;
        }
        case ChecksumCheck::Bad:
        case ChecksumCheck::Missing:
        case ChecksumCheck::OtherSigner:
            verdict = "BAD SIGNATURE";
            failure = check.signatureError;
            break;
    }
    // A checksum mismatch overrides any signature verdict, and the signature failure is kept after
    // the recorded checksum. For example, a signed record edited afterwards prints MISMATCH with
    // both reasons.
    if (check.result == ChecksumCheck::Differs) {
        verdict = "MISMATCH";
        failure = "the record was changed: it carries the checksum " + check.recorded +
                  (failure.empty() ? std::string() : "; " + failure);
    }
    // The computed checksum, file and verdict are printed even when the check fails.
    std::printf("%s  %s: %s\n", check.computed.c_str(), shown.c_str(), verdict.c_str());
    if (!detail.empty()) std::printf("%s\n", DisplayText(detail).c_str());
    // stdout is flushed before the failure goes to stderr, so the two keep their order on a shared
    // terminal.
    std::fflush(stdout);
    if (failure.empty()) return 0;
    Say(file, failure);
    return 1;
}

int MakeSigningKeyCommand(const Options& options) {
    std::string name = options.keyName;
    if (name.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        name = std::string("vantor@") + host;
    }
    // The name is the principal of an allowed signers line, where blanks and commas separate.
    if (name.find_first_of(" \t\n,\"") != std::string::npos) {
        // The name is checked before any key is made, so a refused name leaves no files behind.
        Say(name, "a key's name holds no blanks, commas or quotes (records@example.org, say)");
        return 1;
    }
    report::SigningKey key;
    std::string error;
    if (!report::MakeSigningKey(options.makeSigningKey, name, key, error)) {
        std::fprintf(stderr, "vantor-cli: %s\n", DisplayText(error).c_str());
        return 1;
    }
    // The same path is shown twice: once for the private key and once with .pub for the public
    // one.
    std::printf("Made %s (readable by root alone) and %s.pub\nKey: %s\n"
                "Add this line to the allowed signers file (%s) and give it to whoever checks the records:\n%s\n",
                DisplayText(options.makeSigningKey).c_str(), DisplayText(options.makeSigningKey).c_str(),
                key.Public.Fingerprint().c_str(), report::kSystemAllowedSigners,
                report::AllowedSignersLine(name, key.Public).c_str());
    return 0;
}

bool ChooseSigningKey(const Options& options, std::optional<report::SigningKey>& key) {
    key.reset();
    // With --no-sign or no JSON record there is nothing to sign: success with no key.
    if (options.noSign || options.reportFile.empty()) return true;
    const bool named = !options.signKey.empty();
    const std::string path = named ? options.signKey : std::string(report::kSystemSigningKey);
    if (!named && ::access(path.c_str(), F_OK) != 0) return true;  // no key set up: the record says it is unsigned
    // The system's key is root's alone: a user's own erase makes an unsigned record, and says so.
    if (!named && ::access(path.c_str(), R_OK) != 0 && errno == EACCES) {
        std::fprintf(stderr, "vantor-cli: notice: the record will be unsigned: %s is root's alone\n", path.c_str());
        return true;
    }
    // Any other reason the system key cannot be read falls through to LoadSigningKey, whose error
    // stops the run.
    report::SigningKey loaded;
    std::string error;
    if (report::LoadSigningKey(path, loaded, error)) {
        key = loaded;
        return true;
    }
    // Returning false here makes the run stop, and the message says that nothing was erased.
    std::fprintf(stderr, "vantor-cli: %s\nNothing was erased.\n", DisplayText(error).c_str());
    return false;
}

}  // namespace vantor::cli
