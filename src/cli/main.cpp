// vantor-cli: the shredder from the command line. See docs/vantor-cli.1.

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/signals.h"
#include "engine/report.h"

int main(int argc, char** argv) {
    using namespace vantor::cli;
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;

    Output output(options.json, options.quiet, options.verbose);
    if (!options.reportFile.empty() && !output.OpenReport(options.reportFile)) {
        const int error = errno;
        std::fprintf(stderr, "vantor-cli: %s: cannot create the report: %s\n",
                     DisplayPath(options.reportFile).c_str(), vantor::SystemErrorText(error).c_str());
        return kExitUsage;
    }
    if (options.dryRun) return DryRun(options, output);

    InstallCancelHandlers();
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    return EraseAll(options, output, showProgress);
}
