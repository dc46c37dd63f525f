// Destroying a whole folder tree: every file first, then the folders deepest first, or the
// external folder command for the tree or for each folder.

#include <chrono>
#include <vector>

#include "engine/external_command.h"
#include "engine/general.h"
#include "engine/shredder.h"
#include "fsiter/dir_iterator.h"
#include "fsiter/file_iterator.h"

namespace vantor {

namespace {

// How often the host's messages are processed while file commands are awaited.
constexpr std::chrono::milliseconds kMessageInterval{20};

}  // namespace

TShredOutcome TShredder::ShredFolder(const std::string& Item, bool Silent) {
    if (Item.empty()) return soDone;

    const bool folderCommand = !FileDirUseInt && !ExtDirExe.empty();
    if (folderCommand && !ExtShredFilesThenDir) return StartExternalCommand(ExtDirExe, ShortPathIfExists(Item));

    // Files handed one by one to the file command, folders scrubbed here: the scrub truncates and
    // deletes whatever is still in a folder, so it must not start before every command has done
    // with its file, or files not yet overwritten would be deleted with their contents readable.
    // The other ways of working leave the folders to the folder command, which owns them.
    const bool awaitFileCommands = !FileDirUseInt && ExtDirExe.empty();
    std::vector<platform::StartedCommand> fileCommands;

    TShredOutcome outcome = soDone;
    {
        TVelFileIterator files;
        files.RecurseSubDirs = true;
        files.IncludeDirNames = false;
        files.OmitStartDirPrefix = false;
        // Files inside dot-folders must be overwritten too: left to the folder scrub they would
        // only be truncated, their contents still readable on the disk.
        files.IncludeHiddenDirs = true;
        // Setting the folder rewinds the walk with the settings above: the start folder is read
        // once, not once here and again by a Restart.
        files.SetDirectory(Item);
        for (std::string file = files.NextFile(); !file.empty(); file = files.NextFile()) {
            outcome = ShredItemCollectingCommands(*this, file, false, Silent, false,
                                                  awaitFileCommands ? &fileCommands : nullptr);
            if (outcome != soDone) return outcome;  // the files not reached and all folders stay
        }
    }

    // No time-out: a command still at work after any time may still be writing. A command that
    // failed may have left its file unoverwritten, so then no folder is touched.
    bool commandsSucceeded = true;
    for (const platform::StartedCommand& command : fileCommands) {
        while (!command.Wait(kMessageInterval)) {
            if (ProcessMessages) ProcessMessages();
        }
        commandsSucceeded = commandsSucceeded && command.Succeeded();
    }
    if (!commandsSucceeded) return soFailed;

    TVelDirIterator folders;
    folders.SetDirectory(Item);
    folders.ReverseFormat = true;
    folders.IncludeStartDir = true;
    folders.IncludeHiddenDirs = true;
    folders.Restart();
    // Runs to the end whatever a folder gives: only the last one, Item itself, decides.
    for (std::string folder = folders.NextDir(); !folder.empty(); folder = folders.NextDir()) {
        if (!folderCommand) {
            outcome = ScrubAndDelete(folder);
        } else if (StartExternalCommand(ExtDirExe, ShortPathIfExists(folder)) != soDone) {
            outcome = soFailed;
        }
    }
    return outcome;
}

}  // namespace vantor
