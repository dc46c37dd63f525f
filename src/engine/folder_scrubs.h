#pragma once
// What the items scrubbed side by side in one folder share, so that none repeats another's work
// or fights it for a name:
//  - a one-letter name is held by one item in flight at a time: the others go to the next letter
//    at once, where they used to look at every letter a neighbour had taken and then lose the
//    race for the one that looked free;
//  - one folder sync makes the renames of every item that finished them before it started
//    durable, where each item synced the folder itself.
// Folders are told apart by their open handle: the items of one walk share it.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace vantor {

class FolderScrubs {
public:
    // A one-letter name of a folder that no other item of this run may want until it is dropped.
    class Letter {
    public:
        Letter() = default;
        ~Letter() { Release(); }
        Letter(Letter&& other) noexcept;
        Letter& operator=(Letter&& other) noexcept;
        Letter(const Letter&) = delete;
        Letter& operator=(const Letter&) = delete;

        bool Held() const { return owner_ != nullptr; }
        char Name() const { return name_; }
        void Release();

    private:
        friend class FolderScrubs;
        FolderScrubs* owner_ = nullptr;
        const platform::Folder* folder_ = nullptr;
        char name_ = 0;
    };

    // The first letter from `from` to 'z' of `folder` that no other item holds; none when every
    // one is held.
    Letter Hold(const platform::Folder& folder, char from);

    // Returns once a sync of `folder` that started after this call has ended, with its status:
    // whatever was renamed in the folder before the call is then on the device.
    platform::Status Sync(const platform::Folder& folder);

private:
    struct State {
        std::uint32_t held = 0;  // bit i: letter 'a' + i
        int users = 0;           // letters held and syncs awaited: the state goes with the last
        std::uint64_t asked = 0;
        std::uint64_t done = 0;
        bool syncing = false;
        platform::Status last;
    };
    void Drop(const platform::Folder* folder, char letter);
    void Leave(std::map<const platform::Folder*, State>::iterator state);

    std::mutex mutex_;
    std::condition_variable synced_;
    std::map<const platform::Folder*, State> folders_;
};

}  // namespace vantor
