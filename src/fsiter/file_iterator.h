#pragma once
// Lists the entries of a folder, and optionally of all its subfolders, one path per call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fsiter/dir_iterator.h"

namespace vantor {

class TVelFileIterator {
public:
    TVelFileIterator();

    // Writing Directory or FileMask rewinds the walk; Sorted applies at once to the names in hand.
    // A rewind reads nothing yet: the start folder is read by the first NextFile, with the
    // settings of that moment, so the order in which they are set does not matter.
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& value);
    const std::string& FileMask() const { return fileMask_; }
    void SetFileMask(const std::string& value);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);

    bool RecurseSubDirs = false;
    bool OmitStartDirPrefix = false;
    bool IncludeDirNames = false;
    bool IncludeHiddenDirs = false;  // handed to the folder walk

    // Seam: "a sorts before b" for Sorted; empty means case-insensitive by the user's locale.
    std::function<bool(const std::string& a, const std::string& b)> NameLess;

    // Rewinds to the first entry of the start folder.
    void Restart();
    // The next entry's path, or the empty string when none is left.
    std::string NextFile();
    // Entries a full walk yields; leaves the iterator rewound.
    std::int32_t CountFiles();

private:
    void ReadDirectory(const std::string& folder);
    // Reads the start folder when a rewind has not done so yet.
    void StartIfRewound();
    void SortNames();

    std::string directory_ = ".";
    std::string fileMask_ = "*.*";
    bool sorted_ = false;
    std::string currentDir_;
    std::vector<std::string> names_;
    std::size_t nextIndex_ = 0;
    bool rewound_ = false;  // the walk restarts at the next NextFile
    TVelDirIterator dirIterator_;
};

}  // namespace vantor
