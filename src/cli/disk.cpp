#include "cli/disk.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "engine/report.h"
#include "platform/platform.h"

namespace vantor::cli {

namespace {

using platform::EntryInfo;
using platform::Folder;
using platform::Status;

// The entry a PATH names, as the erase sees it: the last name is never followed.
bool IdentityOfNamed(const std::string& path, EntryInfo& info) {
    const std::string stripped = platform::StripTrailingSeparator(AbsolutePath(path));
    Folder folder;
    if (stripped == "/") return platform::OpenFolderPath("/", folder).ok() && platform::StatOf(folder.Descriptor(), info).ok();
    return platform::OpenFolderPath(platform::FolderPart(stripped), folder).ok() &&
           platform::StatAt(folder, platform::NamePart(stripped), info).ok();
}

// The folder open as `folder` and every folder above it up to the root, each by its identity.
// Walking up by ".." from the opened folder, never by the path again, sees the real ancestors
// whatever links the spelling went through.
Status ChainFrom(Folder folder, std::vector<EntryInfo>& chain) {
    EntryInfo info;
    if (Status status = platform::StatOf(folder.Descriptor(), info); !status.ok()) return status;
    chain.push_back(info);
    for (;;) {
        EntryInfo parentInfo;
        if (Status status = platform::StatAt(folder, "..", parentInfo); !status.ok()) return status;
        if (parentInfo.SameEntry(chain.back())) return Status::Ok();  // the root is its own parent
        Folder parent;
        if (Status status = platform::OpenParentOf(folder, parentInfo, parent); !status.ok()) return status;
        chain.push_back(parentInfo);
        folder = std::move(parent);
    }
}

// The entries a write to `file` would land in: the file itself when it is there (through any
// link, as the write would follow it), then its folder and every folder above it.
Status WriteChain(const std::string& file, std::vector<EntryInfo>& chain) {
    std::string resolved;
    std::string folderPath;
    std::string name;
    if (platform::ResolvedPath(file, resolved).ok()) {
        folderPath = platform::FolderPart(resolved);
        name = platform::NamePart(resolved);
    } else {
        const std::string absolute = platform::StripTrailingSeparator(AbsolutePath(file));
        folderPath = platform::FolderPart(absolute);
        name = platform::NamePart(absolute);
    }
    Folder folder;
    if (Status status = platform::OpenFolderPath(folderPath, folder); !status.ok()) return status;
    EntryInfo info;
    if (!name.empty() && platform::StatAt(folder, name, info).ok()) chain.push_back(info);
    return ChainFrom(std::move(folder), chain);
}

// Whether `inner` is `outer` or lies below it, both paths inside one file system.
bool Within(const std::string& inner, const std::string& outer) {
    if (outer == "/") return true;
    return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// ".." at the top of a bind mount leads to the folder the mount sits on, not to the folder above
// the bound one: a report written into a folder of the erased tree that is bound elsewhere would
// pass as outside it. So for every bind mount whose top folder is in the chain, the folders above
// its top are looked up through another mount of the same file system that shows them (by the
// path inside the file system from mountinfo), and added; their own bind mounts in turn.
void AddFoldersAboveBindMounts(std::vector<EntryInfo>& chain) {
    struct BindTop {
        platform::MountFacts mount;
        std::string root;
        EntryInfo top;
    };
    const std::vector<platform::MountFacts> mounts = platform::ListMounts();
    std::vector<BindTop> binds;
    for (const platform::MountFacts& mount : mounts) {
        const std::string& root = mount.root;
        std::uint64_t mountId = 0;
        std::uint64_t device = 0;
        EntryInfo info;
        // Only the mount one sees at its mount point: one mounted over is reached by no path.
        if (root.empty() || root == "/" || !platform::FileSystemKeyOf(mount.mountPoint, mountId, device).ok() ||
            mountId != mount.mountId || !IdentityOfNamed(mount.mountPoint, info))
            continue;
        binds.push_back({mount, root, info});
    }
    std::set<std::uint64_t> added;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        for (const BindTop& bind : binds) {
            if (!bind.top.SameEntry(chain[k]) || !added.insert(bind.mount.mountId).second) continue;
            for (const platform::MountFacts& other : mounts) {
                const std::string& otherRoot = other.root;
                if (other.mountId == bind.mount.mountId || other.major != bind.mount.major ||
                    other.minor != bind.mount.minor || otherRoot.empty() || !Within(bind.root, otherRoot))
                    continue;
                const std::string rest = bind.root.substr(otherRoot == "/" ? 0 : otherRoot.size());
                const std::string path = (other.mountPoint == "/" ? std::string() : other.mountPoint) + rest;
                // A single file can be bound as well: then the chain starts at its folder.
                EntryInfo info;
                Folder folder;
                if (!IdentityOfNamed(path, info) || !info.SameEntry(bind.top) ||
                    !platform::OpenFolderPath(info.kind == platform::EntryKind::Directory ? path : platform::FolderPart(path),
                                              folder)
                         .ok())
                    continue;
                std::vector<EntryInfo> above;
                if (!ChainFrom(std::move(folder), above).ok()) continue;
                chain.insert(chain.end(), above.begin(), above.end());
                break;
            }
        }
    }
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == platform::kSeparator) return path;
    std::string cwd;
    if (!platform::CurrentFolder(cwd).ok()) return path;
    return platform::JoinPath(cwd, path);
}

std::string AsTyped(const std::string& enginePath, const std::string& absolute, const std::string& typed) {
    const std::string root = platform::StripTrailingSeparator(absolute);
    if (root == typed || enginePath.compare(0, root.size(), root) != 0) return enginePath;
    const std::string rest = enginePath.substr(root.size());
    if (!rest.empty() && rest.front() != platform::kSeparator && root != "/") return enginePath;  // "tree2" beside "tree"
    return rest.empty() ? typed : platform::JoinPath(platform::StripTrailingSeparator(typed), rest.substr(root == "/" ? 0 : 1));
}

std::string ReportTargetProblem(const std::string& file, const std::vector<std::string>& paths) {
    if (file.empty()) return {};
    if (const Status status = platform::CheckWritable(file); !status.ok())
        return "cannot create the report: " + SystemErrorText(status.error);
    std::vector<EntryInfo> chain;
    if (const Status status = WriteChain(file, chain); !status.ok())
        return "cannot tell where the report would be written: " + SystemErrorText(status.error);
    // An earlier report is replaced by a new file written beside it and renamed over it: its
    // folder must take one, and no file can be renamed over a mount point.
    std::string resolved;
    if (platform::ResolvedPath(file, resolved).ok() && platform::KindOf(resolved) == platform::EntryKind::Regular) {
        if (const Status status = platform::CheckWritable(resolved + ".vantor-new"); !status.ok())
            return "cannot create the report beside " + resolved + ": " + SystemErrorText(status.error);
        std::uint64_t fileMount = 0, folderMount = 0, device = 0;
        if (platform::FileSystemKeyOf(resolved, fileMount, device).ok() &&
            platform::FileSystemKeyOf(platform::FolderPart(resolved), folderMount, device).ok() && fileMount != folderMount)
            return "cannot replace the report: " + resolved + " is a mount point";
    }
    AddFoldersAboveBindMounts(chain);
    for (const std::string& path : paths) {
        EntryInfo named;
        if (!IdentityOfNamed(path, named)) continue;  // nothing there: the erase will say so
        for (std::size_t i = 0; i < chain.size(); ++i) {
            if (!chain[i].SameEntry(named)) continue;
            const bool itself = i == 0 && chain[i].kind != platform::EntryKind::Directory;
            return itself ? "the report would be written to " + path + ", which is being erased"
                          : "the report would be written inside " + path + ", which is being erased";
        }
    }
    return {};
}

}  // namespace vantor::cli
