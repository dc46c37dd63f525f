/*
 * Turns the plain-English texts that the engine reports (errors, refusals, trim notes, counts)
 * into the user's language; any text it does not recognise is shown exactly as it came. Each text
 * with no placeholders is looked up whole. A text built from parts is matched against a regular
 * expression made from its entry, and its parts are translated in turn where the entry marks them
 * as engine texts. Texts joined by "; " or ", " are split and each piece is handled on its own.
 * The expressions and the lookup table are built once, on first use, from the single table kTexts.
 */
#include "gui/engine_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

#include "gui/translations.h"

namespace vantor {

namespace {

// One text of the engine. Where it is put together from parts, %1, %2, ... stand for them: a value
// (a path, a size, a device), kept as it is, or, where its bit is set in `texts`, an engine text
// itself, translated in turn; in `lists`, several engine texts joined by ", "; in `counts`, a whole
// number (so that "1 not found, 1 failed" is two counts, not one with a long number).
struct EngineTextEntry {
    // The English source text: the key for the translator's catalogue and the pattern that an
    // incoming text is matched against.
    const char* text;
    // Bit n-1 set means placeholder %n holds another engine text, which Known translates
    // recursively.
    unsigned texts = 0;
    // Bit n-1 set means placeholder %n holds several engine texts joined by ", ", each translated
    // where known and left as it is otherwise.
    unsigned lists = 0;
    // Bit n-1 set means placeholder %n matches only digits (\d+), so a count cannot swallow the
    // words that follow it.
    unsigned counts = 0;
};

// Bit masks for placeholders %1, %2 and %3 in the three fields above; placeholder %n is always
// tested as 1u << (n - 1).
constexpr unsigned kFirst = 1;
constexpr unsigned kSecond = 2;
constexpr unsigned kThird = 4;

// The context is kEngineTextContext (gui/translations.h); lupdate needs it written out.
constexpr EngineTextEntry kTexts[] = {
    // The progress dialog's captions and estimates.
    {QT_TRANSLATE_NOOP("vantor", "Eraser Progress (%1 pass %2/%3) %4")},
    {QT_TRANSLATE_NOOP("vantor", "Eraser Verifying (pass %1/%2) %3")},
    {QT_TRANSLATE_NOOP("vantor", "Custom")},
    {QT_TRANSLATE_NOOP("vantor", "%1 days, %2 hours")},
    {QT_TRANSLATE_NOOP("vantor", "%1 hours, %2 minutes")},
    {QT_TRANSLATE_NOOP("vantor", "%1 minutes, %2 seconds")},
    {QT_TRANSLATE_NOOP("vantor", "%1 seconds")},
    {QT_TRANSLATE_NOOP("vantor", "<unknown>")},
    // The method titles.
    {QT_TRANSLATE_NOOP("vantor", "Zeros")},
    {QT_TRANSLATE_NOOP("vantor", "Ones")},
    {QT_TRANSLATE_NOOP("vantor", "Pseudorandom data")},
    {QT_TRANSLATE_NOOP("vantor", "RCMP (DSX)")},
    {QT_TRANSLATE_NOOP("vantor", "US DoD 5220.22-M (E)")},
    {QT_TRANSLATE_NOOP("vantor", "US DoD 5220.22-M (ECE)")},
    {QT_TRANSLATE_NOOP("vantor", "Gutmann (35 pass)")},
    // The single-file erase's error messages.
    {QT_TRANSLATE_NOOP("vantor", "File not found")},
    {QT_TRANSLATE_NOOP("vantor", "Invalid filename")},
    {QT_TRANSLATE_NOOP("vantor", "Too many open files")},
    {QT_TRANSLATE_NOOP("vantor", "File access denied")},
    {QT_TRANSLATE_NOOP("vantor", "Disk full")},
    // The step of a report that failed, when it gives no reason of its own.
    {QT_TRANSLATE_NOOP("vantor", "done")},
    {QT_TRANSLATE_NOOP("vantor", "open")},
    {QT_TRANSLATE_NOOP("vantor", "size")},
    {QT_TRANSLATE_NOOP("vantor", "write")},
    {QT_TRANSLATE_NOOP("vantor", "sync")},
    {QT_TRANSLATE_NOOP("vantor", "rename")},
    {QT_TRANSLATE_NOOP("vantor", "truncate")},
    {QT_TRANSLATE_NOOP("vantor", "times")},
    {QT_TRANSLATE_NOOP("vantor", "delete")},
    {QT_TRANSLATE_NOOP("vantor", "list folder")},
    {QT_TRANSLATE_NOOP("vantor", "remove folder")},
    {QT_TRANSLATE_NOOP("vantor", "changed under the walk")},
    {QT_TRANSLATE_NOOP("vantor", "other file system")},
    {QT_TRANSLATE_NOOP("vantor", "refused")},
    {QT_TRANSLATE_NOOP("vantor", "cancelled")},
    {QT_TRANSLATE_NOOP("vantor", "verify")},
    {QT_TRANSLATE_NOOP("vantor", "command")},
    {QT_TRANSLATE_NOOP("vantor", "bad input")},
    {QT_TRANSLATE_NOOP("vantor", "other")},
    {QT_TRANSLATE_NOOP("vantor", "not started")},
    {QT_TRANSLATE_NOOP("vantor", "attributes")},
    // Why a drive is refused, and what uses it.
    {QT_TRANSLATE_NOOP("vantor", "in use: another program holds the drive (or a mount outside this program's view), "
                                 "the kernel refused the exclusive open")},
    {QT_TRANSLATE_NOOP("vantor", "in use: %1"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "holds the running system: %1"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "the drive is read-only")},
    {QT_TRANSLATE_NOOP("vantor", "the drive holds no data (no medium, or nothing attached)")},
    {QT_TRANSLATE_NOOP("vantor", "%1 mounted on %2")},
    {QT_TRANSLATE_NOOP("vantor", "mounted on %1")},
    {QT_TRANSLATE_NOOP("vantor", "active swap on %1")},
    {QT_TRANSLATE_NOOP("vantor", "active swap")},
    {QT_TRANSLATE_NOOP("vantor", "an active swap file")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is over that file")},
    {QT_TRANSLATE_NOOP("vantor", "%1 held open exclusively by another program")},
    {QT_TRANSLATE_NOOP("vantor", "held open exclusively by another program")},
    {QT_TRANSLATE_NOOP("vantor", "%1 held by %2")},
    {QT_TRANSLATE_NOOP("vantor", "%1 backs %2")},
    {QT_TRANSLATE_NOOP("vantor", "%1 lies on %2")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is over the same device as %2")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is over the same file as %2")},
    {QT_TRANSLATE_NOOP("vantor", "backs %1, beneath %2"), kSecond},
    {QT_TRANSLATE_NOOP("vantor", "backs %1, %2"), kSecond},
    {QT_TRANSLATE_NOOP("vantor", "attached to %1: detach it first")},
    {QT_TRANSLATE_NOOP("vantor", "attached to %1: detach them first")},
    // What became of a drive's erase.
    {QT_TRANSLATE_NOOP("vantor", "zeroed by the device (BLKZEROOUT)")},
    {QT_TRANSLATE_NOOP("vantor", "discarded securely (BLKSECDISCARD)")},
    {QT_TRANSLATE_NOOP("vantor", "discarded (BLKDISCARD; the device forgets the blocks)")},
    {QT_TRANSLATE_NOOP("vantor", "zero-out refused by the device at offset %1: %2")},
    {QT_TRANSLATE_NOOP("vantor", "discard refused by the device at offset %1: %2")},
    {QT_TRANSLATE_NOOP("vantor", "cancelled after %1 bytes were written over the drive (%2 of %3 passes whole): "
                                 "not erased")},
    {QT_TRANSLATE_NOOP("vantor", "the drive is no longer there under %1")},
    {QT_TRANSLATE_NOOP("vantor", "%1 names another device than the one chosen")},
    {QT_TRANSLATE_NOOP("vantor", "the drive went away")},
    {QT_TRANSLATE_NOOP("vantor", "not the drive that was chosen: its %1")},
    {QT_TRANSLATE_NOOP("vantor", "the drive's size changed from %1 to %2 bytes")},
    {QT_TRANSLATE_NOOP("vantor", "%1 bytes do not read back as zeros after the zero, the first at offset %2")},
    {QT_TRANSLATE_NOOP("vantor", "%1 bytes do not read back as zeros after the discard, the first at offset %2 "
                                 "(the device keeps discarded blocks readable)")},
    // The trim after an erase, and after a free-space wipe.
    {QT_TRANSLATE_NOOP("vantor", "Trimming the blocks that the erase freed on %1 needs root"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "The blocks that the erase freed on %1 could not be trimmed: %2"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "The erase freed %1 on %2, but the file system trimmed none of it"), kSecond},
    {QT_TRANSLATE_NOOP("vantor", "The erase freed %1 on %2, which were trimmed, so that the device may erase them"),
     kSecond},
    {QT_TRANSLATE_NOOP("vantor", "The erase freed %1 on %2, of which the file system trimmed %3, so that the device "
                                 "may erase them"),
     kSecond},
    {QT_TRANSLATE_NOOP("vantor", "the file system also trimmed %1 of free space around them, which the erase had "
                                 "not freed")},
    {QT_TRANSLATE_NOOP("vantor", "%1 had written the overwrite to new blocks, and those are the blocks freed: the "
                                 "blocks that held the erased data were not reached"),
     kFirst},
    {QT_TRANSLATE_NOOP("vantor", "its file system")},
    {QT_TRANSLATE_NOOP("vantor", "the file system")},
    {QT_TRANSLATE_NOOP("vantor", "a whole device erased has no free space to trim")},
    {QT_TRANSLATE_NOOP("vantor", "the file system was not found, so nothing was trimmed")},
    {QT_TRANSLATE_NOOP("vantor", "no device under %1 can discard: nothing to trim")},
    {QT_TRANSLATE_NOOP("vantor", "the free space of %1 was trimmed (%2 bytes)")},
    {QT_TRANSLATE_NOOP("vantor", "trimming the free space of %1 needs root")},
    {QT_TRANSLATE_NOOP("vantor", "the free space of %1 could not be trimmed: %2")},
    // Why deleted names may remain.
    {QT_TRANSLATE_NOOP("vantor", "the step that clears deleted names was switched off")},
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps deleted names in its journal and in the freed blocks of removed folders "
                                 "until the journal is checkpointed, which needs root")},
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps deleted names in its journal and in the freed blocks of removed "
                                 "folders, and this kernel cannot checkpoint the journal")},
    {QT_TRANSLATE_NOOP("vantor", "XFS keeps deleted names in its log until newer changes overwrite it, and the erase "
                                 "cannot clear the log")},
    {QT_TRANSLATE_NOOP("vantor", "btrfs copies every changed folder block elsewhere and keeps the old copies, which "
                                 "the erase cannot reach")},
    {QT_TRANSLATE_NOOP("vantor", "this file system may keep deleted names in its journal or freed blocks, which the "
                                 "erase cannot reach")},
    // Why the privileged helper could not do what needs root either.
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps deleted names in its journal and in the freed blocks of removed folders "
                                 "until the journal is checkpointed, which needs root, and %1"),
     kFirst},
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps older copies of the inode and of its attribute block in its journal "
                                 "until the journal is checkpointed, which needs root, and %1"),
     kFirst},
    {QT_TRANSLATE_NOOP("vantor", "erasing a drive needs root, and %1"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "the administrator's consent was not given")},
    {QT_TRANSLATE_NOOP("vantor", "the request for the administrator's consent was dismissed")},
    {QT_TRANSLATE_NOOP("vantor", "no administrator's consent came within ten minutes")},
    {QT_TRANSLATE_NOOP("vantor", "pkexec is not installed, so an administrator's consent cannot be asked for")},
    {QT_TRANSLATE_NOOP("vantor", "Vantor's privileged helper is not installed (%1)")},
    {QT_TRANSLATE_NOOP("vantor", "the privileged helper did not start (exit status %1)")},
    {QT_TRANSLATE_NOOP("vantor", "the privileged helper did not start (exit status %1): %2")},
    // Why values of extended attributes may remain.
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps older copies of the inode and of its attribute block in its journal "
                                 "until the journal is checkpointed, which needs root")},
    {QT_TRANSLATE_NOOP("vantor", "ext4 keeps older copies of the inode and of its attribute block in its journal, "
                                 "and this kernel cannot checkpoint it")},
    {QT_TRANSLATE_NOOP("vantor", "whether this ext4 keeps large values in inodes of their own (ea_inode) could not "
                                 "be read from its superblock: %1")},
    {QT_TRANSLATE_NOOP("vantor", "this ext4 keeps large values in inodes of their own (ea_inode): a new value gets a "
                                 "new inode, and the blocks of the old one keep the old value")},
    {QT_TRANSLATE_NOOP("vantor", "XFS writes a replaced value anew and logs it: the old value stays in its log and "
                                 "in the blocks it freed")},
    {QT_TRANSLATE_NOOP("vantor", "btrfs writes every changed metadata block to a new place: the old value stays in "
                                 "the block it left")},
    {QT_TRANSLATE_NOOP("vantor", "%1 may keep a replaced value elsewhere than the old one, which Vantor cannot "
                                 "check")},
    {QT_TRANSLATE_NOOP("vantor", "Vantor does not know how this file system keeps attribute values")},
    {QT_TRANSLATE_NOOP("vantor", "%1 belongs to the kernel (a security label or an ACL), which checks such values: "
                                 "it is not overwritten, and its value stays where the file system kept it")},
    {QT_TRANSLATE_NOOP("vantor", "%1 belong to the kernel (security labels, ACLs), which checks such values: they "
                                 "are not overwritten, and their values stay where the file system kept them")},
    {QT_TRANSLATE_NOOP("vantor", "ext4's journal could not be checkpointed (%1): the old values may stay at home and "
                                 "in the journal")},
    // Whether overwriting in place reaches the data.
    {QT_TRANSLATE_NOOP("vantor", "copies may remain")},
    {QT_TRANSLATE_NOOP("vantor", "not reachable")},
    {QT_TRANSLATE_NOOP("vantor", "the storage of %1 could not be checked: %2")},
    {QT_TRANSLATE_NOOP("vantor", "the storage could not be checked: %1")},
    {QT_TRANSLATE_NOOP("vantor", "its blocks are shared with another file or a snapshot (reflink, dedupe): the "
                                 "overwrite gets new blocks and the shared ones keep the data")},
    {QT_TRANSLATE_NOOP("vantor", "its extents are compressed or encoded: the overwrite is stored elsewhere")},
    {QT_TRANSLATE_NOOP("vantor", "the file is marked for compression: the overwrite is stored elsewhere")},
    {QT_TRANSLATE_NOOP("vantor", "its data is kept inline among the file system's metadata")},
    {QT_TRANSLATE_NOOP("vantor", "the file's own data-journalling flag is set (chattr +j): its data passes through "
                                 "the journal, where older copies may stay")},
    {QT_TRANSLATE_NOOP("vantor", "the file system encrypts this file's contents (fscrypt)")},
    {QT_TRANSLATE_NOOP("vantor", "a whole block device is overwritten in place")},
    {QT_TRANSLATE_NOOP("vantor", "Vantor does not know how %1 keeps file data")},
    {QT_TRANSLATE_NOOP("vantor", "%1 overwrites file data in place")},
    {QT_TRANSLATE_NOOP("vantor", "%1 keeps files in memory and overwrites them there")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is copy-on-write: an overwrite goes to new blocks and the old ones keep the data "
                                 "until they are reused")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is log-structured: every write goes to a new place and the old blocks keep the "
                                 "data until they are cleaned")},
    {QT_TRANSLATE_NOOP("vantor", "overlayfs copies a file of a lower layer up when it is written: the lower layer "
                                 "keeps the original")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is a network file system: how the server keeps the data cannot be seen from "
                                 "here")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is a FUSE file system: its backing store is unknown")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is mounted with data=journal: file data is written to the journal first, and "
                                 "older copies may stay there")},
    {QT_TRANSLATE_NOOP("vantor", "the devices under it could not be read (%1): whether they keep older copies is not "
                                 "known")},
    {QT_TRANSLATE_NOOP("vantor", "the device under it was not found: whether it keeps older copies is not known")},
    {QT_TRANSLATE_NOOP("vantor", "its mount options could not be read: whether file data goes through the journal "
                                 "is not known")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is one loop device too many deep to follow")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is backed by %2, where %3"), kThird},
    {QT_TRANSLATE_NOOP("vantor", "%1 is not rotational (SSD or flash)")},
    {QT_TRANSLATE_NOOP("vantor", "%1 can discard blocks (flash or thin provisioning)")},
    {QT_TRANSLATE_NOOP("vantor", "%1 is removable (sticks and cards are flash)")},
    {QT_TRANSLATE_NOOP("vantor", "%1: the device may keep older copies of the data (in spare blocks the overwrite "
                                 "cannot reach) unless the drive's own firmware erase is used"), 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1: the device may keep older copies of the data"), 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "whether it has one is not known: sysfs does not know the device")},
    {QT_TRANSLATE_NOOP("vantor", "whether it has one is not known: %1"), kFirst},
    {QT_TRANSLATE_NOOP("vantor", "the kernel shows: %1")},
    {QT_TRANSLATE_NOOP("vantor", "a virtual device has no firmware of its own to erase it")},
    {QT_TRANSLATE_NOOP("vantor", "the kernel does not show which sanitize or format operations the NVMe drive "
                                 "supports; only the drive's identify data says it")},
    {QT_TRANSLATE_NOOP("vantor", "the kernel does not show whether the drive supports an ATA security erase or a "
                                 "SCSI sanitize; only the drive's identify data says it")},
    {QT_TRANSLATE_NOOP("vantor", "it lies on dm-crypt (%1): the device holds only ciphertext")},
    {QT_TRANSLATE_NOOP("vantor", "swap is in use on the same storage (%1): pages of the file may have been written "
                                 "there")},
    // The counts of an erase job.
    {QT_TRANSLATE_NOOP("vantor", "%1 of %2 erased"), 0, 0, kFirst | kSecond},
    {QT_TRANSLATE_NOOP("vantor", "%1 of %2 overwritten"), 0, 0, kFirst | kSecond},
    {QT_TRANSLATE_NOOP("vantor", "%1 of %2 segment overwritten"), 0, 0, kFirst | kSecond},
    {QT_TRANSLATE_NOOP("vantor", "%1 of %2 segments overwritten"), 0, 0, kFirst | kSecond},
    {QT_TRANSLATE_NOOP("vantor", "%1 erased"), 0, 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1 overwritten"), 0, 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1 not found"), 0, 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1 failed"), 0, 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1 interrupted"), 0, 0, kFirst},
    {QT_TRANSLATE_NOOP("vantor", "%1 not started"), 0, 0, kFirst},
    // Last: a note in parentheses after any of the above.
    {QT_TRANSLATE_NOOP("vantor", "%1 (%2)"), kFirst | kSecond},
};

