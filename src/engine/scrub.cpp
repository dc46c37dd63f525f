// Scrubbing removes what a directory entry still tells after the contents are gone: the name
// (renamed to random letters, then to a long name, then to one letter), the length and the
// dates, and finally the entry itself.

#include <cerrno>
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
// How often a letter that was taken at the rename and gone at the look is tried again, so that
// a folder where names come and go without end cannot hold the item.
constexpr int kLetterFreedRetries = 26;
// 245 letters and a three-letter extension: with a short folder the path fills the 260
// characters that Windows allows. The letters are drawn at random for each item.
const std::string kLongName = std::string(245, 'a') + ".aaa";
constexpr std::size_t kLongPathLimit = 260;
constexpr std::size_t kLongPathCut = 259;

// Rewrites `name` in place with random capital letters, walking from its end; the last dot stays.
void DrawName(std::string& name) {
    const std::size_t keptDot = name.rfind('.');
    const auto lock = SharedRandom::Lock();
    SharedRandom& random = SharedRandom::Instance();
    for (std::size_t i = name.size(); i-- > 0;) {
        if (i != keptDot) name[i] = static_cast<char>('A' + random.Below(26));
    }
}

// A free name of the same length, letters drawn from the end, the last dot kept; empty after
// five collisions. `taken` says whether a candidate is in use.
template <typename Taken>
std::string RandomName(const std::string& name, Taken taken) {
    if (name.empty()) return {};
    std::string candidate = name;
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
        DrawName(candidate);
        if (!taken(candidate)) return candidate;
    }
    return {};
}

// Renames `name` to random letters of the shape of `shape`, drawn as RandomName draws them. The
// rename itself says whether a candidate was free (it never replaces anything), so a name that
// is free costs no look beforehand. False after five collisions or another failure.
bool RenameToRandom(const platform::Folder& folder, std::string& name, const std::string& shape) {
    if (shape.empty()) return false;
    std::string candidate = shape;
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
        DrawName(candidate);
        const platform::Status status = platform::RenameAt(folder, name, candidate);
        if (status.ok()) {
            name = candidate;
            return true;
        }
        if (status.error != EEXIST) return false;
    }
    return false;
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

// From the long name to the first one-letter name no file holds, skipping the letters that other
// items in flight hold; back to `shortName` when every letter is held or taken. A folder of that
// letter makes it look free, as a file look-up does not see a folder: the rename to it fails, and
// the item stays long. A letter whose holder went away between the rename and the look is tried
// again: another program erasing in the same folder frees its letter moments after taking it.
// The letter the item ends under stays held in `letter`.
void RenameToLetter(LetterClaims& claims, const platform::Folder& folder, std::string& name,
                    const std::string& shortName, LetterClaims::Letter& letter) {
    int freedMeanwhile = 0;
    for (char from = 'a';;) {
        letter = claims.Hold(folder, from);
        const std::string target = letter.Held() ? std::string(1, letter.Name()) : shortName;
        const platform::Status status = platform::RenameAt(folder, name, target);
        if (status.ok()) {
            name = target;
            return;
        }
        letter.Release();
        if (target == shortName || status.error != EEXIST) return;
        platform::EntryInfo info;
        const platform::Status look = platform::StatAt(folder, target, info);
        if (!look.ok()) {
            if (look.error != ENOENT || ++freedMeanwhile > kLetterFreedRetries) return;
            from = target[0];
            continue;
        }
        if (info.kind == EntryKind::Directory) return;
        from = static_cast<char>(target[0] + 1);
    }
}

}  // namespace

LetterClaims::Letter ScrubName(ShredRun& run, const platform::Folder& folder, const std::string& folderPath,
                               std::string& name, bool& renamed) {
    LetterClaims::Letter letter;
    renamed = RenameToRandom(folder, name, name);
    // The long name is drawn afresh for every item: files erased side by side in one folder would
    // all want one fixed long name, and all but one would then keep their first name's slot.
    const std::string shortName = name;
    if (RenameToRandom(folder, name, LongName(folderPath))) {
        renamed = true;
        RenameToLetter(run.Letters(), folder, name, shortName, letter);
    }
    return letter;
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
