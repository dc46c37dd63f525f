#pragma once
// Entries of every kind for the platform tests, made for real in a fresh folder per test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace vantor::platform::test {

using vantor::testing::Bytes;

inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

inline void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

inline void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

inline void MakeFolder(const std::string& path, mode_t mode = 0755) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
}

inline void SetMode(const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }

// A bound Unix socket leaves its node behind after the descriptor is closed.
inline void MakeSocket(const std::string& path) { ASSERT_TRUE(vantor::testing::MakeSocket(path)) << path; }

// A regression that opens a FIFO would block for ever; the default SIGALRM ends the program
// instead, so the test fails rather than hangs.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds = 20) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// A fresh folder per test, guarded by the watchdog.
class PlatformTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_ / name; }

    vantor::testing::TempDir dir_;
    Watchdog watchdog_;
};

}  // namespace vantor::platform::test
