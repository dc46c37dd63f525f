#pragma once
// Handing an item to one of the external shredding commands.

#include <string>
#include <vector>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "text/format.h"

namespace vantor {

// Starts the command that `commandTemplate` makes for `path`, without a shell, and does not wait
// for it: soDone once it runs, soFailed when it cannot be started (it has done nothing then).
// A path that no longer names anything (empty) is never handed over, since an empty argument
// can make a command fall back on its current folder: soFailed. When `started` is given it
// receives the command, so the caller can await it. Throws CommandTemplateError for a malformed
// template.
inline TShredOutcome StartExternalCommand(const std::string& commandTemplate, const std::string& path,
                                          platform::StartedCommand* started = nullptr) {
    const std::vector<std::string> argv = FormatCommand(commandTemplate, path);
    if (path.empty()) return soFailed;
    return platform::StartCommand(argv, started).ok() ? soDone : soFailed;
}

}  // namespace vantor
