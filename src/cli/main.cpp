// vantor-cli: the shredder from the command line. See docs/vantor-cli.1.

#include <unistd.h>

#include <cstdio>

#include "cli/disk.h"
#include "cli/drives.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/record_commands.h"
#include "cli/run.h"
#include "cli/signals.h"
#include "engine/report.h"
#include "report/erasure_report.h"

namespace {

using namespace vantor::cli;

// A report that cannot be made, or that the erase would destroy, is found before anything is
// touched; nothing is created or emptied to find it.
bool ReportTargetUsable(const std::string& file, const Options& options) {
    const std::string problem = ReportTargetProblem(file, options.paths);
    if (problem.empty()) return true;
    std::fprintf(stderr, "vantor-cli: %s: %s\nTry 'vantor-cli --help' for more information.\n",
                 DisplayPath(file).c_str(), DisplayPath(problem).c_str());
    return false;
}

// Writes the erasure report; a report that cannot be written turns a success into a failure.
int WriteRecord(const Options& options, Output& output, vantor::report::ErasureRecord& record,
                const vantor::report::RecordFields& fields, const std::optional<vantor::report::SigningKey>& key,
                int status) {
    record.IncludePaths = !options.reportNoPaths;
    record.Fields = fields;
    // A signal ends the run with 128 + its number; the record must not read as a finished erase.
    record.Cancelled = status >= 128;
    if (key) record.Signer = key->Public;
    if (!options.reportFile.empty()) record.JsonName = vantor::platform::NamePart(options.reportFile);
    std::string error;
    if (!options.reportFile.empty() &&
        !(key ? vantor::report::WriteSignedJson(record, *key, options.reportFile, error)
              : vantor::report::WriteJson(record, options.reportFile, error))) {
        output.Failure(options.reportFile, "report", error);
        if (status == 0) status = 1;
    }
    if (!options.reportPdf.empty()) {
        if (!vantor::report::WritePdf(record, options.reportPdf, error)) {
            output.Failure(options.reportPdf, "report", error);
            if (status == 0) status = 1;
        }
    }
    return status;
}

// The record's fields: the config files', then the options'. Read before anything is erased, so
// that a broken config file stops the run while nothing is touched yet.
bool RecordFieldsOf(const Options& options, vantor::report::RecordFields& fields) {
    std::string error;
    if (!vantor::report::LoadFields(fields, error)) {
        std::fprintf(stderr, "vantor-cli: %s\n", DisplayPath(error).c_str());
        return false;
    }
    vantor::report::MergeFields(fields, options.reportFields);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    if (!options.checkReport.empty()) return CheckReportCommand(options);
    if (!options.makeSigningKey.empty()) return MakeSigningKeyCommand(options);
    if (!ReportTargetUsable(options.reportFile, options) || !ReportTargetUsable(options.reportPdf, options))
        return kExitUsage;

    Output output(options.json, options.quiet, options.verbose);
    if (options.dryRun) return DryRun(options, output);
    if (options.listDrives) return ListDrivesCommand(options, output);

    InstallCancelHandlers();
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    const bool recorded = !options.reportFile.empty() || !options.reportPdf.empty();
    vantor::report::RecordFields fields;
    if (recorded && !RecordFieldsOf(options, fields)) return kExitUsage;
    std::optional<vantor::report::SigningKey> key;
    if (!ChooseSigningKey(options, key)) return kExitUsage;
    vantor::report::ErasureRecord record;
    const int status = options.freeSpace.empty()
                           ? EraseAll(options, output, showProgress, recorded ? &record : nullptr)
                           : WipeFreeSpaceOf(options, output, showProgress, recorded ? &record : nullptr);
    return recorded ? WriteRecord(options, output, record, fields, key, status) : status;
}
