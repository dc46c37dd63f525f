#include "fsiter/file_iterator.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "platform/platform.h"

namespace vantor {

namespace {

// The name case-folded in the C library's current locale (the user's, once the application has
// adopted it). Bytes that do not decode become private code points rather than stopping the
// fold, so every name, valid text or not, gets a key.
std::wstring FoldedName(const std::string& name) {
    std::wstring folded;
    folded.reserve(name.size());
    std::mbstate_t state{};
    const char* next = name.data();
    std::size_t left = name.size();
    while (left > 0) {
        wchar_t wide = 0;
        std::size_t used = std::mbrtowc(&wide, next, left, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            wide = static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(*next));
            used = 1;
            state = std::mbstate_t{};
        } else if (used == 0) {
            used = 1;
        }
        folded.push_back(static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(wide))));
        next += used;
        left -= used;
    }
    return folded;
}

}  // namespace

TVelFileIterator::TVelFileIterator() = default;

void TVelFileIterator::SetDirectory(const std::string& value) {
    directory_ = value;
    Restart();
}

void TVelFileIterator::SetFileMask(const std::string& value) {
    const std::string folder = platform::FolderPart(value);
    if (!folder.empty()) SetDirectory(folder);
    fileMask_ = platform::NamePart(value);
    Restart();
}

void TVelFileIterator::SetSorted(bool value) {
    sorted_ = value;
    if (sorted_) SortNames();
}

void TVelFileIterator::Restart() {
    names_.clear();
    nextIndex_ = 0;
    rewound_ = true;
}

void TVelFileIterator::StartIfRewound() {
    if (!rewound_) return;
    rewound_ = false;
    dirIterator_.IncludeHiddenDirs = IncludeHiddenDirs;
    dirIterator_.SetDirectory(directory_);
    ReadDirectory(dirIterator_.NextDir());
}

// The walk below the start folder is the directory iterator's, at its defaults: subfolders are
// visited whatever FileMask is, and hidden ones only with IncludeHiddenDirs. Entries of a
// folder are taken whatever their attributes. A start folder that is a link is not listed: the
// listing never follows one.
void TVelFileIterator::ReadDirectory(const std::string& folder) {
    names_.clear();
    if (!folder.empty()) {
        std::vector<platform::DirEntry> entries;
        platform::ListFolder(folder, fileMask_, entries);
        for (platform::DirEntry& entry : entries) {
            if (entry.IsDirectory() && !IncludeDirNames) continue;
            names_.push_back(std::move(entry.name));
        }
    }
    if (sorted_) SortNames();
    nextIndex_ = 0;
    currentDir_ = folder;
}

// Names that compare equal case-insensitively ("a.txt" and "A.txt" may both exist here) are all
// kept, in byte order, so that none is dropped from a walk.
void TVelFileIterator::SortNames() {
    if (NameLess) {
        std::stable_sort(names_.begin(), names_.end(), NameLess);
        return;
    }
    struct Keyed {
        std::wstring key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names_.size());
    for (std::string& name : names_) keyed.push_back({FoldedName(name), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = std::wcscoll(a.key.c_str(), b.key.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) names_[i] = std::move(keyed[i].name);
}

std::string TVelFileIterator::NextFile() {
    StartIfRewound();
    while (nextIndex_ >= names_.size()) {
        if (!RecurseSubDirs) return {};
        dirIterator_.IncludeHiddenDirs = IncludeHiddenDirs;
        const std::string folder = dirIterator_.NextDir();
        if (folder.empty()) return {};
        ReadDirectory(folder);
    }
    std::string path = platform::JoinPath(currentDir_, names_[nextIndex_++]);
    if (OmitStartDirPrefix) {
        // The prefix is cut by length, not compared: the paths all begin with Directory as given.
        path.erase(0, std::min(directory_.size(), path.size()));
        if (!path.empty() && path.front() == platform::kSeparator) path.erase(0, 1);
        if (path.empty()) path = "ZZZZ";
    }
    return path;
}

std::int32_t TVelFileIterator::CountFiles() {
    Restart();
    std::int64_t count = 0;
    while (!NextFile().empty()) ++count;
    Restart();
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vantor
