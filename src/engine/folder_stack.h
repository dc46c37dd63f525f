#pragma once
// The folders of a walk from the named one down to where the walk is, on open handles. Only the
// nearest folders stay open; one further up is reopened through ".." of its child and must be the
// folder the walk left, so a tree deeper than any path is walked like any other, with a bounded
// number of descriptors.

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/shred_run.h"
#include "engine/walk_plan.h"
#include "platform/platform.h"

namespace vantor {

// Folder handles kept open on the way down.
constexpr std::size_t kOpenFolders = 32;

inline StepResult FromStatus(const platform::Status& status, TShredStep step) {
    // A name that no longer holds the folder the listing saw, or holds a link or a file now.
    if (status.error == ESTALE || status.error == ELOOP || status.error == ENOTDIR)
        return StepResult::Fail(ssChanged, 0, "the folder was replaced during the erase");
    return StepResult::Fail(step, status.error);
}

struct Subfolder {
    std::string name;
    platform::EntryInfo info;
};

struct Frame {
    // Closed (released) while the walk is deep below it; files in flight keep their folder open.
    std::shared_ptr<platform::Folder> folder;
    platform::EntryInfo info;
    std::string name;             // in its parent
    std::size_t pathLength = 0;   // of the walk's path up to this folder's trailing '/'
    bool listed = false;
    std::vector<Subfolder> subfolders;
    std::size_t next = 0;
};

// The folders from the named one down to where the walk is, and the path shown to the user.
class FolderStack {
public:
    FolderStack(NamedItem& named, platform::Folder root) : named_(named), path_(named.Path() + "/") {
        Frame frame;
        frame.folder = std::make_shared<platform::Folder>(std::move(root));
        frame.info = named.info;
        frame.name = named.name;
        frame.pathLength = path_.size();
        frames_.push_back(std::move(frame));
    }

    Frame& Top() { return frames_.back(); }
    Frame& Root() { return frames_.front(); }
    std::size_t Depth() const { return frames_.size(); }
    // The top folder's path, ending in '/', and the path of the folder holding it.
    const std::string& FolderPath() const { return path_; }
    std::string TopPath() const { return path_.substr(0, path_.size() - 1); }
    std::string ParentPath() const {
        return frames_.size() >= 2 ? path_.substr(0, frames_[frames_.size() - 2].pathLength) : named_.folderPath;
    }

    // Into a subfolder of the top one: opened without following a link, and only as the entry
    // that was looked at.
    StepResult Enter(const Subfolder& sub) {
        Frame frame;
        frame.folder = std::make_shared<platform::Folder>();
        // A folder that cannot be opened cannot be listed either.
        if (const platform::Status status = platform::OpenFolderAt(*Top().folder, sub.name, sub.info, *frame.folder);
            !status.ok())
            return FromStatus(status, ssListFolder);
        frame.info = sub.info;
        frame.name = sub.name;
        path_ += sub.name;
        path_ += platform::kSeparator;
        frame.pathLength = path_.size();
        frames_.push_back(std::move(frame));
        if (frames_.size() > kOpenFolders) frames_[frames_.size() - 1 - kOpenFolders].folder.reset();
        return {};
    }

    // The frame of the folder holding the top one (not the named folder's).
    Frame& ParentFrame() { return frames_[frames_.size() - 2]; }

    // The folder holding the top one, open again if the walk had closed it.
    StepResult Parent(const platform::Folder*& parent) {
        if (frames_.size() == 1) {
            parent = &named_.parent;
            return {};
        }
        Frame& up = frames_[frames_.size() - 2];
        if (!up.folder) {
            auto reopened = std::make_shared<platform::Folder>();
            if (const platform::Status status = platform::OpenParentOf(*Top().folder, up.info, *reopened); !status.ok())
                return FromStatus(status, ssOpen);
            up.folder = std::move(reopened);
        }
        parent = up.folder.get();
        return {};
    }

    StepResult Leave() {
        const platform::Folder* parent = nullptr;
        if (StepResult result = Parent(parent); !result.ok()) return result;
        frames_.pop_back();
        path_.resize(frames_.back().pathLength);
        return {};
    }

private:
    NamedItem& named_;
    std::string path_;
    std::vector<Frame> frames_;
};

// The read-only walk over a tree already resolved by the caller, whose named folder it does not
// visit a second time by path.
bool PlanTree(NamedItem& named, const TPlanOptions& options, const std::function<void(const TPlannedItem&)>& visit);

}  // namespace vantor
