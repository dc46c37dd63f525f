// The life of the free-space wipe's own place in the folder it was given: the marker that proves
// what is the wipe's, the work folder, the lock that tells a second wipe this one is alive, and
// the clean-up of what a killed wipe left, which removes nothing a marker does not prove its own.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/free_space_run.h"
#include "engine/random.h"

namespace vantor::free_space {

namespace {

using platform::Status;

// The first line of every marker; what follows says who made it.
constexpr const char* kMarkerMagic = "vantor free-space work";
constexpr std::size_t kMarkerMaxBytes = 4096;
constexpr std::size_t kNameRandom = 12;
constexpr int kNameAttempts = 16;
constexpr std::size_t kListBatch = 1024;

bool HasPrefix(const std::string& name) {
    return name.compare(0, std::strlen(kFreeSpaceWorkPrefix), kFreeSpaceWorkPrefix) == 0;
}

// The marker's text names the file that holds it (its own inode), so that a copy of the text in
// another file, or a file that merely looks like one, is never taken for a marker.
std::string MarkerText(const std::string& folderName, std::uint64_t inode) {
    std::ostringstream text;
    text << kMarkerMagic << "\nid " << RandomName(32) << "\nprocess " << platform::ProcessId() << "\nstarted "
         << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()
         << "\ninode " << inode << "\nfolder " << folderName << "\n";
    return text.str();
}

// The work folder's name a marker's text gives, or empty when it is not the text of a marker held
// in the file `inode`.
std::string FolderOfMarker(const std::string& text, std::uint64_t inode) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kMarkerMagic) return {};
    bool hasId = false;
    bool itsOwn = false;
    std::string folder;
    while (std::getline(lines, line)) {
        if (line.rfind("id ", 0) == 0) hasId = line.size() > 3;
        if (line.rfind("inode ", 0) == 0) itsOwn = line.substr(6) == std::to_string(inode);
        if (line.rfind("folder ", 0) == 0) folder = line.substr(7);
    }
    if (!hasId || !itsOwn || !HasPrefix(folder) || folder.find('/') != std::string::npos) return {};
    return folder;
}

Status WriteAll(platform::File& file, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t written = 0;
        if (Status wrote = file.WriteAt(done, text.data() + done, text.size() - done, written); !wrote.ok()) return wrote;
        if (written == 0) return Status::Error(EIO);
        done += written;
    }
    return file.SyncData();
}

// Whether the open entry is the user's own with exactly the permission bits the wipe gives.
bool OwnedWithMode(int fd, std::uint32_t mode, platform::EntryKind kind) {
    platform::EntryInfo info;
    std::uint32_t owner = 0;
    return platform::StatOf(fd, info).ok() && info.kind == kind && (info.mode & 07777) == mode &&
           platform::OwnerOf(fd, owner).ok() && owner == platform::EffectiveUser();
}

// The entry `name` of `folder` is still the file open as `file` (unlinked only then).
bool StillNames(const platform::Folder& folder, const std::string& name, const platform::File& file) {
    platform::EntryInfo entry, held;
    return platform::StatAt(folder, name, entry).ok() && platform::StatOf(file.Descriptor(), held).ok() &&
           entry.SameEntry(held);
}

Status RemoveName(const platform::Folder& folder, const std::string& name, const platform::File& marker) {
    if (!StillNames(folder, name, marker)) return Status::Ok();  // gone, or no longer ours
    const Status removed = platform::RemoveAt(folder, name, false);
    return removed.error == ENOENT ? Status::Ok() : removed;
}

// A leftover that a marker proves: the marker held open and locked, its names in the folder
// given, and the work folder its text names.
struct Leftover {
    platform::File marker;
    std::vector<std::string> names;
    std::string folder;
};

// Opens the entry as a marker: a regular file of the user's own with mode 0600 and a marker's
// text. False for anything else.
bool OpenMarker(const platform::Folder& parent, const std::string& name, platform::File& marker, std::string& folder) {
    if (!platform::OpenFileIn(parent, name, false, marker).ok()) return false;
    if (!OwnedWithMode(marker.Descriptor(), 0600, platform::EntryKind::Regular)) return false;
    std::string text(kMarkerMaxBytes, '\0');
    std::size_t got = 0;
    if (!marker.ReadAt(0, text.data(), text.size(), got).ok() || got == text.size()) return false;
    text.resize(got);
    platform::EntryInfo info;
    if (!platform::StatOf(marker.Descriptor(), info).ok()) return false;
    folder = FolderOfMarker(text, info.inode);
    return !folder.empty();
}

