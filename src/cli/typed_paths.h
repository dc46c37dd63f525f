#pragma once
// The PATHs of the command line as typed and as the engine reports them, so that every line reads
// in the user's spelling and every warning names the file system of the PATH it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/disk.h"
#include "cli/output.h"
#include "engine/storage.h"
#include "platform/platform.h"

namespace vantor::cli {

class TypedPaths {
public:
    explicit TypedPaths(const std::vector<std::string>& typed) : typed_(typed) {
        for (const std::string& path : typed) absolute_.push_back(AbsolutePath(path));
        storage_.resize(typed.size());
    }

    // The PATH a reported path lies in: the longest that holds it.
    std::optional<std::size_t> IndexOf(const std::string& enginePath) const {
        std::optional<std::size_t> best;
        std::size_t bestLength = 0;
        for (std::size_t i = 0; i < absolute_.size(); ++i) {
            const std::string root = platform::StripTrailingSeparator(absolute_[i]);
            const bool holds = enginePath == root ||
                               (enginePath.compare(0, root.size(), root) == 0 &&
                                (root == "/" || (enginePath.size() > root.size() && enginePath[root.size()] == '/')));
            if (holds && (!best || root.size() > bestLength)) best = i, bestLength = root.size();
        }
        return best;
    }

    std::string Displayed(const std::string& enginePath) const {
        const std::optional<std::size_t> index = IndexOf(enginePath);
        return index ? AsTyped(enginePath, absolute_[*index], typed_[*index]) : enginePath;
    }

    // Where the PATH of a reported item lies: its mount point and file system, looked up once.
    std::string Where(const std::string& enginePath) {
        const std::optional<std::size_t> index = IndexOf(enginePath);
        if (!index) return DisplayPath(enginePath);
        std::optional<StorageAssessment>& storage = storage_[*index];
        if (!storage) storage = check_.AssessPath(absolute_[*index]);
        std::string where = storage->MountPoint.empty() ? DisplayPath(typed_[*index]) : DisplayPath(storage->MountPoint);
        if (!storage->FileSystemType.empty()) where += " (" + storage->FileSystemType + ")";
        return where;
    }
    std::pair<std::uint64_t, std::uint64_t> FileSystem(const std::string& enginePath) {
        (void)Where(enginePath);
        const std::optional<std::size_t> index = IndexOf(enginePath);
        if (!index || !storage_[*index]) return {0, 0};
        return {storage_[*index]->MountId, storage_[*index]->Device};
    }

    const std::string& Typed(std::size_t index) const { return typed_[index]; }

private:
    const std::vector<std::string>& typed_;
    std::vector<std::string> absolute_;
    std::vector<std::optional<StorageAssessment>> storage_;
    StorageCheck check_;
};

}  // namespace vantor::cli