// Looks the source literal up in the catalogue under the engine context;
// QCoreApplication::translate falls back to the text itself when no translation is loaded.
QString Translated(const char* text) { return QCoreApplication::translate(kEngineTextContext, text); }

// An entry with parts, as a pattern that takes them apart again.
struct Pattern {
    // Anchored, so it must match the whole incoming text and not just a piece of it.
    QRegularExpression match;
    // Points into kTexts, which is static, so the pointer stays valid for as long as the program
    // runs.
    const EngineTextEntry* entry;
    std::vector<int> numbers;  // of the placeholders, in the order they are captured
    // Nothing but parts ("%1 (%2)"): it fits only where every part is known, or any text in
    // parentheses would be taken for a note.
    bool onlyParts;
};

// Built once by the static initialiser, in kTexts order, except that patterns made only of parts
// are moved to the front.
const std::vector<Pattern>& Patterns() {
    static const std::vector<Pattern> patterns = [] {
        // Finds %1 to %9 only; a single digit is all that Filled reads after a '%', too.
        static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
        std::vector<Pattern> made;
        for (const EngineTextEntry& entry : kTexts) {
            const QString text = QString::fromUtf8(entry.text);
            // onlyParts starts true and stays true only while no literal segment of the entry
            // contains a word character.
            Pattern pattern{{}, &entry, {}, true};
            QString expression;
            qsizetype at = 0;
            for (auto found = placeholder.globalMatch(text); found.hasNext();) {
                const QRegularExpressionMatch part = found.next();
                // The literal text between the previous placeholder (or the start) and this one.
                const QString words = text.mid(at, part.capturedStart() - at);
                // For "%1 (%2)" the segments are " (" and, after the loop, ")", so onlyParts stays
                // true for that entry.
                pattern.onlyParts = pattern.onlyParts && !words.contains(QRegularExpression(QStringLiteral("\\w")));
                const int number = part.captured(1).toInt();
                // Decides between a digits-only group and a lazy group. Example: "1 not found, 1
                // failed" matches "%1 failed" as one text only if %1 may be "1 not found, 1", and
                // \d+ rules that out.
                const bool count = (entry.counts & (1u << (number - 1))) != 0;
                // The literal words are escaped so that characters such as '(' or '.' in the
                // English text match themselves. The lazy group makes an earlier part as short as
                // the rest still allows, so "a mounted on b mounted on c" gives %1 = "a".
                expression += QRegularExpression::escape(words) + (count ? QStringLiteral("(\\d+)") : QStringLiteral("(.+?)"));
                // The numbers are recorded in the order the groups are captured, which is how
                // Known links capture i to placeholder numbers[i].
                pattern.numbers.push_back(number);
                at = part.capturedEnd();
            }
            // Entries with no placeholder are not patterns; WholeTexts handles them by exact
            // lookup.
            if (pattern.numbers.empty()) continue;
            // The trailing literal also counts toward onlyParts.
            pattern.onlyParts = pattern.onlyParts && !text.mid(at).contains(QRegularExpression(QStringLiteral("\\w")));
            expression += QRegularExpression::escape(text.mid(at));
            // anchoredPattern wraps the expression so that it must match from the first character
            // to the last.
            pattern.match.setPattern(QRegularExpression::anchoredPattern(expression));
            made.push_back(std::move(pattern));
        }
        // A note in parentheses is taken off first: "%1 mounted on %2" would take it for part of
        // the mount point.
        std::stable_partition(made.begin(), made.end(), [](const Pattern& pattern) { return pattern.onlyParts; });
        // Patterns are returned in a fixed order, and Known takes the first one that matches and
        // fits, so moving an entry in kTexts can change which pattern claims a text.
        return made;
    }();
    return patterns;
}

