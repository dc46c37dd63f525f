#pragma once
// Whole drives from the command line: the listing, and the erase of every --device PATH that
// names a whole drive, all at once.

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

// Whether `path` (a link such as /dev/disk/by-id/... is followed) is the node of a whole drive,
// not of a partition or another block device.
bool NamesWholeDrive(const std::string& path);

// Erases the drives that `paths` name, all at once, each on a worker of its own with the
// settings of `configured` (its OnItemReport is not used: every report goes to `deliver`, one at a
// time). A drive named twice is erased once. A progress line per run on a terminal. True when
// every drive was erased.
bool EraseDrivePaths(const Options& options, Output& output, bool showProgress, const TShredder& configured,
                     const std::vector<std::string>& paths, const std::function<void(const TShredReport&)>& deliver);

}  // namespace vantor::cli
