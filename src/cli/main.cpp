// vantor-cli: the shredder from the command line. See docs/vantor-cli.1.

#include <unistd.h>

#include <cstdio>

#include "cli/disk.h"
#include "cli/drives.h"
#include "cli/options.h"
#include "cli/output.h"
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
                const vantor::report::RecordFields& fields, int status) {
    record.IncludePaths = !options.reportNoPaths;
    record.Fields = fields;
    // A signal ends the run with 128 + its number; the record must not read as a finished erase.
    record.Cancelled = status >= 128;
    std::string error;
    if (!options.reportFile.empty() && !vantor::report::WriteJson(record, options.reportFile, error)) {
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

// --check-report: 0 when the record's content comes to the checksum it carries, 1 when it does
// not or cannot be read.
int CheckReport(const std::string& file) {
    const vantor::report::ChecksumCheck check = vantor::report::CheckRecordFile(file);
    const std::string shown = DisplayPath(file);
    switch (check.result) {
        case vantor::report::ChecksumCheck::Matches:
            std::printf("%s  %s: OK\n", check.computed.c_str(), shown.c_str());
            return 0;
        case vantor::report::ChecksumCheck::Differs:
            std::printf("%s  %s: MISMATCH\n", check.computed.c_str(), shown.c_str());
            std::fprintf(stderr, "vantor-cli: %s: the record was changed: it carries the checksum %s\n", shown.c_str(),
                         DisplayPath(check.recorded).c_str());
            return 1;
        case vantor::report::ChecksumCheck::Unreadable: break;
    }
    std::fprintf(stderr, "vantor-cli: %s: %s\n", shown.c_str(), DisplayPath(check.error).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    if (!options.checkReport.empty()) return CheckReport(options.checkReport);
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
    vantor::report::ErasureRecord record;
    const int status = options.freeSpace.empty()
                           ? EraseAll(options, output, showProgress, recorded ? &record : nullptr)
                           : WipeFreeSpaceOf(options, output, showProgress, recorded ? &record : nullptr);
    return recorded ? WriteRecord(options, output, record, fields, status) : status;
}
