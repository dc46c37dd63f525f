/*
 * Implements the shared test fixtures: temporary folders, small file helpers, and root-only
 * fixtures that run losetup, mkfs, mount, mkswap and swapon. Every command is built with Quote and
 * run through Shell, which turns a system() status into an exit code, or -1 when the shell did not
 * run or the command did not exit normally. Each fixture stops at its first failed step and
 * records why in reason_. Its destructor then undoes only what its flags say was done. Every loop
 * detach goes through DetachLoop, which waits for the kernel to let the image go.
 */
#include "support/fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace vantor::testing {

namespace {

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so sh reads it as one literal word: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// The name goes in unquoted, so it must be a single plain word; "command -v" exits 0 only when sh
// can find it.
bool CommandAvailable(const std::string& name) {
    return Shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

}  // namespace

// mkdtemp fills in the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather than
// the string's own data. An unset or empty TMPDIR falls back to /tmp.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

// The commands are joined with ';' rather than '&&', so rm runs even when chattr fails (for
// example on a file system without the immutable flag); all output and failures are ignored.
TempDir::~TempDir() {
    // Tests leave immutable, read-only or mounted-over entries behind on purpose; undo those first.
    Shell("chattr -R -i " + Quote(path_) + " >/dev/null 2>&1; chmod -R u+rwx " + Quote(path_) +
          " >/dev/null 2>&1; rm -rf " + Quote(path_) + " >/dev/null 2>&1");
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Byte i is marker[i % marker.size()], so the marker "AB" over 5 bytes gives ABABA.
Bytes Repeated(const std::string& marker, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(marker[i % marker.size()]);
    return bytes;
}

// The file is truncated first; only a failure to open it throws.
void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, AsBytes(text));
}

void WriteFilled(const std::string& path, std::size_t size, std::uint8_t fill) {
    WriteFileBytes(path, Bytes(size, fill));
}

// Reads the whole file into memory through stream iterators; an unopenable path throws instead of
// returning nothing.
Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates every prefix that ends before a '/' and then the whole path, skipping index 0 so a
// leading slash never yields an empty name. For "/a/b" it tries "/a" and then "/a/b"; folders that
// already exist (EEXIST) are not an error.
void MakeDirs(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create " + partial);
        }
    }
}

// lstat, so a dangling symbolic link still counts as existing.
bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// An empty needle is found in any non-empty haystack, since std::search returns the start; in an
// empty haystack it returns end and so gives false.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

bool Contains(const Bytes& haystack, const std::string& needle) { return Contains(haystack, AsBytes(needle)); }

// sun_path must also hold the terminating NUL, hence the >= check. bind creates the socket node in
// the file system, and closing the descriptor leaves that node in place.
bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// A folder that cannot be opened gives an empty list. Sorting makes the order independent of
// readdir's.
std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRoot() { return geteuid() == 0; }

