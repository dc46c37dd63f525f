// Scrubbing removes what a directory entry still tells after the contents are gone: the name
// (renamed to random letters, then to a long name, then to one letter), the length and the
// dates, and finally the entry itself.

#include <optional>
#include <string>

#include "engine/general.h"
#include "engine/random.h"
#include "engine/shredder.h"
#include "fsiter/file_iterator.h"
#include "platform/platform.h"

namespace vantor {

namespace {

using platform::EntryKind;
using platform::Placement;

constexpr int kRandomNameAttempts = 5;
// 245 'a' and ".aaa": with a short folder the path fills the 260 characters that Windows allows.
const std::string kLongName = std::string(245, 'a') + ".aaa";
constexpr std::size_t kLongPathLimit = 260;
constexpr std::size_t kLongPathCut = 259;

// An entry met inside a folder belongs to the scrub only when it lives on that folder's file
// system: a mount (of a folder or of a single file) found there is someone else's data.
bool SameFileSystem(const std::string& entry, const Placement& folder) {
    Placement placement;
    return platform::PlacementOf(entry, placement).ok() && !placement.mountRoot &&
           placement.device == folder.device;
}

// Device nodes, and kinds of entry we do not know, are refused everywhere: deleting a device's
// node destroys none of its data and may cut someone off from the device.
bool Refused(EntryKind kind) {
    return platform::IsDeviceNode(kind) || kind == EntryKind::Other;
}

bool Rename(const std::string& from, const std::string& to) {
    return platform::RenameNoReplace(from, to).ok();
}

// The first one-letter name no file holds; a folder of that name leaves the letter looking free,
// and the rename to it then fails without harm.
std::optional<std::string> FirstFreeLetter(const std::string& folder) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string candidate = folder + letter;
        if (!platform::FileExists(candidate)) return candidate;
    }
    return std::nullopt;
}

// The long name inside `folder`, cut to 259 characters when the path would pass 260. On Windows
// the cut can never reach the folder; here folders can be longer, and a cut that ate into the
// folder part would move the item elsewhere. Empty when no cut keeps the item in its folder.
std::string LongPath(const std::string& folder) {
    std::string path = folder + kLongName;
    if (path.size() <= kLongPathLimit) return path;
    if (folder.size() >= kLongPathCut - 1) return {};
    return path.substr(0, kLongPathCut - 1) + path.back();
}

class Scrubber {
public:
    explicit Scrubber(TShredder& shredder) : shredder_(shredder) {}

    // `folder` is the placement of the folder being emptied, or empty for the item the caller
    // named.
    TShredOutcome Scrub(const std::string& item, const std::optional<Placement>& folder) {
        try {
            const EntryKind kind = platform::KindOf(item);
            if (kind == EntryKind::Missing || Refused(kind)) return soFailed;
            if (folder && !SameFileSystem(item, *folder)) return soFailed;
            const std::string target = ScrubName(item);
            switch (platform::KindOf(target)) {
            case EntryKind::Directory:
                return EmptyAndRemove(target);
            case EntryKind::Regular:
                ClearFile(target);
                [[fallthrough]];
            case EntryKind::Symlink:
            case EntryKind::Fifo:
            case EntryKind::Socket:
                return platform::DeleteFile(target).ok() ? soDone : soFailed;
            default:
                return soFailed;
            }
        } catch (...) {
            return soFailed;
        }
    }

private:
    // Renames the item three times without ever leaving its folder or replacing anything, and
    // gives the path it ends under. Every rename that fails leaves the item where it was.
    std::string ScrubName(const std::string& item) {
        const std::string folder = platform::FolderPart(item);
        std::string current = item;
        bool renamed = false;

        const std::string randomName = shredder_.RandomFileName(folder, platform::NamePart(item));
        if (!randomName.empty() && Rename(item, folder + randomName)) {
            current = folder + randomName;
            renamed = true;
        }

        std::string target = FirstFreeLetter(folder).value_or(current);
        const std::string longPath = LongPath(folder);
        if (!longPath.empty() && Rename(current, longPath)) {
            renamed = true;
            if (!Rename(longPath, target)) target = longPath;
        } else {
            target = current;
        }

        // One sync per item, so the folder on disk holds the scrubbed name and not the old one
        // by the time the entry goes.
        if (renamed) (void)platform::SyncFolder(folder.empty() ? std::string(".") : folder);
        return target;
    }

    // Length 0 and the scrub date. Nothing is written, so the open needs no write-through; a
    // file that cannot be opened (locked, read-only) keeps both and its deletion decides.
    static void ClearFile(const std::string& path) {
        platform::File file;
        if (!platform::OpenExclusive(path, file).ok()) return;
        (void)file.Truncate(0);
        (void)SetAllFileTimes(file, kScrubDosDateTime);
        (void)file.Close();
    }

    TShredOutcome EmptyAndRemove(const std::string& folder) {
        Placement placement;
        if (!platform::PlacementOf(folder, placement).ok()) return soFailed;
        TVelFileIterator entries;
        entries.RecurseSubDirs = false;
        entries.IncludeDirNames = true;
        entries.OmitStartDirPrefix = false;
        // Setting the folder rewinds the iterator, which reads every name now: the renames below
        // cannot disturb the listing.
        entries.SetDirectory(folder);
        for (std::string entry = entries.NextFile(); !entry.empty(); entry = entries.NextFile()) {
            if (Scrub(entry, placement) != soDone) return soFailed;
        }
        return platform::RemoveFolder(folder).ok() ? soDone : soFailed;
    }

    TShredder& shredder_;
};

}  // namespace

TShredOutcome TShredder::ScrubAndDelete(const std::string& Item) {
    try {
        return Scrubber(*this).Scrub(platform::StripTrailingSeparator(Item), std::nullopt);
    } catch (...) {
        return soFailed;
    }
}

std::string TShredder::RandomFileName(const std::string& folderPart, const std::string& name) {
    if (name.empty()) return {};
    const std::size_t keptDot = name.rfind('.');
    std::string candidate = name;
    SharedRandom& random = SharedRandom::Instance();
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
        for (std::size_t i = candidate.size(); i-- > 0;) {
            if (i != keptDot) candidate[i] = static_cast<char>('A' + random.Below(26));
        }
        if (!platform::FileExists(folderPart + candidate)) return candidate;
    }
    return {};
}

}  // namespace vantor
