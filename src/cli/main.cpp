// vantor-cli: the shredder from the command line. See docs/vantor-cli.1.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/signals.h"
#include "engine/report.h"
#include "report/erasure_report.h"

namespace {

using namespace vantor::cli;

// A report file that cannot be made is found before anything is touched.
bool CanCreate(const std::string& file) {
    if (file.empty()) return true;
    std::ofstream probe(file, std::ios::out | std::ios::trunc);
    if (probe.is_open()) return true;
    const int error = errno;
    std::fprintf(stderr, "vantor-cli: %s: cannot create the report: %s\n", DisplayPath(file).c_str(),
                 vantor::SystemErrorText(error).c_str());
    return false;
}

// Writes the erasure report; a report that cannot be written turns a success into a failure.
int WriteRecord(const Options& options, Output& output, vantor::report::ErasureRecord& record, int status) {
    record.IncludePaths = !options.reportNoPaths;
    std::string error;
    if (!options.reportFile.empty() && !vantor::report::WriteJson(record, options.reportFile, error)) {
        output.Failure(options.reportFile, "report", error);
        if (status == 0) status = 1;
    }
    if (!options.reportPdf.empty()) {
        // Made last: Qt sets the C library's locale, and nothing is printed after it.
        vantor::report::PdfSession session;
        if (!vantor::report::WritePdf(record, options.reportPdf, error)) {
            output.Failure(options.reportPdf, "report", error);
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    if (!CanCreate(options.reportFile) || !CanCreate(options.reportPdf)) return kExitUsage;

    Output output(options.json, options.quiet, options.verbose);
    if (options.dryRun) return DryRun(options, output);

    InstallCancelHandlers();
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    const bool recorded = !options.reportFile.empty() || !options.reportPdf.empty();
    vantor::report::ErasureRecord record;
    const int status = options.freeSpace.empty()
                           ? EraseAll(options, output, showProgress, recorded ? &record : nullptr)
                           : WipeFreeSpaceOf(options, output, showProgress, recorded ? &record : nullptr);
    return recorded ? WriteRecord(options, output, record, status) : status;
}
