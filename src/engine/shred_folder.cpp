// Destroying a whole folder tree: every file first, then the folders deepest first, or the
// external folder command for the tree or for each folder.

#include "engine/external_command.h"
#include "engine/general.h"
#include "engine/shredder.h"
#include "fsiter/dir_iterator.h"
#include "fsiter/file_iterator.h"

namespace vantor {

TShredOutcome TShredder::ShredFolder(const std::string& Item, bool Silent) {
    if (Item.empty()) return soDone;

    const bool folderCommand = !FileDirUseInt && !ExtDirExe.empty();
    if (folderCommand && !ExtShredFilesThenDir) return StartExternalCommand(ExtDirExe, ShortPathIfExists(Item));

    TShredOutcome outcome = soDone;
    {
        TVelFileIterator files;
        files.SetDirectory(Item);
        files.RecurseSubDirs = true;
        files.IncludeDirNames = false;
        files.OmitStartDirPrefix = false;
        // Files inside dot-folders must be overwritten too: left to the folder scrub they would
        // only be truncated, their contents still readable on the disk.
        files.IncludeHiddenDirs = true;
        files.Restart();
        for (std::string file = files.NextFile(); !file.empty(); file = files.NextFile()) {
            outcome = ShredItem(file, false, Silent, false);
            if (outcome != soDone) return outcome;  // the files not reached and all folders stay
        }
    }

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
