#include "engine/attributes.h"

#include <cerrno>
#include <vector>

#include "engine/random.h"
#include "engine/storage.h"

namespace vantor {

namespace {

// The file's own attributes, which any bytes may replace. security.* (labels, capabilities) and
// system.* (ACLs) are the kernel's: it checks what they hold, so random bytes are refused.
bool OwnAttribute(const std::string& name) {
    return name.rfind("user.", 0) == 0 || name.rfind("trusted.", 0) == 0;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

AttributesVerdict Ext4Verdict(int fd, TJournalHelper* helper) {
    AttributesVerdict verdict;
    std::string whyNot;
    const platform::Status checkpoint = CanCheckpointJournalOf(helper, fd, whyNot);
    if (checkpoint.error == EPERM || checkpoint.error == EACCES) {
        verdict.reason = NeedsRootReason("ext4 keeps older copies of the inode and of its attribute block in its "
                                         "journal until the journal is checkpointed, which needs root",
                                         whyNot);
        return verdict;
    }
    // ENODEV: no journal, and a synced block is at home already.
    if (!checkpoint.ok() && checkpoint.error != ENODEV) {
        verdict.reason = "ext4 keeps older copies of the inode and of its attribute block in its journal, and this "
                         "kernel cannot checkpoint it";
        return verdict;
    }
    verdict.needsCheckpoint = checkpoint.ok();
    std::uint32_t incompat = 0;
    if (const platform::Status features = platform::Ext4IncompatFeatures(fd, incompat); !features.ok()) {
        verdict.reason = "whether this ext4 keeps large values in inodes of their own (ea_inode) could not be read "
                         "from its superblock: " + SystemErrorText(features.error);
    } else if (incompat & platform::kExt4FeatureEaInode) {
        // Measured with 20 values of 13 to 60,000 bytes: the 7 larger than a block stayed whole,
        // the rest (in the inode or its one block) were reached. Which value lies where cannot be
        // seen from here, so every item with values gets the note.
        verdict.reason = "this ext4 keeps large values in inodes of their own (ea_inode): a new value gets a new "
                         "inode, and the blocks of the old one keep the old value";
    } else {
        verdict.inPlace = true;
    }
    return verdict;
}

}  // namespace

AttributesVerdict JudgeAttributes(int fd, TJournalHelper* helper) {
    const std::string type = KnownFileSystemOf(fd);
    AttributesVerdict verdict;
    if (type == "tmpfs" || type == "ramfs") {
        verdict.inPlace = true;  // kept in memory only
    } else if (type == "ext4") {
        verdict = Ext4Verdict(fd, helper);
    } else if (type == "xfs") {
        // Measured: 16 of 20 values of 13 to 60,000 bytes stayed whole.
        verdict.reason = "XFS writes a replaced value anew and logs it: the old value stays in its log and in the "
                         "blocks it freed";
    } else if (type == "btrfs") {
        verdict.reason = "btrfs writes every changed metadata block to a new place: the old value stays in the "
                         "block it left";
    } else if (!type.empty()) {
        verdict.reason = type + " may keep a replaced value elsewhere than the old one, which Vantor cannot check";
    } else {
        verdict.reason = "Vantor does not know how this file system keeps attribute values";
    }
    return verdict;
}

AttributesVerdict AttributeCheck::Of(int fd, std::uint64_t device, TJournalHelper* helper) {
    const std::lock_guard lock(mutex_);
    const auto found = verdicts_.find(device);
    if (found != verdicts_.end()) return found->second;
    return verdicts_.emplace(device, JudgeAttributes(fd, helper)).first->second;
}

StepResult DestroyAttributes(platform::File& file, AttributeCheck& check, std::uint64_t device, TJournalHelper* helper,
                             TShredReport& report) {
    std::vector<std::string> names;
    if (const platform::Status status = platform::AttributeNames(file.Descriptor(), names); !status.ok()) {
        // A file system without attributes has none to leave behind.
        if (status.error == ENOTSUP) return {};
        return StepResult::Fail(ssAttributes, status.error, "its extended attributes could not be listed: " +
                                                                SystemErrorText(status.error));
    }
    std::vector<std::string> remain;  // why values may remain
    std::vector<std::string> kernels;
    std::vector<std::string> overwritten;
    std::vector<std::uint8_t> data;
    SharedRandom stream = SharedRandom::NewStream();
    for (const std::string& name : names) {
        if (!OwnAttribute(name)) {
            kernels.push_back(name);
            continue;
        }
        std::size_t length = 0;
        platform::Status status = platform::AttributeLength(file.Descriptor(), name, length);
        if (status.ok()) {
            data.resize(length);
            stream.Fill(data.data(), data.size());
            status = platform::ReplaceAttribute(file.Descriptor(), name, data.data(), data.size());
        }
        if (status.error == ENODATA) continue;  // removed meanwhile
        if (!status.ok())
            return StepResult::Fail(ssAttributes, status.error, "the extended attribute " + name +
                                                                    " could not be overwritten: " + SystemErrorText(status.error));
        overwritten.push_back(name);
    }
    if (kernels.size() == 1)
        remain.push_back(kernels.front() + " belongs to the kernel (a security label or an ACL), which checks such "
                                           "values: it is not overwritten, and its value stays where the file system "
                                           "kept it");
    else if (!kernels.empty())
        remain.push_back(Joined(kernels, ", ") + " belong to the kernel (security labels, ACLs), which checks such "
                                                 "values: they are not overwritten, and their values stay where the "
                                                 "file system kept them");
    if (!overwritten.empty()) {
        if (const platform::Status status = platform::SyncAll(file.Descriptor()); !status.ok())
            return StepResult::Fail(ssAttributes, status.error, "the overwritten extended attributes could not be synced: " +
                                                                    SystemErrorText(status.error));
        const AttributesVerdict verdict = check.Of(file.Descriptor(), device, helper);
        if (!verdict.inPlace) remain.push_back(verdict.reason);
        // ext4 logs the overwritten block and writes it home later; once the attribute is removed
        // and its block freed, that home write is cancelled and the block keeps the old value. A
        // checkpoint now writes it home first; the run's last checkpoint clears the journal's
        // copies.
        if (verdict.needsCheckpoint) {
            if (const platform::Status status = CheckpointJournalOf(helper, file.Descriptor(), device, false); !status.ok())
                remain.push_back("ext4's journal could not be checkpointed (" + SystemErrorText(status.error) +
                                 "): the old values may stay at home and in the journal");
        }
        for (const std::string& name : overwritten) {
            const platform::Status status = platform::RemoveAttribute(file.Descriptor(), name);
            if (!status.ok() && status.error != ENODATA)
                return StepResult::Fail(ssAttributes, status.error, "the extended attribute " + name +
                                                                        " was overwritten but could not be removed: " + SystemErrorText(status.error));
            ++report.AttributesDestroyed;
        }
    }
    report.AttributesMayRemain = !remain.empty();
    report.AttributesReason = Joined(remain, "; ");
    return {};
}

}  // namespace vantor
