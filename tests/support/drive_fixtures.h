#pragma once
// Whole drives for tests: loop devices whose images are filled with a marker (so that what an
// erase left can be searched for in the image), one of them taken by active swap, one with a
// partition table whose partition is mounted. Each one is undone when it goes (swap off first,
// then unmounted, then detached). Without root Device() is empty and Reason() says why.

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/fixtures.h"

namespace vantor::testing {

inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A loop device over an image of `megabytes` filled with `marker`.
class MarkedDrive {
public:
    MarkedDrive(std::size_t megabytes, const std::string& marker) : marker_(marker) {
        WriteFileBytes(dir_ / "drive.img", Repeated(marker, megabytes << 20));
        loop_ = std::make_unique<LoopDevice>(dir_ / "drive.img");
    }

    const std::string& Device() const { return loop_->Device(); }
    const std::string& Image() const { return loop_->Image(); }
    const std::string& Reason() const { return loop_->Reason(); }
    std::string Name() const { return Device().substr(Device().find_last_of('/') + 1); }
    dev_t Number() const { return StatOfDevice(Device()); }
    // The image as the device last wrote it: the loop device's writes are in the file once its
    // own cache is flushed, which O_DIRECT writes and the erase's syncs have done.
    bool MarkerLeft() const { return Contains(ReadFileBytes(Image()), marker_); }

    static dev_t StatOfDevice(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_rdev : 0;
    }

private:
    TempDir dir_;
    std::string marker_;
    std::unique_ptr<LoopDevice> loop_;
};

// A marked loop device that holds active swap; swapped off when the object goes, whatever the
// test did.
class SwapDrive {
public:
    explicit SwapDrive(const std::string& marker) : drive_(8, marker) {
        if (drive_.Device().empty()) {
            reason_ = drive_.Reason();
            return;
        }
        // mkswap writes its header over the first page only: the marker stays in the rest.
        swap_ = std::make_unique<ActiveSwap>(drive_.Device());
        if (!swap_->Available()) reason_ = "swap cannot be turned on here (mkswap or swapon refused)";
    }

    bool Available() const { return swap_ && swap_->Available(); }
    const std::string& Reason() const { return reason_; }
    const MarkedDrive& Drive() const { return drive_; }

private:
    MarkedDrive drive_;
    std::string reason_;
    std::unique_ptr<ActiveSwap> swap_;  // last: off before the drive goes
};

// A 32 MiB loop device with an MBR partition table (one partition from 1 MiB to the end, ext4,
// mounted): the whole drive is in use through its partition, which is not a drive of its own.
class PartitionedDrive {
public:
    PartitionedDrive() {
        if (!IsRoot()) {
            reason_ = "needs root to attach a loop device";
            return;
        }
        constexpr std::uint32_t kSectors = 32 * 2048;
        constexpr std::uint32_t kStart = 2048;
        Bytes image(std::size_t(kSectors) * 512, 0);
        const auto put32 = [&](std::size_t at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        image[446 + 4] = 0x83;  // Linux
        put32(446 + 8, kStart);
        put32(446 + 12, kSectors - kStart);
        image[510] = 0x55;
        image[511] = 0xAA;
        WriteFileBytes(dir_ / "drive.img", image);
        const std::string out = dir_ / "device";
        if (Shell("losetup --find --show --partscan " + ShellQuoted(dir_ / "drive.img") + " > " + ShellQuoted(out) +
                  " 2>/dev/null") != 0) {
            reason_ = "no loop device could be attached";
            return;
        }
        const Bytes name = ReadFileBytes(out);
        device_.assign(name.begin(), std::find(name.begin(), name.end(), '\n'));
        partition_ = device_ + "p1";
        mountPoint_ = dir_ / "mnt";
        MakeDirs(mountPoint_);
        if (!PathExists(partition_)) {
            reason_ = "the kernel found no partition in the drive's MBR (it reads no partition tables here)";
            return;
        }
        if (Shell("mkfs.ext4 -q -F " + ShellQuoted(partition_) + " >/dev/null 2>&1") != 0 ||
            Shell("mount " + ShellQuoted(partition_) + " " + ShellQuoted(mountPoint_) + " 2>/dev/null") != 0) {
            reason_ = "the partition could not be made and mounted";
            return;
        }
        mounted_ = true;
    }
    ~PartitionedDrive() {
        if (mounted_) Shell("umount " + ShellQuoted(mountPoint_));
        if (!device_.empty()) Shell("losetup -d " + ShellQuoted(device_));
    }
    PartitionedDrive(const PartitionedDrive&) = delete;
    PartitionedDrive& operator=(const PartitionedDrive&) = delete;

    bool Available() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::string& Device() const { return device_; }
    const std::string& Partition() const { return partition_; }
    const std::string& MountPoint() const { return mountPoint_; }

private:
    TempDir dir_;
    std::string device_;
    std::string partition_;
    std::string mountPoint_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace vantor::testing
