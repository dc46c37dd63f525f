// The storage verdict. The file system's part is judged once and kept; the file's own flags and
// extents are added per item. A loop device is judged by the file behind it, through the same
// check, a few levels deep at most.

#include "engine/storage.h"

#include "platform/drives.h"
#include "text/format.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

namespace vantor {

namespace {

constexpr int kMaxLoopDepth = 4;
constexpr std::uint64_t kExtMagic = 0xEF53;

enum class Keeping { InPlace, Memory, CopyOnWrite, LogStructured, Overlay, Network, Fuse };

struct KnownFileSystem {
    std::uint64_t magic;
    Keeping keeping;
    const char* name;
};

// By the kernel's magic numbers (linux/magic.h and the file systems' own), never by name.
constexpr KnownFileSystem kKnown[] = {
    {kExtMagic, Keeping::InPlace, "ext4"},
    {0x58465342, Keeping::InPlace, "xfs"},
    {0x4d44, Keeping::InPlace, "vfat"},
    {0x2011BAB0, Keeping::InPlace, "exfat"},
    {0x7366746e, Keeping::InPlace, "ntfs3"},
    {0x3153464a, Keeping::InPlace, "jfs"},
    {0x482b, Keeping::InPlace, "hfsplus"},
    {0x01021994, Keeping::Memory, "tmpfs"},
    {0x858458f6, Keeping::Memory, "ramfs"},
    {0x9123683E, Keeping::CopyOnWrite, "btrfs"},
    {0x2fc12fc1, Keeping::CopyOnWrite, "zfs"},
    {0xca451a4e, Keeping::CopyOnWrite, "bcachefs"},
    {0xF2F52010, Keeping::LogStructured, "f2fs"},
    {0x3434, Keeping::LogStructured, "nilfs2"},
    {0x72b6, Keeping::LogStructured, "jffs2"},
    {0x24051905, Keeping::LogStructured, "ubifs"},
    {0x794c7630, Keeping::Overlay, "overlay"},
    {0x6969, Keeping::Network, "nfs"},
    {0x517B, Keeping::Network, "smbfs"},
    {0xFF534D42, Keeping::Network, "cifs"},
    {0xFE534D42, Keeping::Network, "smb2"},
    {0x00c36400, Keeping::Network, "ceph"},
    {0x01021997, Keeping::Network, "9p"},
    {0x6B414653, Keeping::Network, "afs"},
    {0x73757245, Keeping::Network, "coda"},
    {0x65735546, Keeping::Fuse, "fuse"},
};

const KnownFileSystem* Lookup(std::uint64_t magic) {
    for (const KnownFileSystem& known : kKnown) {
        if (known.magic == magic) return &known;
    }
    return nullptr;
}

int Severity(TStorageVerdict verdict) {
    switch (verdict) {
        case svInPlace: return 0;
        case svUnknown: return 1;
        case svCopiesMayRemain: return 2;
        case svNotReachable: return 3;
    }
    return 1;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Causes found on the way, each with the verdict it calls for; the worst one decides.
struct Findings {
    TStorageVerdict verdict = svInPlace;
    std::string inPlace;               // what is said when nothing worse is found
    std::vector<std::string> reasons;  // the causes of a worse verdict
    std::vector<std::string> goodNews;

    void Add(TStorageVerdict found, std::string reason) {
        if (Severity(found) > Severity(verdict)) verdict = found;
        reasons.push_back(std::move(reason));
    }
};

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// A whole flash drive overwritten from outside keeps what its spare blocks hold; only an erase
// run by its own firmware reaches them. Said with what the kernel shows of such an erase.
std::string FirmwareEraseNote(const platform::BlockDeviceFacts& top) {
    std::string note = " (in spare blocks the overwrite cannot reach) unless the drive's own firmware erase is used";
    const std::optional<platform::Drive> drive = platform::DriveOf(makedev(top.major, top.minor));
    if (!drive) return note + "; whether it has one is not known: sysfs does not know the device";
    const platform::FirmwareErase firmware = platform::FirmwareEraseOf(*drive);
    if (!firmware.known) return note + "; whether it has one is not known: " + firmware.reason;
    if (firmware.supported.empty()) return note + "; " + firmware.reason;
    return note + "; the kernel shows: " + Join(firmware.supported, ", ");
}

}  // namespace

struct StorageCheck::FileSystemVerdict {
    std::shared_ptr<const platform::FileSystemFacts> facts;
    Findings findings;
    std::string type;
    bool ext = false;
    bool journalledData = false;
    bool discard = false;
    bool writesElsewhere = false;
};

const char* KnownFileSystemName(std::uint64_t magic) {
    const KnownFileSystem* known = Lookup(magic);
    return known ? known->name : nullptr;
}

std::string KnownFileSystemOf(int fd) {
    std::uint64_t magic = 0;
    if (!platform::FileSystemMagicOf(fd, magic).ok()) return {};
    const char* known = KnownFileSystemName(magic);
    return known ? known : "";
}

const char* PseudoFileSystemName(std::uint64_t magic) {
    // linux/magic.h
    static constexpr std::pair<std::uint64_t, const char*> kPseudo[] = {
        {0x62656572, "sysfs"},      {0x9fa0, "proc"},          {0x64626720, "debugfs"},
        {0x73636673, "securityfs"}, {0x27e0eb, "cgroup"},      {0x63677270, "cgroup2"},
        {0x62656570, "configfs"},   {0x74726163, "tracefs"},   {0xcafe4a11, "bpf"},
        {0x6165676C, "pstore"},     {0xde5e81e4, "efivarfs"},  {0x1cd1, "devpts"},
        {0x42494e4d, "binfmt_misc"}, {0x19800202, "mqueue"},   {0xf97cff8c, "selinuxfs"},
        {0x43415d53, "smackfs"},    {0x65735543, "fusectl"},   {0x6e736673, "nsfs"},
        {0x67596969, "rpc_pipefs"}, {0x0187, "autofs"},        {0x50495045, "pipefs"},
        {0x534F434B, "sockfs"},     {0x09041934, "anon_inodefs"},
    };
    for (const auto& [known, name] : kPseudo) {
        if (known == magic) return name;
    }
    return nullptr;
}

const char* StorageVerdictName(TStorageVerdict verdict) {
    switch (verdict) {
        case svInPlace: return "in place";
        case svCopiesMayRemain: return "copies may remain";
        case svNotReachable: return "not reachable";
        case svUnknown: break;
    }
    return "unknown";
}

std::string StorageAssessment::Summary() const {
    if (GoodNews.empty()) return Reason;
    if (Reason.empty()) return GoodNews;
    return Reason + "; " + GoodNews;
}

StorageAssessment StorageCheck::AssessPath(const std::string& path) { return AssessBelow(path, 0); }

StorageAssessment StorageCheck::AssessOpenFile(int fd) { return Assess(fd, 0); }

StorageAssessment StorageCheck::AssessOpenRegularFile(int fd, std::uint64_t mountId, std::uint64_t device) {
    // Without a mount id the key is asked for, as for any descriptor.
    if (mountId == 0) return Assess(fd, 0);
    const Key known{mountId, device};
    return Assess(fd, 0, &known);
}

StorageAssessment StorageCheck::AssessBelow(const std::string& path, int depth) {
    // Only a regular file is opened for reading (its flags and extents need it); anything else is
    // looked at through a path descriptor, which neither follows a link nor opens a device.
    platform::File look;
    if (const platform::Status status = platform::OpenToLook(path, look); !status.ok()) {
        StorageAssessment failed;
        failed.Status = status;
        failed.Reason = "the storage of " + path + " could not be checked: " + SystemErrorText(status.error);
        return failed;
    }
    return Assess(look.Descriptor(), depth);
}

StorageAssessment StorageCheck::Assess(int fd, int depth, const Key* known) {
    StorageAssessment result;
    platform::Status status =
        known ? platform::QueryRegularFileFacts(fd, result.File) : platform::QueryFileFacts(fd, result.File);
    std::shared_ptr<const FileSystemVerdict> fs;
    if (status.ok()) fs = FileSystemOf(fd, result.File, depth, status, known);
    if (!fs) {
        result.Status = status;
        result.Reason = "the storage could not be checked: " + SystemErrorText(status.error);
        return result;
    }
    const platform::FileFacts& file = result.File;
    Findings findings = fs->findings;
    if (file.shared)
        findings.Add(svNotReachable, "its blocks are shared with another file or a snapshot (reflink, dedupe): "
                                     "the overwrite gets new blocks and the shared ones keep the data");
    if (file.encoded)
        findings.Add(svNotReachable, "its extents are compressed or encoded: the overwrite is stored elsewhere");
    else if (file.flagsStatus.ok() && (file.flags & platform::kFlagCompressed))
        findings.Add(svNotReachable, "the file is marked for compression: the overwrite is stored elsewhere");
    if (file.inlined)
        findings.Add(svNotReachable, "its data is kept inline among the file system's metadata");
    if (fs->ext && !fs->journalledData && file.flagsStatus.ok() && (file.flags & platform::kFlagJournalData))
        findings.Add(svCopiesMayRemain, "the file's own data-journalling flag is set (chattr +j): its data "
                                        "passes through the journal, where older copies may stay");
    if (file.flagsStatus.ok() && (file.flags & platform::kFlagEncrypted))
        findings.goodNews.push_back("the file system encrypts this file's contents (fscrypt)");

    result.Verdict = findings.verdict;
    result.Reason = findings.verdict == svInPlace ? findings.inPlace : Join(findings.reasons, "; ");
    result.GoodNews = Join(findings.goodNews, "; ");
    result.FileSystem = fs->facts;
    result.MountId = fs->facts->mountId;
    result.Device = fs->facts->device;
    result.MountPoint = fs->facts->mount.mountPoint;
    result.FileSystemType = fs->type;
    result.DiscardCapable = fs->discard;
    result.WritesElsewhere = fs->writesElsewhere;
    return result;
}

std::shared_ptr<const StorageCheck::FileSystemVerdict> StorageCheck::FileSystemOf(
    int fd, const platform::FileFacts& file, int depth, platform::Status& status, const Key* known) {
    Key key{std::numeric_limits<std::uint64_t>::max(), file.rdev};
    if (known) {
        key = *known;
    } else if (!file.blockDevice) {
        status = platform::FileSystemKeyOf(fd, key.first, key.second);
        if (!status.ok()) return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
    }
    // Gathered without the lock: a loop device's backing file is checked through this same object.
    auto facts = std::make_shared<platform::FileSystemFacts>();
    if (file.blockDevice) {
        facts->device = file.rdev;
        facts->chainStatus = platform::ReadBlockDeviceChain(major(file.rdev), minor(file.rdev), facts->devices);
    } else {
        status = platform::QueryFileSystemFacts(fd, *facts);
        if (!status.ok()) return nullptr;
    }
    auto judged = Judge(std::move(facts), file.blockDevice, depth);
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.emplace(key, std::move(judged)).first->second;
}

std::shared_ptr<const StorageCheck::FileSystemVerdict> StorageCheck::Judge(
    std::shared_ptr<const platform::FileSystemFacts> facts, bool wholeDevice, int depth) {
    auto judged = std::make_shared<FileSystemVerdict>();
    Findings& findings = judged->findings;
    const KnownFileSystem* known = wholeDevice ? nullptr : Lookup(facts->magic);
    judged->type = facts->mountFound ? facts->mount.fsType : known ? known->name : wholeDevice ? "" : Hex(facts->magic);
    const std::string& type = judged->type;

    if (wholeDevice) {
        findings.inPlace = "a whole block device is overwritten in place";
    } else if (!known) {
        findings.Add(svUnknown, "Vantor does not know how " + type + " keeps file data");
    } else {
        switch (known->keeping) {
            case Keeping::InPlace:
                findings.inPlace = type + " overwrites file data in place";
                break;
            case Keeping::Memory:
                findings.inPlace = type + " keeps files in memory and overwrites them there";
                break;
            case Keeping::CopyOnWrite:
                judged->writesElsewhere = true;
                findings.Add(svNotReachable, type + " is copy-on-write: an overwrite goes to new blocks and the old "
                                                    "ones keep the data until they are reused");
                break;
            case Keeping::LogStructured:
                judged->writesElsewhere = true;
                findings.Add(svNotReachable, type + " is log-structured: every write goes to a new place and the old "
                                                    "blocks keep the data until they are cleaned");
                break;
            case Keeping::Overlay:
                findings.Add(svNotReachable, "overlayfs copies a file of a lower layer up when it is written: the "
                                             "lower layer keeps the original");
                break;
            case Keeping::Network:
                findings.Add(svNotReachable, type + " is a network file system: how the server keeps the data "
                                                    "cannot be seen from here");
                break;
            case Keeping::Fuse:
                findings.Add(svNotReachable, type + " is a FUSE file system: its backing store is unknown");
                break;
        }
    }

    judged->ext = known && known->magic == kExtMagic;
    judged->journalledData = judged->ext && facts->mountFound && facts->mount.HasOption("data=journal");
    if (judged->journalledData)
        findings.Add(svCopiesMayRemain, type + " is mounted with data=journal: file data is written to the journal "
                                               "first, and older copies may stay there");

    // A verdict of "in place" rests on the devices below and the mount options: where either
    // cannot be read, nothing is known.
    const bool onDisk = wholeDevice || (known && known->keeping == Keeping::InPlace);
    if (onDisk && !facts->chainStatus.ok())
        findings.Add(svUnknown, "the devices under it could not be read (" + SystemErrorText(facts->chainStatus.error) +
                                    "): whether they keep older copies is not known");
    else if (onDisk && facts->devices.empty())
        findings.Add(svUnknown, "the device under it was not found: whether it keeps older copies is not known");
    if (judged->ext && !facts->mountFound)
        findings.Add(svUnknown, "its mount options could not be read: whether file data goes through the journal "
                                "is not known");

    std::vector<std::string> flash;
    std::vector<std::string> crypt;
    for (const platform::BlockDeviceFacts& device : facts->devices) {
        judged->discard = judged->discard || device.discard;
        if (device.dmCrypt) crypt.push_back(device.name);
        // A partition shares its disk's queue, and the disk follows it in the chain.
        if (device.partition) continue;
        if (device.loop) {
            if (depth >= kMaxLoopDepth) {
                findings.Add(svUnknown, device.name + " is one loop device too many deep to follow");
                continue;
            }
            const StorageAssessment backing = AssessBelow(device.backingFile, depth + 1);
            if (backing.Verdict != svInPlace)
                findings.Add(backing.Verdict, device.name + " is backed by " + device.backingFile + ", where " +
                                                  backing.Reason);
            if (!backing.GoodNews.empty()) findings.goodNews.push_back(backing.GoodNews);
            continue;
        }
        if (!device.rotational) flash.push_back(device.name + " is not rotational (SSD or flash)");
        if (device.discard) flash.push_back(device.name + " can discard blocks (flash or thin provisioning)");
        if (device.removable) flash.push_back(device.name + " is removable (sticks and cards are flash)");
    }
    if (!flash.empty())
        findings.Add(svCopiesMayRemain, Join(flash, ", ") + ": the device may keep older copies of the data" +
                                            (wholeDevice && !facts->devices.empty() ? FirmwareEraseNote(facts->devices.front())
                                                                                   : std::string()));
    if (!crypt.empty())
        findings.goodNews.push_back("it lies on dm-crypt (" + Join(crypt, ", ") + "): the device holds only ciphertext");

    std::vector<std::string> swaps;
    for (const platform::SwapFacts& swap : facts->swaps) swaps.push_back(swap.name);
    if (!swaps.empty())
        findings.Add(svCopiesMayRemain, "swap is in use on the same storage (" + Join(swaps, ", ") +
                                            "): pages of the file may have been written there");
    judged->facts = std::move(facts);
    return judged;
}

TrimResult StorageCheck::TrimAfterErase(const StorageAssessment& before) {
    TrimResult result;
    if (before.File.blockDevice) {
        result.Reason = "a whole device erased has no free space to trim";
        return result;
    }
    if (!before.FileSystem || before.MountPoint.empty()) {
        result.Status = platform::Status::Error(ENOENT);
        result.Reason = "the file system was not found, so nothing was trimmed";
        return result;
    }
    if (!before.DiscardCapable) {
        result.Reason = "no device under " + before.MountPoint + " can discard: nothing to trim";
        return result;
    }
    result.Attempted = true;
    result.Status = platform::TrimFileSystem(before.MountPoint, result.TrimmedBytes);
    if (result.Status.ok())
        result.Reason = "the free space of " + before.MountPoint + " was trimmed (" +
                        std::to_string(result.TrimmedBytes) + " bytes)";
    else if (result.Status.error == EPERM)
        result.Reason = "trimming the free space of " + before.MountPoint + " needs root";
    else
        result.Reason = "the free space of " + before.MountPoint +
                        " could not be trimmed: " + SystemErrorText(result.Status.error);
    return result;
}

void TrimFreedRanges(int fd, const std::vector<platform::ByteRange>& ranges, ErasureTrim& trim) {
    for (const platform::ByteRange& range : ranges) trim.Freed += range.length;
    for (const platform::ByteRange& range : ranges) {
        std::uint64_t bytes = 0;
        trim.Status = platform::TrimRange(fd, range, bytes);
        if (!trim.Status.ok()) return;
        trim.Trimmed += std::min(bytes, range.length);
        trim.Around += bytes - std::min(bytes, range.length);
    }
}

std::string TrimNotice(const ErasureTrim& trim) {
    const std::string freed = "the erase freed on " + trim.Where;
    if (trim.Status.error == EPERM) return "Trimming the blocks that " + freed + " needs root";
    if (trim.Status.error == EOPNOTSUPP || trim.Status.error == ENOTTY) return {};
    if (!trim.Status.ok())
        return "The blocks that " + freed + " could not be trimmed: " + SystemErrorText(trim.Status.error);
    std::string text = "The erase freed " + HumanBytes(trim.Freed) + " on " + trim.Where;
    if (trim.Trimmed == 0)
        text += ", but the file system trimmed none of it";
    else if (trim.Trimmed >= trim.Freed)
        text += ", which were trimmed, so that the device may erase them";
    else
        text += ", of which the file system trimmed " + HumanBytes(trim.Trimmed) + ", so that the device may erase them";
    if (trim.Around != 0)
        text += "; the file system also trimmed " + HumanBytes(trim.Around) +
                " of free space around them, which the erase had not freed";
    if (trim.WritesElsewhere)
        text += "; " + (trim.FileSystemType.empty() ? std::string("the file system") : trim.FileSystemType) +
                " had written the overwrite to new blocks, and those are the blocks freed: the blocks that held the "
                "erased data were not reached";
    return text;
}

void StorageCheck::Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.clear();
}

}  // namespace vantor