// Removes the work folder of a claimed leftover: emptied of its files when it holds a name of the
// marker, else only when it is empty (a wipe killed between making it and marking it). `ours`
// false: the folder the text names is not the wipe's (someone else's, or a text that only looks
// like a marker's), and neither it nor the marker is touched.
Status RemoveLeftoverFolder(const platform::Folder& parent, const Leftover& leftover, bool& ours) {
    ours = false;
    platform::EntryInfo info;
    const Status stated = platform::StatAt(parent, leftover.folder, info);
    if (stated.error == ENOENT) {
        ours = true;
        return Status::Ok();
    }
    if (!stated.ok()) return stated;
    if (info.kind != platform::EntryKind::Directory) return Status::Ok();
    platform::Folder work;
    if (!platform::OpenFolderIn(parent, leftover.folder, work).ok()) return Status::Ok();
    if (!OwnedWithMode(work.Descriptor(), 0700, platform::EntryKind::Directory)) return Status::Ok();
    if (StillNames(work, kInnerMarkerName, leftover.marker)) {
        ours = true;
        if (Status emptied = EmptyFolder(work, kInnerMarkerName); !emptied.ok()) return emptied;
        if (Status unlinked = RemoveName(work, kInnerMarkerName, leftover.marker); !unlinked.ok()) return unlinked;
        platform::SyncFolderHandle(work);
    } else {
        std::vector<platform::DirEntry> entries;
        if (!platform::ListSome(work, entries, 1).ok() || !entries.empty()) return Status::Ok();
        ours = true;
    }
    work.Close();
    // rmdir refuses a folder that is not empty: nothing that came in meanwhile is lost.
    const Status removed = platform::RemoveAt(parent, leftover.folder, true);
    if (removed.error == ENOTEMPTY || removed.error == EEXIST) return Status::Error(EEXIST);
    return removed.error == ENOENT ? Status::Ok() : removed;
}

}  // namespace

Status EmptyFolder(const platform::Folder& folder, const std::string& keep) {
    Status first = Status::Ok();
    for (;;) {
        std::vector<platform::DirEntry> entries;
        if (Status listed = platform::ListSome(folder, entries, kListBatch); !listed.ok()) return listed;
        std::size_t deleted = 0;
        for (const platform::DirEntry& entry : entries) {
            if (entry.name == keep) continue;
            if (entry.kind != platform::EntryKind::Regular && entry.kind != platform::EntryKind::Missing) {
                if (first.ok()) first = Status::Error(EEXIST);
                continue;
            }
            const Status gone = platform::RemoveAt(folder, entry.name, false);
            if (gone.ok() || gone.error == ENOENT) {
                ++deleted;
            } else if (first.ok()) {
                first = gone;
            }
        }
        // A batch in which nothing could go would come back unchanged forever.
        if (entries.size() < kListBatch || deleted == 0) return first;
    }
}

WorkArea::~WorkArea() { Remove(); }

void WorkArea::Create() {
    for (int attempt = 0;; ++attempt) {
        if (attempt == kNameAttempts)
            StopOn(Status::Error(EEXIST), ssWrite, "cannot find a free name for the work folder");
        markerName_ = kFreeSpaceWorkPrefix + RandomName(kNameRandom);
        folderName_ = kFreeSpaceWorkPrefix + RandomName(kNameRandom);
        platform::File marker;
        const Status unnamed = platform::CreateUnnamedFileIn(parent_, marker);
        const bool atomic = unnamed.ok();
        // Where the file system has no unnamed files, the marker is named first and written at
        // once; a wipe killed in between leaves an empty file that no clean-up takes for a marker.
        if (!atomic) {
            const Status created = platform::CreateFileIn(parent_, markerName_, marker);
            if (created.error == EEXIST) continue;
            StopOn(created, ssWrite, "cannot make the work folder's marker");
        }
        StopOn(platform::TryLockFile(marker), ssWrite, "cannot lock the work folder's marker");
        platform::EntryInfo info;
        StopOn(platform::StatOf(marker.Descriptor(), info), ssWrite, "cannot read the work folder's marker");
        StopOn(WriteAll(marker, MarkerText(folderName_, info.inode)), ssWrite, "cannot write the work folder's marker");
        if (atomic) {
            const Status named = platform::LinkOpenFile(marker, parent_, markerName_);
            if (named.error == EEXIST) continue;
            StopOn(named, ssWrite, "cannot name the work folder's marker");
        }
        marker_ = std::move(marker);
        platform::SyncFolderHandle(parent_);
        const Status made = platform::MakeFolderIn(parent_, folderName_, work_);
        if (made.error == EEXIST) {
            // Taken by something else: this marker names it, so it goes and another pair is made.
            StopOn(RemoveName(parent_, markerName_, marker_), ssDelete, "cannot remove the work folder's marker");
            marker_.Close();
            continue;
        }
        StopOn(made, ssWrite, "cannot make the work folder");
        StopOn(platform::LinkOpenFile(marker_, work_, kInnerMarkerName), ssWrite, "cannot mark the work folder");
        linkedInside_ = true;
        // A crash leaves recognisable work behind only once its names are on the device.
        platform::SyncFolderHandle(work_);
        platform::SyncFolderHandle(parent_);
        return;
    }
}

