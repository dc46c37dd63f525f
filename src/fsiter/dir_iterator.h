#pragma once
// Walks a folder tree and yields one folder path per call, depth first: each folder before its
// subfolders, or (ReverseFormat) after all of them. Links are never followed.

#include <string>
#include <vector>

namespace vantor {

class TVelDirIterator {
public:
    TVelDirIterator();

    // Writing either rewinds the walk.
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& value);
    const std::string& DirMask() const { return dirMask_; }
    void SetDirMask(const std::string& value);

    bool ReverseFormat = false;
    bool IncludeStartDir = true;    // held; the start folder is always yielded
    bool IncludeHiddenDirs = false; // true: hidden subfolders are entered and yielded too

    void Restart();
    // The next folder, or the empty string when the walk is over.
    std::string NextDir();

private:
    struct Level {
        std::vector<std::string> SubDirs;
        int Index = -1;
        std::string Path;
    };

    void PushStartLevel(const std::string& folder);
    void PushLevel(const std::string& folder);

    std::string directory_;
    std::string dirMask_ = "*.*";
    std::vector<Level> levels_;
};

}  // namespace vantor
