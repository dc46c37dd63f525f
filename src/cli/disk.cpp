#include "cli/disk.h"

#include <cerrno>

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

// The entries a write to `file` would land in: the file itself when it is there (through any
// link, as the write would follow it), then its folder and every folder above it up to the
// root, each by its identity. Walking up by ".." from the opened folder, never by the path
// again, sees the real ancestors whatever links or bind mounts the spelling went through.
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

bool IsSystemRoot(const std::string& path) {
    EntryInfo named;
    EntryInfo root;
    Folder folder;
    return IdentityOfNamed(path, named) && platform::OpenFolderPath("/", folder).ok() &&
           platform::StatOf(folder.Descriptor(), root).ok() && named.SameEntry(root);
}

std::string ReportTargetProblem(const std::string& file, const std::vector<std::string>& paths) {
    if (file.empty()) return {};
    if (const Status status = platform::CheckWritable(file); !status.ok())
        return "cannot create the report: " + SystemErrorText(status.error);
    std::vector<EntryInfo> chain;
    if (const Status status = WriteChain(file, chain); !status.ok())
        return "cannot tell where the report would be written: " + SystemErrorText(status.error);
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
