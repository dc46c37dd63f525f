// The single-file erase. The bytes and the progress positions are those of a writer that draws
// and writes one byte at a time; the bytes go out in large blocks instead, since one system call
// per byte made a 100 MiB file take minutes.

#include "engine/quick_erase.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <vector>

#include "engine/pass_data.h"
#include "engine/random.h"
#include "platform/platform.h"

namespace vantor {

namespace {

constexpr std::size_t kBlockSize = 1048576;
constexpr std::uint64_t kProgressStep = 500;
constexpr std::uint8_t kLowestByte = 10;
constexpr std::uint8_t kByteValues = 120;  // 10 .. 129

std::uint32_t ClockSeed() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nanoseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    return static_cast<std::uint32_t>(nanoseconds);
}

// The bytes of the erase: one draw 10 + Below(120) per byte, in file order.
class DrawnBytes : public PassSource {
public:
    DrawnBytes(SharedRandom& random, std::size_t blockSize) : random_(random), block_(blockSize) {}

    const std::uint8_t* Next(std::size_t length) override {
        random_.FillBelow(block_.data(), length, kByteValues, kLowestByte);
        return block_.data();
    }

private:
    SharedRandom& random_;
    std::vector<std::uint8_t> block_;
};

// The bar's maximum, passes x size; false when that does not fit a signed 64-bit count.
bool RangeHigh(std::int32_t passes, std::uint64_t size, std::int64_t& high) {
    high = 0;
    if (passes <= 0 || size == 0) return true;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (size > kMax / static_cast<std::uint64_t>(passes)) return false;
    high = static_cast<std::int64_t>(size * static_cast<std::uint64_t>(passes));
    return true;
}

int Overwrite(platform::File& file, std::int32_t passes, SharedRandom& random, const QuickEraseProgress& progress) {
    std::uint64_t size = 0;
    if (const platform::Status status = file.Size(size); !status.ok()) return status.error;
    std::int64_t high = 0;
    if (!RangeHigh(passes, size, high)) return EOVERFLOW;
    if (progress.SetRange) progress.SetRange(0, high);
    if (size == 0 || passes <= 0) return 0;

    const std::size_t blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize));
    try {
        DrawnBytes bytes(random, blockSize);
        for (std::int32_t pass = 1; pass <= passes; ++pass) {
            // The bar shows only bytes that were written, at the positions a byte-by-byte writer
            // would show: every 500th byte.
            std::uint64_t reported = 0;
            PassCallbacks callbacks;
            callbacks.Written = [&](std::uint64_t done) {
                for (std::uint64_t i = (reported / kProgressStep + 1) * kProgressStep; i <= done; i += kProgressStep) {
                    if (progress.SetPosition) progress.SetPosition(pass * static_cast<std::int64_t>(i));
                    if (progress.ProcessMessages) progress.ProcessMessages();
                }
                reported = done;
            };
            const StepResult result = WritePass(file, PassRange{0, size}, blockSize, bytes, callbacks);
            if (!result.ok()) return result.error != 0 ? result.error : kQuickEraseShortWrite;
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

// The named file's folder is opened once, and the file is looked up, opened and deleted relative
// to that handle: a name swapped for another file (or a link) meanwhile leads nowhere else.
struct NamedFile {
    platform::Folder folder;
    std::string name;
    platform::EntryInfo info;
};

// Opens the folder of `path` and looks its file up, with the codes a by-path open gave: a path
// that ends in a separator names a folder (EISDIR) or nothing a file can be (ENOTDIR, ENOENT).
int LookUp(const std::string& path, NamedFile& named) {
    named.name = platform::NamePart(path);
    if (named.name.empty() || named.name == "." || named.name == "..") {
        platform::Folder folder;
        const platform::Status status = platform::OpenFolderPath(path, folder);
        return status.ok() ? EISDIR : status.error;
    }
    const std::string folderPath = platform::FolderPart(path);
    if (const platform::Status status = platform::OpenFolderPath(folderPath.empty() ? "." : folderPath, named.folder);
        !status.ok())
        return status.error;
    if (const platform::Status status = platform::StatAt(named.folder, named.name, named.info); !status.ok())
        return status.error;
    switch (named.info.kind) {
        case platform::EntryKind::Regular: return 0;
        case platform::EntryKind::Symlink: return ELOOP;
        case platform::EntryKind::Directory: return EISDIR;
        // A device node is not a file: writing it would destroy a whole disk, deleting it harm the
        // system. FIFOs and sockets hold nothing to overwrite.
        default: return EINVAL;
    }
}

}  // namespace

int QuickEraseFileData(const std::string& path, std::int32_t passes, const QuickEraseProgress& progress,
                       const QuickEraseHooks& hooks) {
    const std::uint32_t seed = hooks.Seed ? hooks.Seed() : ClockSeed();
    {
        const auto lock = SharedRandom::Lock();
        SharedRandom::Instance().Seed(seed);
    }
    // The same sequence on a stream of its own, so that other users of the shared generator on
    // other threads neither wait for the erase nor disturb its bytes.
    SharedRandom random;
    random.Seed(seed);
    if (path.empty()) return kQuickEraseEmptyPath;

    NamedFile named;
    if (const int error = LookUp(path, named)) return error;
    platform::File file;
    // A read-only file is refused, as it always was: the user clears the attribute first.
    if (const platform::Status status = platform::OpenFileAt(named.folder, named.name, named.info, file, false);
        !status.ok())
        return status.error;
    if (const int error = Overwrite(file, passes, random, progress)) return error;

    // Held open and locked until its name is gone: the inode cannot be freed and handed to another
    // file meanwhile, so "the same inode" below means the file that was overwritten.
    if (hooks.BeforeDelete) hooks.BeforeDelete(path);
    platform::EntryInfo now;
    if (const platform::Status status = platform::StatAt(named.folder, named.name, now); !status.ok())
        return status.error;
    if (!now.SameEntry(named.info)) return ESTALE;
    if (const platform::Status status = platform::RemoveAt(named.folder, named.name, false); !status.ok())
        return status.error;
    return file.Close().error;
}

std::string QuickEraseErrorText(int code) {
    switch (code) {
        case 0: return "";
        case ENOENT: return "File not found";
        case kQuickEraseEmptyPath:
        case ENOTDIR:
        case ENAMETOOLONG: return "Invalid filename";
        case EMFILE:
        case ENFILE: return "Too many open files";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return "File access denied";
        case kQuickEraseShortWrite:
        case ENOSPC:
        case EDQUOT: return "Disk full";
        default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace vantor
