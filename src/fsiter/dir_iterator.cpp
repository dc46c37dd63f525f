#include "fsiter/dir_iterator.h"

#include "platform/platform.h"

namespace vantor {

TVelDirIterator::TVelDirIterator() = default;

void TVelDirIterator::SetDirectory(const std::string& value) {
    directory_ = value;
    Restart();
}

void TVelDirIterator::SetDirMask(const std::string& value) {
    dirMask_ = value;
    Restart();
}

void TVelDirIterator::Restart() {
    levels_.clear();
    PushStartLevel(directory_);
}

// The bottom level holds one empty name, so that visiting it yields the start folder itself
// through the same join-and-strip as every other folder: "/dir/" comes out as "/dir", "." as
// "./" and "/" as "/".
void TVelDirIterator::PushStartLevel(const std::string& folder) {
    if (folder.empty()) return;
    Level level;
    level.Path = platform::StripTrailingSeparator(folder);
    level.SubDirs.emplace_back();
    levels_.push_back(std::move(level));
}

// A folder that cannot be listed gives a level without subfolders: it is still yielded, with
// nothing below it. Only real directories are entered: a link to one is not a subfolder, and the
// listing refuses to follow one even when it is the start folder itself.
void TVelDirIterator::PushLevel(const std::string& folder) {
    Level level;
    level.Path = folder;
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, dirMask_, entries);
    for (platform::DirEntry& entry : entries) {
        if (entry.IsDirectory() && (IncludeHiddenDirs || !entry.hidden))
            level.SubDirs.push_back(std::move(entry.name));
    }
    levels_.push_back(std::move(level));
}

// Loops stand in for the recursion of the walk so that the depth of a tree never becomes the
// depth of the call stack.
std::string TVelDirIterator::NextDir() {
    if (ReverseFormat) {
        // Descend to the deepest first unvisited folder; a level whose subfolders are all done
        // is dropped, and the folder it listed is the one to yield.
        while (!levels_.empty()) {
            Level& top = levels_.back();
            ++top.Index;
            if (static_cast<std::size_t>(top.Index) < top.SubDirs.size()) {
                PushLevel(platform::JoinPath(top.Path, top.SubDirs[top.Index]));
                continue;
            }
            levels_.pop_back();
            if (levels_.empty()) break;
            const Level& parent = levels_.back();
            return platform::StripTrailingSeparator(
                platform::JoinPath(parent.Path, parent.SubDirs[parent.Index]));
        }
        return {};
    }

    while (!levels_.empty()) {
        Level& top = levels_.back();
        ++top.Index;
        if (static_cast<std::size_t>(top.Index) >= top.SubDirs.size()) {
            levels_.pop_back();
            continue;
        }
        std::string path = platform::JoinPath(top.Path, top.SubDirs[top.Index]);
        PushLevel(path);  // may reallocate levels_: `top` is not used after this
        return platform::StripTrailingSeparator(path);
    }
    return {};
}

}  // namespace vantor
