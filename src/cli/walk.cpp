/*
 * Reports each entry under a typed path to the caller's visitor, with its kind and size. A
 * non-directory is looked at once; a directory gives all its files through a recursive file
 * iterator that includes hidden folders, then its folders through a directory iterator.
 */
#include "cli/walk.h"

#include <sys/stat.h>

#include "fsiter/dir_iterator.h"
#include "fsiter/file_iterator.h"

namespace vantor::cli {

namespace {

WalkEntry Look(const std::string& path) {
    WalkEntry entry{path, platform::KindOf(path), 0};
    struct stat status {};
    // If lstat fails, a regular file keeps size 0.
    if (entry.kind == platform::EntryKind::Regular && ::lstat(path.c_str(), &status) == 0)
        entry.size = static_cast<std::uint64_t>(status.st_size);
    else if (entry.kind == platform::EntryKind::BlockDevice)
        platform::BlockDeviceSize(path, entry.size);
    return entry;
}

}  // namespace

void WalkItem(const std::string& path, const std::function<void(const WalkEntry&)>& visit) {
    // Anything but a directory is visited once as itself, without iterating.
    if (platform::KindOf(path) != platform::EntryKind::Directory) {
        visit(Look(path));
        return;
    }
    TVelFileIterator files;
    files.RecurseSubDirs = true;
    files.IncludeHiddenDirs = true;
    files.SetDirectory(path);
    // An empty name from the iterator ends the loop.
    for (std::string file = files.NextFile(); !file.empty(); file = files.NextFile()) visit(Look(file));

    TVelDirIterator folders;
    folders.ReverseFormat = true;
    folders.IncludeHiddenDirs = true;
    folders.SetDirectory(path);
    for (std::string folder = folders.NextDir(); !folder.empty(); folder = folders.NextDir())
        visit(WalkEntry{folder, platform::EntryKind::Directory, 0});
}

}  // namespace vantor::cli
