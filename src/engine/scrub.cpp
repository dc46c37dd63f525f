// Scrubbing removes what a directory entry still tells after the contents are gone: the name
// (renamed to random letters, then to a long name, then to one letter), the length and the
// dates, and finally the entry itself.

#include <cerrno>
#include <optional>
#include <string>

#include "engine/general.h"
#include "engine/random.h"
#include "engine/shred_run.h"
#include "engine/shredder.h"
#include "platform/platform.h"

namespace vantor {

namespace {

using platform::EntryKind;

constexpr int kRandomNameAttempts = 5;
constexpr int kLetterAttempts = 27;
// 245 letters and a three-letter extension: with a short folder the path fills the 260
// characters that Windows allows. The letters are drawn at random for each item.
const std::string kLongName = std::string(245, 'a') + ".aaa";
constexpr std::size_t kLongPathLimit = 260;
constexpr std::size_t kLongPathCut = 259;

bool Taken(const platform::Folder& folder, const std::string& name) {
    platform::EntryInfo info;
    return platform::StatAt(folder, name, info).ok();
}

// A free name of the same length, letters drawn from the end, the last dot kept; empty after
// five collisions. `taken` says whether a candidate is in use.
template <typename Taken>
std::string RandomName(const std::string& name, Taken taken) {
    if (name.empty()) return {};
    const std::size_t keptDot = name.rfind('.');
    std::string candidate = name;
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
        {
            const auto lock = SharedRandom::Lock();
            SharedRandom& random = SharedRandom::Instance();
            for (std::size_t i = candidate.size(); i-- > 0;) {
                if (i != keptDot) candidate[i] = static_cast<char>('A' + random.Below(26));
            }
        }
        if (!taken(candidate)) return candidate;
    }
    return {};
}

// The first one-letter name nothing but a folder holds; a folder of that name leaves the letter
// looking free, and the rename to it then fails without harm.
std::optional<std::string> FirstFreeLetter(const platform::Folder& folder) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        platform::EntryInfo info;
        const std::string candidate(1, letter);
        if (!platform::StatAt(folder, candidate, info).ok() || info.kind == EntryKind::Directory) return candidate;
    }
    return std::nullopt;
}

// The long name for an entry of `folderPath`, cut to 259 characters when the path would pass
// 260. On Windows the cut can never reach the folder; here folders can be longer, and a cut that
// ate into the folder part would move the item elsewhere. Empty when no cut keeps the item in
// its folder.
std::string LongName(const std::string& folderPath) {
    std::string path = folderPath + kLongName;
    if (path.size() <= kLongPathLimit) return kLongName;
    if (folderPath.size() >= kLongPathCut - 1) return {};
    path = path.substr(0, kLongPathCut - 1) + path.back();
    return path.substr(folderPath.size());
}

bool Rename(const platform::Folder& folder, const std::string& from, const std::string& to) {
    return platform::RenameAt(folder, from, to).ok();
}

}  // namespace

void ScrubName(const platform::Folder& folder, const std::string& folderPath, std::string& name) {
    bool renamed = false;
    const std::string randomName = RandomName(name, [&](const std::string& candidate) { return Taken(folder, candidate); });
    if (!randomName.empty() && Rename(folder, name, randomName)) {
        name = randomName;
        renamed = true;
    }

    // The long name is drawn afresh for every item: files erased side by side in one folder would
    // all want one fixed long name, and all but one would then keep their first name's slot.
    const std::string shortName = name;
    const auto taken = [&](const std::string& candidate) { return Taken(folder, candidate); };
    const std::string longName = RandomName(LongName(folderPath), taken);
    if (!longName.empty() && Rename(folder, name, longName)) {
        renamed = true;
        name = longName;
        // Another file of the folder may take the free letter between the look and the rename:
        // the next free one is tried. With every letter taken the item goes back to its short name.
        // A letter that a folder holds looks free and fails again: then the item stays long.
        std::string tried;
        for (int attempt = 0; attempt < kLetterAttempts; ++attempt) {
            const std::string target = FirstFreeLetter(folder).value_or(shortName);
            if (target == tried) break;
            const platform::Status status = platform::RenameAt(folder, longName, target);
            if (status.ok()) {
                name = target;
                break;
            }
            if (status.error != EEXIST) break;
            tried = target;
        }
    }

    // One sync per item, so the folder on disk holds the scrubbed name and not the old one by the
    // time the entry goes. A folder that cannot be synced still loses the entry; the old name
    // may then stay readable in the journal for a while, as with any delete.
    if (renamed) (void)platform::SyncFolderHandle(folder);
}

TShredOutcome TShredder::ScrubAndDelete(const std::string& Item) {
    ShredRun run(*this);
    NamedItem named;
    TShredOutcome outcome = soFailed;
    if (!ResolveNamed(run, Item, named, outcome)) return outcome;
    if (named.info.kind == EntryKind::Directory) return ShredTree(run, named, true, false);
    if (named.trailingSeparator) {
        TShredReport report;
        report.Path = named.Path();
        report.Kind = named.info.kind;
        return run.Fail(report, StepResult::Fail(ssBadInput, ENOTDIR));
    }
    // Nothing is truncated or deleted that was not overwritten first: a regular file handed here
    // is overwritten on the way. Its read-only attribute stays: that is ShredItem's to clear.
    EntryOptions options;
    options.clearReadOnly = false;
    return ShredEntry(run, named.Ref(), options);
}

std::string TShredder::RandomFileName(const std::string& folderPart, const std::string& name) {
    return RandomName(name, [&](const std::string& candidate) { return platform::FileExists(folderPart + candidate); });
}

}  // namespace vantor
