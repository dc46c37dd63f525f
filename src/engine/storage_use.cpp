#include "engine/storage_use.h"

#include <algorithm>
#include <utility>

namespace vantor {

namespace {

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

void AddOnce(std::vector<std::string>& said, std::string words) {
    if (std::find(said.begin(), said.end(), words) == said.end()) said.push_back(std::move(words));
}

std::string Refusal(const std::vector<std::string>& said, bool system) {
    if (said.empty()) return {};
    return (system ? "holds the running system: " : "in use: ") + Joined(said, "; ");
}

}  // namespace

std::string UsesRefusal(const std::vector<platform::DriveUse>& uses) {
    // A system use repeats the words of its mount or swap use: each is said once.
    std::vector<std::string> said;
    bool system = false;
    for (const platform::DriveUse& use : uses) {
        AddOnce(said, use.what);
        system = system || use.kind == platform::DriveUse::Kind::System;
    }
    return Refusal(said, system);
}

void StorageUse::Refresh() {
    const std::lock_guard lock(mutex_);
    snapshot_.reset();
}

std::shared_ptr<const platform::BlockUseSnapshot> StorageUse::Snapshot() {
    const std::lock_guard lock(mutex_);
    if (!snapshot_) snapshot_ = platform::BlockUseSnapshot::Read(sources_);
    return snapshot_;
}

std::string StorageUse::BlockDeviceInUse(std::uint64_t rdev) { return UsesRefusal(Snapshot()->UsesOf(rdev)); }

std::string StorageUse::RegularFileInUse(std::uint64_t device, std::uint64_t inode) {
    const std::shared_ptr<const platform::BlockUseSnapshot> snapshot = Snapshot();
    const std::vector<const platform::BlockNode*> loops = snapshot->LoopsOver(device, inode);
    std::vector<std::string> said;
    bool system = false;
    for (const platform::BlockNode* loop : loops) {
        // Every other loop device over the file is among `loops`: each says its own uses.
        for (const platform::DriveUse& use : snapshot->UsesOf(loop->device, false)) {
            if (use.kind == platform::DriveUse::Kind::System) {
                system = true;
                continue;
            }
            AddOnce(said, "backs " + loop->Path() + ", " + (use.device == loop->Path() ? use.use : "beneath " + use.what));
        }
    }
    if (snapshot->SwapFile(device, inode)) {
        AddOnce(said, "an active swap file");
        system = true;
    }
    if (!said.empty()) return Refusal(said, system);
    if (loops.empty()) return {};
    std::vector<std::string> names;
    for (const platform::BlockNode* loop : loops) names.push_back(loop->Path());
    return "attached to " + Joined(names, " and ") + ": detach " + (loops.size() == 1 ? "it" : "them") + " first";
}

std::string StorageUse::EntryInUse(const platform::Folder& folder, const std::string& name,
                                   const platform::EntryInfo& info) {
    if (info.kind == platform::EntryKind::Regular) return RegularFileInUse(info.device, info.inode);
    if (info.kind != platform::EntryKind::BlockDevice) return {};
    std::uint64_t rdev = 0;
    if (!platform::BlockDeviceNumberAt(folder, name, rdev).ok()) return {};
    return BlockDeviceInUse(rdev);
}

std::string BlockDeviceInUse(std::uint64_t rdev) { return StorageUse().BlockDeviceInUse(rdev); }

std::string RegularFileInUse(std::uint64_t device, std::uint64_t inode) {
    return StorageUse().RegularFileInUse(device, inode);
}

}  // namespace vantor
