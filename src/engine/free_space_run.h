#pragma once
// What the parts of the free-space wipe share: the one way a wipe stops (a WipeStop thrown from
// wherever it must end, cancelling included, caught once where the report is made), the status
// it tells, and the work area it owns. Not a public header.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/free_space.h"
#include "engine/report.h"
#include "platform/platform.h"

namespace vantor::free_space {

constexpr std::uint64_t kMiB = 1ull << 20;

// Why the wipe ends before it is done: the step and the system's error. The user's cancel is one
// as well (ssCancelled), so that every phase stops the same way and the work is removed once.
struct WipeStop {
    TShredStep step;
    int error;
    std::string reason;
};

// Throws a WipeStop for a failed status: `what` failed, with the system's words for why.
void StopOn(platform::Status status, TShredStep step, const std::string& what);

// A name of `length` random lower-case letters and digits.
std::string RandomName(std::size_t length);

// The state of one wipe that every phase reads and advances.
class WipeRun {
public:
    WipeRun(TShredder& host, const FreeSpaceProgress& told, const platform::Folder& given)
        : shredder(host), progress(told), parent(given) {}

    // Lets the host's messages through, stops the wipe when the user cancelled, and tells.
    void Tick();
    // Tells the host the status; at most every so often unless the phase or fullness changed.
    void Tell();
    void EnterPhase(FreeSpacePhase phase);
    // The file system is full from now (other programs get no room), or no longer.
    void NoteFull();
    void EndFull();

    TShredder& shredder;
    const FreeSpaceProgress& progress;
    const platform::Folder& parent;  // the folder given
    FreeSpaceStatus status;
    std::uint64_t fsBlock = 4096;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastTold_{};
    FreeSpacePhase toldPhase_ = FreeSpacePhase::Finished;
    Clock::time_point fullSince_{};
    bool full_ = false;
};

// The wipe's own place in the folder given: a marker file and a work folder, both made by this
// process and recognised by the marker alone (never by a name):
//  - the marker, a file of mode 0600 owned by the process's user, gets its name only once its
//    content (a random id, the process, the work folder's name) is complete, and is locked for as
//    long as the wipe lives;
//  - the work folder (mode 0700) is made only after that, under the name the marker gives, and
//    holds a further name of the marker, which proves it is the wipe's own;
//  - further names the wipe puts into the folder given are names of the marker too.
// Killed at any moment, what stays is found by CleanLeftovers; a live wipe's lock keeps another
// from touching it.
class WorkArea {
public:
    explicit WorkArea(const platform::Folder& parent) : parent_(parent) {}
    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    // Makes the marker and the work folder; a name that is taken is replaced by another. Throws.
    void Create();
    const platform::Folder& Folder() const { return work_; }

    // A further name of the marker in the folder given; EEXIST when it is taken.
    platform::Status AddParentName(const std::string& name);
    // Removes the last name added.
    platform::Status RemoveLastParentName();
    // Everything the wipe made, the work folder's content first and the marker last; the first
    // error, with every step tried. What cannot go stays marked for the next start.
    platform::Status Remove();

private:
    const platform::Folder& parent_;
    platform::File marker_;
    std::string markerName_;
    std::string folderName_;
    platform::Folder work_;
    bool linkedInside_ = false;
    std::vector<std::string> parentNames_;
};

// The name of the marker's link inside the work folder.
inline constexpr const char* kInnerMarkerName = "marker";

// Removes what earlier wipes that were killed left in `parent`: only what a marker of theirs
// proves to be theirs, and only when no live wipe holds the marker. `removed` counts their areas.
platform::Status CleanLeftovers(const platform::Folder& parent, int* removed);

// Deletes the regular files of `folder` in batches, all but `keep`: EEXIST when something else is
// there (left alone), the first other error otherwise.
platform::Status EmptyFolder(const platform::Folder& folder, const std::string& keep);

// The fill: files of the method's data until the file system is full, each written `passes`
// times, and deleted again before it returns, so that the space is given back before the names.
struct FillResult {
    std::uint64_t unfilled = 0;        // free bytes left when the file system refused more
    bool unfilledKnown = false;        // the space left could be read
    platform::Status unfilledStatus;   // why not
    std::uint64_t hiddenReserve = 0;   // free space statfs does not count and no file takes
    bool uncountedReserve = false;     // and more whose size the file system does not give
    platform::Status reserveStatus;    // why the reserve could not be read
    std::uint64_t ext4Reserve = 0;     // ext4's reserved clusters, in bytes
};
struct FillSettings {
    std::uint64_t blockSize = 0;  // one write
    std::uint64_t fileSize = 0;   // one fill file at most
};
FillResult Fill(WipeRun& run, const platform::Folder& work, const FillSettings& settings);

// The names: random long names in the folder given's own slack (further names of the marker),
// then empty files with long names in the work folder until the journal has carried them; true
// when the journal was checkpointed instead of pushed round.
void FillFolderSlack(WipeRun& run, WorkArea& area);
bool WriteNames(WipeRun& run, const platform::Folder& work, std::uint64_t journalBytes);

}  // namespace vantor::free_space
