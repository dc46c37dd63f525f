#pragma once
// Whole drives from the command line: the listing of what an erase would meet.

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/report.h"
#include "engine/shredder.h"

namespace vantor::cli {

class Output;

// --list-drives: a table, or with --json one object per drive. Returns the exit status.
int ListDrivesCommand(const Options& options, Output& output);

}  // namespace vantor::cli
