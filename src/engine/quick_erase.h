#pragma once
// The single-file erase behind the window's "Single File Delete" group: one regular file
// rewritten in place with bytes 10..129 from the shared generator for a number of passes, then
// deleted. Plain C++: the window shows the progress through the seams below and turns the
// returned code into its error box with QuickEraseErrorText.

#include <cstdint>
#include <functional>
#include <string>

namespace vantor {

// Codes of our own, beside the system's error codes (which are all positive).
constexpr int kQuickEraseEmptyPath = -1;   // no file was named
constexpr int kQuickEraseShortWrite = -2;  // a write reported success but wrote nothing

// What the erase tells its host. Every member may be left empty.
struct QuickEraseProgress {
    // Called once, before the first pass: 0 .. passes x size (0 .. 0 when there is nothing to
    // write). May exceed the range of int; a bar scales it.
    std::function<void(std::int64_t low, std::int64_t high)> SetRange;
    // pass x i after the i-th byte of a pass has been written, for every i that is a multiple of
    // 500: exactly the positions a byte-by-byte writer would show, though the bytes go out in
    // large blocks. A file shorter than 500 bytes gets none. Resetting the bar is the host's job.
    std::function<void(std::int64_t position)> SetPosition;
    // Called after each SetPosition, so that the window stays usable during a long erase. It may
    // run anything, a nested erase included; the erase holds its file locked meanwhile.
    std::function<void()> ProcessMessages;
};

// Seams for tests; a host leaves them empty.
struct QuickEraseHooks {
    // The generator's seed. Empty: the low 32 bits of the monotonic clock in nanoseconds.
    std::function<std::uint32_t()> Seed;
    // Called with the path when the last pass is on the device, right before the file is deleted
    // (the erase still holds it open and locked): the file's bytes are what the erase leaves
    // behind on the disk.
    std::function<void(const std::string& path)> BeforeDelete;
};

// Seeds the shared generator (each run, even when the erase then fails), opens the folder of
// `path` once and looks the file up in it (regular files only: a read-only file gives EACCES, a
// locked one EBUSY, a folder EISDIR, a link ELOOP, a FIFO, socket or device EINVAL, none of them
// written), opens it relative to that folder as the entry looked at, and for each pass from 1 to
// `passes` rewrites the file in place, same length, with one draw 10 + Below(120) per byte in
// file order, the pass on the device before the next one starts. Then deletes its name from the
// same folder, and only while the name still holds the file that was overwritten (ESTALE when it
// names another one, which stays). No passes when `passes` is 0 or less: the file is deleted as
// it is.
//
// Returns 0 when the file was overwritten and deleted, else the code of the first failing step:
// the system's error code (ENOSPC, EOVERFLOW when passes x size does not fit 64 bits, a failed
// deletion's code, ...) or one of the kQuickErase codes above. A failure stops the erase there:
// the file is not deleted, and it is closed and unlocked on every path.
//
// Throws only what the host's callbacks throw.
int QuickEraseFileData(const std::string& path, std::int32_t passes, const QuickEraseProgress& progress,
                       const QuickEraseHooks& hooks = {});

// The message for a code returned above: "File not found", "Invalid filename", "Too many open
// files", "File access denied", "Disk full", or "I/O error <code>" for any other; "" for 0.
std::string QuickEraseErrorText(int code);

}  // namespace vantor