// Maps each placeholder-free English text to its own literal, so the translation lookup gets the
// exact source pointer. Texts that appear twice in kTexts collapse into one key.
const QHash<QString, const char*>& WholeTexts() {
    static const QHash<QString, const char*> whole = [] {
        QHash<QString, const char*> texts;
        for (const EngineTextEntry& entry : kTexts)
            if (!QString::fromUtf8(entry.text).contains(QRegularExpression(QStringLiteral("%[1-9]"))))
                texts.insert(QString::fromUtf8(entry.text), entry.text);
        return texts;
    }();
    return whole;
}

// `form` with %1, %2, ... replaced by `parts` in one go, so that a part holding "%1" stays as it is.
QString Filled(const QString& form, const std::vector<QString>& parts) {
    QString text;
    for (qsizetype at = 0; at < form.size(); ++at) {
        // digitValue gives -1 for a character that is not a digit, so a lone '%', a trailing '%'
        // and "%0" are all copied through unchanged.
        const int number = at + 1 < form.size() && form[at] == u'%' ? form[at + 1].digitValue() : -1;
        // Only numbers that have a part are replaced. Example: form "%1 held by %2" with parts
        // {"/dev/loop0", "%1"} gives "/dev/loop0 held by %1"; the inserted "%1" is never expanded
        // again.
        if (number >= 1 && number <= static_cast<int>(parts.size())) {
            text += parts[static_cast<std::size_t>(number - 1)];
            // Skips the digit that was just consumed along with the '%'.
            ++at;
        } else {
            text += form[at];
        }
    }
    return text;
}

