#pragma once
// The free-space wipe: what files deleted earlier (by any program) left in the free blocks of a
// file system, and the names they left in freed directory entries, inodes and the journal, are
// overwritten by filling the free space with files of the chosen method's data, then creating
// many empty files with long random names, and deleting everything again.
//
// The wipe works in one hidden folder of its own, made in the folder it is given, beside a marker
// file that proves it is the wipe's own (a random id, the process, the folder's name; mode 0600,
// locked while the wipe lives); both names begin with kFreeSpaceWorkPrefix, but a name alone never
// makes anything the wipe's. It never leaves that folder, and it never returns (cancelled, failed
// or stopped) with its files still filling the disk. What a killed wipe left is recognised by its
// marker and removed by CleanLeftoverFreeSpaceWork. No setting of the system is changed: what the
// file system keeps in reserve stays unfilled, and the verdict says how much.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/shredder.h"
#include "platform/platform.h"

namespace vantor {

// The beginning of the names the wipe makes in the folder it is given.
inline constexpr const char* kFreeSpaceWorkPrefix = ".vantor-free-space-";

enum class FreeSpacePhase : std::uint8_t {
    Filling,   // fill files are written
    Names,     // empty files with long random names are created
    Deleting,  // everything of the work folder is deleted
    Trimming,  // the trim hook runs
    Finished,
};

struct FreeSpaceStatus {
    FreeSpacePhase Phase = FreeSpacePhase::Filling;
    std::int32_t Pass = 0;    // the pass being written (from 1), over the current fill file
    std::int32_t Passes = 0;
    std::uint64_t BytesWritten = 0;  // over every pass and fill file so far
    std::uint64_t BytesToWrite = 0;  // free space at the start times the passes: an estimate
    std::uint64_t FreeBytesLeft = 0;
    double BytesPerSecond = 0;       // over the fill so far
    double SecondsLeft = -1;         // -1 while unknown
    std::uint64_t NamesCreated = 0;
    std::uint64_t NamesBound = 0;
    std::uint64_t JournalRounds = 0;      // rounds of the journal push (see FreeSpaceNameBound)
    std::uint64_t JournalRoundsDone = 0;
    bool Full = false;               // the file system is full now: other programs get no room
    double SecondsFull = 0;          // how long it was full so far
};

struct FreeSpaceProgress {
    // Called after every block written, every batch of names, and at each change of phase.
    std::function<void(const FreeSpaceStatus&)> OnStatus;
    // Runs once the wipe is done and its files are deleted, with the folder that was given, so
    // that a discard-capable device can be trimmed (FITRIM). Left empty, nothing is trimmed. A
    // failure it returns is reported, but the free space was wiped all the same.
    std::function<platform::Status(const std::string& folder)> TrimAfterWipe;
    // The name phase's bound, 0 for the one worked out from the file system's size (see
    // FreeSpaceNameBound). Tests and benchmarks may set it.
    std::uint64_t NameBound = 0;
    // Where ext4 lets the journal be checkpointed (as root), it is, and zeroed at the end, instead
    // of being pushed round with names. False always pushes it round (benchmarks and tests).
    bool CheckpointJournal = true;
};

// Wipes the free space of the file system that holds `folder` with the shredder's method and
// passes (IntMethod, IntPasses), its fill settings (IntFreeSpcFileSize, IntFreeSpcSmartFileSize,
// IntFreeSpcFileCreationBlkSize), its cancel check (OnCheckForUserCancel) and its message pump;
// delivers one report for the folder (kind Directory) to OnItemReport. With FreeUseInt false the
// shredder's ExtFreeSpaceExe is run for the folder instead (no shell) and awaited. Throws
// CommandTemplateError for a malformed command template; nothing else escapes.
TShredOutcome WipeFreeSpace(TShredder& shredder, const std::string& folder, const FreeSpaceProgress& progress = {});

// Removes what earlier wipes left in `folder` when they were killed: only what their marker proves
// to be theirs (the marker's names, the work folder it names with the fill and name files in it),
// and only when no live wipe holds the marker. Anything else, whatever its name, is left alone. An
// entry the wipe does not make inside a marked work folder keeps that folder and its marker in
// place (EEXIST). Call it before a wipe, and when the window or the command line starts.
// `removed` counts the work areas removed.
platform::Status CleanLeftoverFreeSpaceWork(const std::string& folder, int* removed = nullptr);

// For a folder that stays after one of its entries was deleted: creates and deletes an empty file
// with a random name of `nameLength` bytes in the folder held open as `folderFd`, so that the file
// system puts the new entry into the slot the old name left and its bytes are overwritten.
platform::Status ScrubFreedName(int folderFd, std::size_t nameLength);

// What the wipe takes for the size of the journal of a file system of `totalBytes`: the larger of
// what mkfs.ext4 gives it by default and the smallest log mkfs.xfs makes (64 MiB). A journal made
// larger by hand is pushed round only partly.
std::uint64_t FreeSpaceJournalBytes(std::uint64_t totalBytes);

// How many names the name phase creates at most: one per block of mkfs.ext4's default journal for
// that size (at least 1024), never more than the free inodes (`freeInodes`, 0 where there is no fixed count). They
// take the freed inodes and directory space; then the mode of the first 4096 of them is changed
// round after round, a folder sync each, until twice the journal's size has been logged.
std::uint64_t FreeSpaceNameBound(std::uint64_t totalBytes, std::uint64_t blockSize, std::uint64_t freeInodes);

}  // namespace vantor
