#pragma once
// The one-letter names that the items scrubbed side by side in one folder end under. Each letter
// is held by one item in flight at a time: the others go to the next letter at once, where they
// used to look at every letter a neighbour had taken and then lose the race for the one that
// looked free. Folders are told apart by their open handle: the items of one walk share it.

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace vantor {

class LetterClaims {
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
        friend class LetterClaims;
        LetterClaims* owner_ = nullptr;
        const platform::Folder* folder_ = nullptr;
        char name_ = 0;
    };

    // The first letter from `from` to 'z' of `folder` that no other item holds; none when every
    // one is held.
    Letter Hold(const platform::Folder& folder, char from);

private:
    void Drop(const platform::Folder* folder, char letter);

    std::mutex mutex_;
    std::map<const platform::Folder*, std::uint32_t> held_;  // bit i: letter 'a' + i
};

}  // namespace vantor
