#pragma once
// One run of vantor-cli over the PATHs of the command line: the erase, or the --dry-run listing.

#include "cli/options.h"

namespace vantor::cli {

class Output;

// Both return the exit status.
int EraseAll(const Options& options, Output& output, bool showProgress);
int DryRun(const Options& options, Output& output);

}  // namespace vantor::cli