// Declared ahead of its definition because Known and KnownParts call each other, for parts inside
// parts and pieces inside lists.
std::optional<QString> Known(const QString& text);

// Parts joined by `separator`: each translated. `all`: known only when every part is.
std::optional<QString> KnownParts(const QString& text, const QString& separator, bool all) {
    // A text with no separator gives a single piece, which is handled the same way.
    QStringList parts = text.split(separator);
    bool any = false;
    for (QString& part : parts) {
        const std::optional<QString> known = Known(part);
        // With `all`, one unknown piece rejects the whole text. Example: "held open exclusively by
        // another program, foo" gives nullopt, and the caller shows it untranslated.
        if (!known && all) return std::nullopt;
        any = any || known.has_value();
        // Pieces that are not known stay in English, verbatim, between the translated ones.
        if (known) part = *known;
    }
    // If no piece was known, the result is nullopt, not the text re-joined, so the caller can tell
    // that nothing was recognised.
    if (!any) return std::nullopt;
    return parts.join(separator);
}

std::optional<QString> Known(const QString& text) {
    // The exact match is tried first and is the cheapest; it also stops a fixed text from being
    // split at a ", " inside it.
    if (const auto whole = WholeTexts().find(text); whole != WholeTexts().end()) return Translated(*whole);
    // Reasons the engine joins: each said on its own.
    if (text.contains(QStringLiteral("; "))) return KnownParts(text, QStringLiteral("; "), false);
    // Tried in order. Example: "in use: /dev/sda1 mounted on /mnt" would also match "%1 mounted on
    // %2", but "in use: %1" comes first in kTexts. It wins, and its part "/dev/sda1 mounted on
    // /mnt" is then translated by the mount pattern.
    for (const Pattern& pattern : Patterns()) {
        const QRegularExpressionMatch match = pattern.match.match(text);
        if (!match.hasMatch()) continue;
        // Nine slots, indexed by placeholder number rather than capture order, so a translation
        // may reorder %1 and %2. Slots with no capture stay empty and fill as empty text.
        std::vector<QString> parts(9);
        bool fits = true;
        for (std::size_t i = 0; i < pattern.numbers.size(); ++i) {
            const int number = pattern.numbers[i];
            const unsigned bit = 1u << (number - 1);
            QString part = match.captured(static_cast<int>(i) + 1);
            std::optional<QString> known;
            // When a part is marked as a text but is not recognised, `known` stays empty and the
            // raw capture is used, unless the pattern is made only of parts.
            if (pattern.entry->texts & bit) known = Known(part);
            // A list part is accepted when any piece is known. If both bits were set, this result
            // would replace the one from the line above.
            if (pattern.entry->lists & bit) known = KnownParts(part, QStringLiteral(", "), false);
            // Example: "x mounted on /mnt/a (b)" matches "%1 (%2)" with %2 = "b"; "b" is unknown,
            // so the match is dropped, and "%1 mounted on %2" then takes "/mnt/a (b)" as the mount
            // point.
            if (!known && pattern.onlyParts) fits = false;
            parts[static_cast<std::size_t>(number - 1)] = known.value_or(part);
        }
        // The translated form is filled in one pass with the translated parts and the raw values;
        // a pattern that matched but did not fit lets the next one try.
        if (fits) return Filled(Translated(pattern.entry->text), parts);
    }
    // This runs only after all patterns fail, and it needs every piece to be known: a value such
    // as a path that happens to contain ", " then stays untranslated as a whole. Example: "1 not
    // found, 1 failed" becomes two translated counts.
    if (text.contains(QStringLiteral(", "))) return KnownParts(text, QStringLiteral(", "), true);
    return std::nullopt;
}

}  // namespace

// Every source text of kTexts, in table order, including those with placeholders. The span refers
// to a static vector, so it stays valid for the whole program.
std::span<const char* const> EngineTexts() {
    static const std::vector<const char*> texts = [] {
        std::vector<const char*> all;
        for (const EngineTextEntry& entry : kTexts) all.push_back(entry.text);
        return all;
    }();
    return texts;
}

QString EngineText(const std::string& text) {
    // The engine's std::string is decoded as local 8-bit text, the encoding used for file names
    // and messages.
    const QString local = QString::fromLocal8Bit(QByteArray::fromStdString(text));
    // Whatever cannot be recognised (an empty string, an unknown message) is returned exactly as
    // decoded.
    return Known(local).value_or(local);
}

}  // namespace vantor
