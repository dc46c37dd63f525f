#pragma once
// What the shredder tells about every item it acts on or refuses: one report per item, delivered
// to TShredder::OnItemReport as soon as the item is finished. The outcome values stay the
// callers' verdict; the report says why, so that the window, the command line and the tests can
// tell the user which item was not destroyed and what stood in the way.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/platform.h"

namespace vantor {

enum TShredOutcome : std::int8_t;

// The step at which an item stopped. ssNone for an item that was done.
enum TShredStep : std::uint8_t {
    ssNone,
    ssOpen,            // the item could not be opened (locked, read-only, missing, ...)
    ssSize,            // its size could not be read, or does not fit
    ssWrite,           // a pass could not be written
    ssSync,            // a pass could not be put on the device
    ssRename,          // a scrub rename failed
    ssTruncate,        // cutting it to zero length failed
    ssTimes,           // re-dating it failed
    ssDelete,          // deleting it failed
    ssListFolder,      // a folder could not be read
    ssRemoveFolder,    // an emptied folder could not be removed
    ssChanged,         // the entry changed under the walk (swapped, replaced, grew beyond reach)
    ssOtherFileSystem, // a mount point inside the tree: never entered or touched
    ssRefusedKind,     // a device node, an unknown kind of entry, the root of the system
    ssCancelled,       // the user cancelled
    ssVerify,          // a pass did not read back as written
    ssCommand,         // an external command could not be started or did not succeed
    ssBadInput,        // nothing usable was named (empty path, bad settings)
    ssOther,           // anything else; Reason says what
    ssNotStarted,      // the walk stopped before it reached the item: left in place, untouched
    ssAttributes,      // an extended attribute could not be overwritten (the data was)
    ssNotSupported,    // the drive does not offer (or refused) the erase of its own asked for
    ssFirmware,        // the drive's own erase failed, or left the data readable
};

// The step's name as the command line and the reports print it ("open", "write", ...).
const char* ShredStepName(TShredStep step);

// Whether overwriting in place can reach the data of an item, as the storage check judges it.
enum TStorageVerdict : std::uint8_t {
    svUnknown,          // not checked
    svInPlace,          // the overwrite reaches the data where the file system keeps it
    svCopiesMayRemain,  // done, but the storage may keep older copies (StorageReason says why)
    svNotReachable,     // the overwrite cannot destroy the old bytes in place
};

enum TVerifyMode : std::uint8_t { vmNone, vmLastPass, vmAllPasses };

struct TShredReport {
    std::string Path;  // as the engine reached it: the named path, or the folder's path joined with the name
    platform::EntryKind Kind = platform::EntryKind::Other;
    TShredOutcome Outcome{};
    TShredStep Step = ssNone;  // where it stopped; ssNone when done
    int Error = 0;             // the system's error code of that step, 0 when there was none
    std::string Reason;        // the system's error text, or what the engine found

    std::uint64_t Size = 0;              // the item's length when it was looked at
    std::uint64_t BytesOverwritten = 0;  // over all passes
    // What one pass writes: the item's data to the end of its last cluster (or of the segment),
    // holes left out. A sparse file's holes hold nothing of it and are not written.
    std::uint64_t DataBytes = 0;
    std::int32_t PassesCompleted = 0;    // passes written and synced
    std::int32_t PassesTotal = 0;
    std::uint64_t OtherNames = 0;  // hard links of a file beyond the one shredded (left in place, not truncated)
    bool LeftInPlace = false;      // the item is still there under its own name
    bool Segment = false;          // only a segment was overwritten: the item was kept on purpose
    std::uint64_t SegmentOffset = 0;  // the segment asked for, where Segment
    std::uint64_t SegmentLength = 0;
    bool Named = false;            // the item the user gave (not one met inside a folder)
    std::uint32_t AttributesDestroyed = 0;  // extended attributes overwritten, then removed
    // Values of its extended attributes (or ACLs, security labels) may still be read from the
    // device: the overwrite could not reach them in place, or they could not be overwritten at
    // all. AttributesReason says which and why. Never "done" without this note.
    bool AttributesMayRemain = false;
    std::string AttributesReason;
    // The item was deleted, but its name (or the names of what it held) may still be read from the
    // file system's journal or freed blocks; NamesReason says why.
    bool NamesMayRemain = false;
    std::string NamesReason;

    // Filled by the storage check where it runs.
    TStorageVerdict Storage = svUnknown;
    std::string StorageReason;

    // Filled by verification where it runs.
    TVerifyMode Verify = vmNone;
    bool Verified = false;             // every verified pass read back as written
    std::string VerifyMethod;          // "direct" or "dropped-cache"
    std::uint64_t FirstBadOffset = 0;  // of the first mismatch, when there was one
    std::uint64_t BadBytes = 0;

    // A whole drive erased: which one it was (read before the first write), and the step after the
    // passes that hands every block back to the device ("zero", "discard", "secure-discard").
    std::optional<platform::Drive> Drive;
    std::string Finish;          // asked for; empty when none
    bool FinishDone = false;     // the device took it
    std::string FinishReason;    // why it was not done, or how the device did it

    // The drive's own erase, where one was asked for: what ran, what the drive reported, and what
    // reading the whole drive back afterwards found.
    struct Firmware {
        std::string Asked;     // "auto", "format", ... as asked
        std::string Command;   // what was sent ("NVMe Format NVM (user data erase)"); empty: nothing
        std::string Answer;    // what the drive reported, or why nothing was sent
        std::string ReadBack;  // how the drive was read back and what that found; empty: not read
        bool ReadBackHeld = false;
    };
    std::optional<Firmware> FirmwareErase;
    // How far a whole drive's erase goes in NIST SP 800-88's terms: "Purge" only when the drive's
    // own erase ran and the read-back held; an overwrite from the host is "Clear" at most (on
    // flash the drive keeps remapped blocks out of its reach). Empty where neither was reached.
    std::string Category;
    double Seconds = 0;          // how long the drive's erase took, read-back included
};

// "Permission denied" for EACCES, ...: the system's text for an error code.
std::string SystemErrorText(int error);

}  // namespace vantor
