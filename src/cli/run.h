#pragma once
// One run of vantor-cli: the erase over the PATHs of the command line, the --dry-run listing, or
// the free-space wipe.

#include "cli/options.h"
#include "engine/erase_job.h"
#include "report/erasure_report.h"

namespace vantor::cli {

class Output;

// Method, passes and the cancel through Ctrl-C and SIGTERM, as every run sets them.
void ConfigureShredder(TShredder& shredder, const Options& options);

// The erase job's options from the command line's.
TEraseOptions JobOptions(const Options& options);

// Each returns the exit status. `record`, when given, is filled for the erasure report.
int EraseAll(const Options& options, Output& output, bool showProgress, report::ErasureRecord* record);
int DryRun(const Options& options, Output& output);
int WipeFreeSpaceOf(const Options& options, Output& output, bool showProgress, report::ErasureRecord* record);

}  // namespace vantor::cli
