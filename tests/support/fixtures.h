#pragma once
// Fixtures shared by the test programs: a fresh temporary folder per test, small file helpers,
// and a loop-mounted ext4 image for the tests that must look at the raw device.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantor::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it (chattr and
// read-only bits undone first) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path() joined with a relative name.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// The bytes of a text, as written to a file or looked for in one.
Bytes AsBytes(const std::string& text);
// `size` bytes of `marker` over and over, the last copy cut short: a file whose contents can be
// searched for on the raw device.
Bytes Repeated(const std::string& marker, std::size_t size);

void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, const std::string& text);
// A file of `size` bytes, each equal to `fill`.
void WriteFilled(const std::string& path, std::size_t size, std::uint8_t fill);
Bytes ReadFileBytes(const std::string& path);
void MakeDirs(const std::string& path);
bool PathExists(const std::string& path);
// lstat of `path`, links not followed; all zeros when there is nothing there.
struct stat StatOf(const std::string& path);
// The whole st_mode of StatOf.
mode_t ModeOf(const std::string& path);  // lstat: a dangling link exists
// Whether `needle` occurs anywhere in `haystack`.
bool Contains(const Bytes& haystack, const Bytes& needle);
bool Contains(const Bytes& haystack, const std::string& needle);
// A Unix socket bound at `path`; its node stays after the descriptor is closed. False when it
// could not be made (a path too long for a socket address among the reasons).
bool MakeSocket(const std::string& path);
// Names directly inside a folder, sorted, "." and ".." left out.
std::vector<std::string> ListNames(const std::string& folder);

bool IsRoot();
// Runs a command through /bin/sh (test code only, with fixed strings); returns its exit status.
int Shell(const std::string& command);

// How a loop image is made and mounted: the file system's type (mkfs.<type> makes it), options
// for its mkfs and for the mount.
struct LoopImageOptions {
    std::string fsType = "ext4";
    std::string mkfsOptions;
    std::string mountOptions;
};

// A small file system (ext4 unless told otherwise) in an image file, attached to a loop device
// and mounted. Construct it in a test and check Available() first: without root, loop devices,
// the mkfs tool or the kernel's support it is not available and Reason() says why (GTEST_SKIP
// with it).
class LoopImage {
public:
    explicit LoopImage(std::uint64_t megabytes, const std::string& mkfsOptions = "", const std::string& type = "ext4");
    LoopImage(std::uint64_t megabytes, const LoopImageOptions& options);
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    bool Available() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::string& MountPoint() const { return mountPoint_; }
    const std::string& Device() const { return device_; }
    const std::string& ImagePath() const { return image_; }

    // Unmounts and detaches (flushing everything to the image); safe to call twice.
    void Unmount();
    // syncfs of the mounted image alone: what was written to it is in the image file. The global
    // sync would wait for every file system of the machine, a stuck one elsewhere included.
    bool Sync() const;
    // Whether `needle` occurs anywhere in the image file.
    bool ImageContains(const Bytes& needle) const;

private:
    TempDir dir_;
    std::string image_;
    std::string mountPoint_;
    std::string device_;
    std::string reason_;
    bool mounted_ = false;
};

// An image file that the caller has filled, attached to a loop device and not mounted; detached
// when the object goes. Device() is empty when it could not be attached (without root, or with no
// loop device free), and Reason() says why (GTEST_SKIP with it).
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& Device() const { return device_; }
    const std::string& Image() const { return image_; }
    const std::string& Reason() const { return reason_; }
    // fsync of the image file alone.
    bool SyncImage() const;

private:
    TempDir dir_;
    std::string image_;
    std::string device_;
    std::string reason_;
};

// Swap turned on by one test changes the verdict on every tmpfs (its pages may go to any swap),
// and the tests run side by side. A test that turns swap on holds this exclusively for as long
// as it is on; a test whose expectations follow whether swap is on holds it shared, so that swap
// neither comes nor goes while it looks. Held across test programs: a lock on one file.
class SwapStateLock {
public:
    enum Kind { kTurnsSwapOn, kDependsOnSwap };
    explicit SwapStateLock(Kind kind);
    ~SwapStateLock();
    SwapStateLock(const SwapStateLock&) = delete;
    SwapStateLock& operator=(const SwapStateLock&) = delete;

private:
    int fd_ = -1;
};

// Swap turned on over `path` (a device, or a file already made for it) by mkswap and swapon, with
// the swap state lock held exclusively; turned off when the object goes, before the lock.
class ActiveSwap {
public:
    explicit ActiveSwap(const std::string& path);
    ~ActiveSwap();
    ActiveSwap(const ActiveSwap&) = delete;
    ActiveSwap& operator=(const ActiveSwap&) = delete;

    bool Available() const { return on_; }

private:
    SwapStateLock swapState_{SwapStateLock::kTurnsSwapOn};
    std::string path_;
    bool on_ = false;
};

// A tmpfs mounted on a fresh folder (or on `path`, an existing empty folder) with the mount
// options given, unmounted when the object goes. Needs root: check Available() first.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& options = "size=4m", const std::string& path = "",
                        const std::string& source = "tmpfs");
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Available() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::string& Path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

#define VANTOR_REQUIRE_LOOP_IMAGE(image)                   \
    do {                                                   \
        if (!(image).Available()) GTEST_SKIP() << (image).Reason(); \
    } while (0)

}  // namespace vantor::testing
