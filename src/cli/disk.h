#pragma once
// Paths as the command line hands them on: made absolute once, and the report files it will
// write checked against the trees it is about to erase.

#include <string>
#include <vector>

namespace vantor::cli {

// The engine measures a file's slack by asking the file system of an absolute path; a relative
// one would leave the slack unwritten. Links in it stay the user's own: nothing is resolved.
std::string AbsolutePath(const std::string& path);

// A path the engine reported, as the user typed the PATH it lies in (`absolute` being that PATH
// made absolute); a path outside it stays as it is.
std::string AsTyped(const std::string& enginePath, const std::string& absolute, const std::string& typed);

// Why a report cannot go to `file` while `paths` are erased, or empty when it can: it is one of
// the PATHs, or lies inside one of their trees (judged by device and inode of the folders it
// would be written into, so that no spelling through a link or a bind mount slips by), or it
// cannot be written at all. Nothing is created or emptied.
std::string ReportTargetProblem(const std::string& file, const std::vector<std::string>& paths);

}  // namespace vantor::cli
