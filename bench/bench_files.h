#pragma once
// Shared by the single-file erase benchmarks: their argument numbers and the file they erase.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::bench {

constexpr std::uint64_t kMiB = 1048576;

// A whole number above 0, all of `text`.
template <typename T>
bool ParseNumber(const char* text, T& value) {
    const std::string_view view(text);
    auto [rest, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && rest == view.data() + view.size() && value > 0;
}

// A file of `size` bytes of one value, on the device before the timing starts.
inline bool WriteFile(const std::string& path, std::uint64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(kMiB, 'A');
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < size;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kMiB, size - done));
        const ssize_t wrote = write(fd, block.data(), chunk);
        ok = wrote > 0;
        if (ok) done += static_cast<std::uint64_t>(wrote);
    }
    ok = ok && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace vantor::bench