// system returns -1 when no shell could be started. A command that was killed by a signal also
// maps to -1 here, so callers need only compare with 0.
int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The kernel defers a detach while another holder (udev probing the device on a loaded machine)
// still has the device open: until it lets go, the image counts as attached and keeps the file
// system it lies on busy. Waits up to five seconds for that.
void DetachLoop(const std::string& device, const std::string& image) {
    // "losetup -j" lists the loop devices attached to the image, and "grep -q ." succeeds while it
    // prints anything. The wait is 50 tries of 100 ms, and the function returns after the last try
    // whether or not the image was freed.
    Shell("losetup -d " + Quote(device));
    for (int wait = 0; wait < 50 && Shell("losetup -j " + Quote(image) + " | grep -q .") == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

LoopImage::LoopImage(std::uint64_t megabytes, const std::string& mkfsOptions, const std::string& type)
    : LoopImage(megabytes, LoopImageOptions{type, mkfsOptions, ""}) {}

// The steps run in order: root check, tools present, image made, loop attached, mounted. Any early
// return leaves mounted_ false, so Available() is false and Reason() holds the step that failed.
LoopImage::LoopImage(std::uint64_t megabytes, const LoopImageOptions& options) {
    if (!IsRoot()) {
        reason_ = "needs root to attach and mount a loop device";
        return;
    }
    const std::string mkfs = "mkfs." + options.fsType;
    if (!CommandAvailable(mkfs) || !CommandAvailable("losetup")) {
        reason_ = mkfs + " or losetup is not installed";
        return;
    }
    image_ = dir_ / "disk.img";
    mountPoint_ = dir_ / "mnt";
    MakeDirs(mountPoint_);
    // mke2fs forces with -F, the others with -f.
    const std::string force = options.fsType.rfind("ext", 0) == 0 ? "-F" : "-f";
    // truncate makes a sparse file of that many MiB, and mkfs formats the file itself before any
    // loop device exists. mkfsOptions goes in unquoted so that it can carry several words.
    if (Shell("truncate -s " + std::to_string(megabytes) + "M " + Quote(image_)) != 0 ||
        Shell(mkfs + " -q " + force + " " + options.mkfsOptions + " " + Quote(image_) + " >/dev/null 2>&1") != 0) {
        reason_ = "cannot make an " + options.fsType + " image";
        return;
    }
    std::string out = (dir_ / "loopdev");
    if (Shell("losetup --find --show " + Quote(image_) + " > " + Quote(out) + " 2>/dev/null") != 0) {
        reason_ = "no loop device could be attached";
        return;
    }
    Bytes name = ReadFileBytes(out);
    // losetup prints the device name with a trailing newline, which the next line strips along
    // with any CR.
    device_.assign(name.begin(), name.end());
    while (!device_.empty() && (device_.back() == '\n' || device_.back() == '\r')) device_.pop_back();
    // The mount options are passed as a single quoted -o argument; when they are empty, -o is left
    // out entirely.
    const std::string mountOptions = options.mountOptions.empty() ? "" : "-o " + Quote(options.mountOptions) + " ";
    if (Shell("mount -t " + options.fsType + " " + mountOptions + Quote(device_) + " " + Quote(mountPoint_) +
              " 2>/dev/null") != 0) {
        // Detaching here and clearing device_ keeps the destructor's Unmount from detaching a
        // second time.
        DetachLoop(device_, image_);
        device_.clear();
        reason_ = "the loop device could not be mounted as " + options.fsType +
                  (options.mountOptions.empty() ? "" : " with " + options.mountOptions) +
                  " (no kernel support?)";
        return;
    }
    mounted_ = true;
}

LoopImage::~LoopImage() { Unmount(); }

// Each flag is cleared once its step is undone, so a second call, or the destructor after an
// explicit call, does nothing.
void LoopImage::Unmount() {
    if (mounted_) {
        Shell("umount " + Quote(mountPoint_));
        mounted_ = false;
    }
    if (!device_.empty()) {
        DetachLoop(device_, image_);
        device_.clear();
    }
}

// Unlike LoopImage, this checks for no tools. If attaching fails, device_ stays empty, and the
// destructor then skips the detach.
LoopDevice::LoopDevice(const std::string& image) : image_(image) {
    if (!IsRoot()) {
        reason_ = "needs root to attach a loop device";
        return;
    }
    const std::string out = dir_ / "device";
    if (Shell("losetup --find --show " + Quote(image_) + " > " + Quote(out) + " 2>/dev/null") != 0) {
        reason_ = "no loop device could be attached";
        return;
    }
    const Bytes name = ReadFileBytes(out);
    // Keeps the text up to the first newline, which drops losetup's line ending.
    device_.assign(name.begin(), std::find(name.begin(), name.end(), '\n'));
}

LoopDevice::~LoopDevice() {
    if (!device_.empty()) DetachLoop(device_, image_);
}

// The lock file has a fixed path under /tmp, not under TMPDIR, so that every test program contends
// for the same file. flock blocks until the lock is granted: exclusive for kTurnsSwapOn, shared
// for kDependsOnSwap. A call interrupted by a signal is retried.
SwapStateLock::SwapStateLock(Kind kind) {
    fd_ = ::open("/tmp/vantor-test-swap-state.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error(std::string("cannot open the swap state lock: ") + std::strerror(errno));
    while (::flock(fd_, kind == kTurnsSwapOn ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("cannot take the swap state lock: ") + std::strerror(errno));
    }
}

// Closing the descriptor releases the flock.
SwapStateLock::~SwapStateLock() { ::close(fd_); }

// on_ is true only when both mkswap and swapon succeed. swapState_ is declared first, so the
// exclusive lock is taken before mkswap runs and, by reverse destruction order, released only
// after swapoff.
ActiveSwap::ActiveSwap(const std::string& path) : path_(path) {
    on_ = Shell("mkswap " + Quote(path_) + " >/dev/null 2>&1 && swapon " + Quote(path_) + " 2>/dev/null") == 0;
}

ActiveSwap::~ActiveSwap() {
    if (on_) Shell("swapoff " + Quote(path_));
}

// dir_ is declared before path_, so it already exists when path_ is built from it; when a path is
// given, that path is used instead.
TmpfsMount::TmpfsMount(const std::string& options, const std::string& path, const std::string& source)
    : path_(path.empty() ? dir_ / "tmpfs" : path) {
    if (!IsRoot()) {
        reason_ = "needs root to mount a tmpfs";
        return;
    }
    MakeDirs(path_);
    mounted_ = Shell("mount -t tmpfs -o " + Quote(options) + " " + Quote(source) + " " + Quote(path_)) == 0;
    if (!mounted_) reason_ = "a tmpfs could not be mounted";
}

TmpfsMount::~TmpfsMount() {
    if (mounted_) Shell("umount " + Quote(path_));
}

namespace {

// syncfs flushes the whole file system that holds the path, while fsync flushes only that one
// file.
bool SyncOpened(const std::string& path, bool wholeFileSystem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = (wholeFileSystem ? syncfs(fd) : fsync(fd)) == 0;
    close(fd);
    return synced;
}

}  // namespace

// Gives false when nothing is mounted, since there is no file system to flush.
bool LoopImage::Sync() const { return mounted_ && SyncOpened(mountPoint_, true); }

// Flushes the image file, so what the loop device wrote reaches the file system that holds it.
bool LoopDevice::SyncImage() const { return SyncOpened(image_, false); }

// Searches the image in 4 MiB chunks and carries the last needle.size()-1 bytes to the front of
// the buffer, so a match that straddles two chunks is still found. With a 5-byte needle, 4 bytes
// are carried. An image that cannot be opened, or is shorter than the needle, gives false.
bool LoopImage::ImageContains(const Bytes& needle) const {
    if (needle.empty()) return true;
    const std::vector<char> pattern(needle.begin(), needle.end());
    std::ifstream in(image_, std::ios::binary);
    const std::size_t chunk = 4 << 20;
    std::vector<char> buffer(chunk + needle.size());
    std::size_t carried = 0;
    while (in) {
        in.read(buffer.data() + carried, static_cast<std::streamsize>(chunk));
        std::size_t have = carried + static_cast<std::size_t>(in.gcount());
        if (have < needle.size()) return false;
        auto end = buffer.begin() + static_cast<std::ptrdiff_t>(have);
        if (std::search(buffer.begin(), end, pattern.begin(), pattern.end()) != end) return true;
        carried = needle.size() - 1;
        std::memmove(buffer.data(), buffer.data() + have - carried, carried);
    }
    return false;
}

// A failed lstat is ignored, and the zero-initialized struct is returned as it is.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode; }

}  // namespace vantor::testing
