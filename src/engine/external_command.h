#pragma once
// Handing an item to one of the external shredding commands.

#include <string>
#include <vector>

#include "engine/shredder.h"
#include "platform/platform.h"
#include "text/format.h"

namespace vantor {

// Starts the command that `commandTemplate` makes for `path`, without a shell, neither awaited
// nor checked: soDone. A path that no longer names anything (empty) is never handed over, since
// an empty argument can make a command fall back on its current folder: soFailed.
// Throws CommandTemplateError for a malformed template.
inline TShredOutcome StartExternalCommand(const std::string& commandTemplate, const std::string& path) {
    const std::vector<std::string> argv = FormatCommand(commandTemplate, path);
    if (path.empty()) return soFailed;
    platform::StartCommand(argv);
    return soDone;
}

}  // namespace vantor
