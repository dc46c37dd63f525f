/*
 * Hands out one-letter names per folder and lets concurrent items share folder syncs, all under
 * one mutex, with state keyed by the folder handle's address. A Letter is a move-only holder whose
 * release calls Drop to clear its bit. Hold and Sync each count a user, and Leave erases the
 * folder's state when the last user goes.
 */
#include "engine/folder_scrubs.h"

#include <utility>

namespace vantor {

// The moved-from letter loses its owner, so only this one drops the name.
FolderScrubs::Letter::Letter(Letter&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), folder_(other.folder_), name_(other.name_) {}

FolderScrubs::Letter& FolderScrubs::Letter::operator=(Letter&& other) noexcept {
    if (this != &other) {
        Release();
        owner_ = std::exchange(other.owner_, nullptr);
        folder_ = other.folder_;
        name_ = other.name_;
    }
    return *this;
}

void FolderScrubs::Letter::Release() {
    if (owner_ != nullptr) std::exchange(owner_, nullptr)->Drop(folder_, name_);
}

FolderScrubs::Letter FolderScrubs::Hold(const platform::Folder& folder, char from) {
    Letter letter;
    const std::lock_guard lock(mutex_);
    State& state = folders_[&folder];
    // A `from` outside 'a'..'z' skips the loop and yields an unheld letter. With 'a' and 'b' held
    // and `from` 'a', 'c' is taken.
    for (char name = from; name >= 'a' && name <= 'z'; ++name) {
        const std::uint32_t bit = 1u << (name - 'a');
        if ((state.held & bit) != 0) continue;
        state.held |= bit;
        ++state.users;
        letter.owner_ = this;
        letter.folder_ = &folder;
        letter.name_ = name;
        return letter;
    }
    // operator[] may have just made this entry; it is removed so a failed Hold leaves nothing
    // behind.
    if (state.users == 0) folders_.erase(&folder);
    return letter;
}

void FolderScrubs::Drop(const platform::Folder* folder, char letter) {
    const std::lock_guard lock(mutex_);
    const auto state = folders_.find(folder);
    if (state == folders_.end()) return;
    state->second.held &= ~(1u << (letter - 'a'));
    Leave(state);
}

void FolderScrubs::Leave(std::map<const platform::Folder*, State>::iterator state) {
    if (--state->second.users == 0) folders_.erase(state);
}

platform::Status FolderScrubs::Sync(const platform::Folder& folder) {
    std::unique_lock lock(mutex_);
    const auto state = folders_.try_emplace(&folder).first;
    State& shared = state->second;
    ++shared.users;
    const std::uint64_t ticket = ++shared.asked;
    while (shared.done < ticket) {
        if (shared.syncing) {
            synced_.wait(lock);
            continue;
        }
        // This sync covers every item that asked before it starts, this one included.
        shared.syncing = true;
        // Each ticket up to here is served, so items that ask during the sync wait for the next
        // one.
        const std::uint64_t covers = shared.asked;
        // Unlocked so others can take tickets, hold or drop letters while the device syncs.
        lock.unlock();
        const platform::Status status = platform::SyncFolderHandle(folder);
        lock.lock();
        shared.syncing = false;
        shared.done = covers;
        shared.last = status;
        synced_.notify_all();
    }
    // A later sync may have ended since the one that covered this item: it covers it as well.
    const platform::Status status = shared.last;
    Leave(state);
    return status;
}

}  // namespace vantor
