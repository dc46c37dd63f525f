#pragma once
// What the command line itself looks at or touches on disk, beside the engine: paths made
// absolute, the root of the system, a busy device, the length of a kept file.

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace vantor::cli {

// The engine measures a file's slack by asking the file system of an absolute path; a relative
// one would leave the slack unwritten. Links in it stay the user's own: nothing is resolved.
std::string AbsolutePath(const std::string& path);
// Two spellings of one path: "dir/" and "dir".
bool SamePath(const std::string& a, const std::string& b);
// A regular file's length; 0 for anything else.
std::uint64_t SizeOf(const std::string& path);
// The root of the system, under any spelling ("/", "/..", "//"); a link to it is only a name.
bool IsSystemRoot(const std::string& path);
// A block device that the kernel refuses with O_EXCL is mounted or held by someone else.
bool DeviceBusy(const std::string& path);
// The engine covers the slack after a file's last byte up to the end of its block, which leaves
// a kept file longer than it was. Cuts it back to its own length, on the same file only (a name
// swapped for another entry meanwhile is left alone): the bytes cut are overwrite data.
void RestoreLength(const std::string& path, const struct stat& before);

}  // namespace vantor::cli
