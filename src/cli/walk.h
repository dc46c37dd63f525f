#pragma once
// The first walk over what the user named: every entry the erase will meet, in the order it
// will meet them (a folder's files first, then its folders deepest first), with kind and size.
// It reads and never changes anything; the progress totals and --dry-run come from it.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace vantor::cli {

struct WalkEntry {
    std::string path;
    platform::EntryKind kind = platform::EntryKind::Other;
    std::uint64_t size = 0;  // a regular file's length, a block device's size, else 0
};

void WalkItem(const std::string& path, const std::function<void(const WalkEntry&)>& visit);

}  // namespace vantor::cli
