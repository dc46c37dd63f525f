/*
 * Hands out one-letter names per folder handle as move-only Letter tokens. Hold sets the letter's
 * bit under the mutex, and Release or the destructor clears it through Drop, which erases the
 * folder's entry once no bit is left.
 */
#include "engine/letter_claims.h"

#include <utility>

namespace vantor {

// The moved-from Letter loses its owner, so only one of the two ever drops the letter.
LetterClaims::Letter::Letter(Letter&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), folder_(other.folder_), name_(other.name_) {}

LetterClaims::Letter& LetterClaims::Letter::operator=(Letter&& other) noexcept {
    if (this != &other) {
        // The letter this one held is dropped before it takes over the other's.
        Release();
        owner_ = std::exchange(other.owner_, nullptr);
        folder_ = other.folder_;
        name_ = other.name_;
    }
    return *this;
}

void LetterClaims::Letter::Release() {
    if (owner_ != nullptr) std::exchange(owner_, nullptr)->Drop(folder_, name_);
}

LetterClaims::Letter LetterClaims::Hold(const platform::Folder& folder, char from) {
    Letter letter;
    const std::lock_guard lock(mutex_);
    std::uint32_t& held = held_[&folder];
    // For `from` outside 'a' to 'z' no letter is tried; from 'c' with 'c' held, 'd' comes next.
    for (char name = from; name >= 'a' && name <= 'z'; ++name) {
        const std::uint32_t bit = 1u << (name - 'a');
        if ((held & bit) != 0) continue;
        held |= bit;
        letter.owner_ = this;
        letter.folder_ = &folder;
        letter.name_ = name;
        return letter;
    }
    // The operator[] above made an entry even when nothing was claimed, so an empty one goes.
    if (held == 0) held_.erase(&folder);
    return letter;
}

void LetterClaims::Drop(const platform::Folder* folder, char letter) {
    const std::lock_guard lock(mutex_);
    const auto held = held_.find(folder);
    if (held == held_.end()) return;
    // The folder's entry goes with its last letter: a handle closed later may come back at the
    // same address for another folder.
    if ((held->second &= ~(1u << (letter - 'a'))) == 0) held_.erase(held);
}

}  // namespace vantor