Status WorkArea::AddParentName(const std::string& name) {
    const Status linked = platform::LinkOpenFile(marker_, parent_, name);
    if (linked.ok()) parentNames_.push_back(name);
    return linked;
}

Status WorkArea::RemoveLastParentName() {
    const Status removed = RemoveName(parent_, parentNames_.back(), marker_);
    if (removed.ok()) parentNames_.pop_back();
    return removed;
}

Status WorkArea::Remove() {
    if (!marker_.IsOpen()) return Status::Ok();
    Status first = Status::Ok();
    const auto note = [&](Status status) {
        if (!status.ok() && first.ok()) first = status;
    };
    if (work_.IsOpen()) {
        note(EmptyFolder(work_, kInnerMarkerName));
        if (first.ok() && linkedInside_) note(RemoveName(work_, kInnerMarkerName, marker_));
        platform::SyncFolderHandle(work_);
        work_.Close();
        if (first.ok()) {
            const Status removed = platform::RemoveAt(parent_, folderName_, true);
            if (removed.error != ENOENT) note(removed);
        }
    }
    // While the work folder stays, so does its marker, for the next start to find.
    if (!first.ok()) {
        marker_.Close();
        return first;
    }
    for (; !parentNames_.empty(); parentNames_.pop_back()) note(RemoveName(parent_, parentNames_.back(), marker_));
    note(RemoveName(parent_, markerName_, marker_));
    platform::SyncFolderHandle(parent_);
    marker_.Close();
    return first;
}

Status CleanLeftovers(const platform::Folder& parent, int* removed) {
    std::vector<platform::DirEntry> entries;
    if (Status listed = platform::ListSome(parent, entries, 0); !listed.ok()) return listed;
    // One leftover per marker, however many names it has.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Leftover> leftovers;
    for (const platform::DirEntry& entry : entries) {
        if (entry.kind != platform::EntryKind::Regular || !HasPrefix(entry.name)) continue;
        platform::File marker;
        std::string folder;
        platform::EntryInfo info;
        if (!OpenMarker(parent, entry.name, marker, folder) || !platform::StatOf(marker.Descriptor(), info).ok())
            continue;
        const auto key = std::make_pair(info.device, info.inode);
        if (auto known = leftovers.find(key); known != leftovers.end()) {
            known->second.names.push_back(entry.name);
            continue;
        }
        // A live wipe holds its marker locked: its work is left alone, and this wipe runs beside it.
        if (!platform::TryLockFile(marker).ok()) continue;
        Leftover& leftover = leftovers[key];
        leftover.marker = std::move(marker);
        leftover.folder = folder;
        leftover.names.push_back(entry.name);
    }
    Status first = Status::Ok();
    for (auto& [key, leftover] : leftovers) {
        bool ours = false;
        Status status = RemoveLeftoverFolder(parent, leftover, ours);
        if (!ours) continue;
        if (status.ok()) {
            for (const std::string& name : leftover.names) {
                const Status gone = RemoveName(parent, name, leftover.marker);
                if (!gone.ok() && status.ok()) status = gone;
            }
        }
        if (status.ok() && removed) ++*removed;
        if (!status.ok() && first.ok()) first = status;
    }
    if (!leftovers.empty()) platform::SyncFolderHandle(parent);
    return first;
}

}  // namespace vantor::free_space
