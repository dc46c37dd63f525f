/*
 * Turns each whole-drive item of an erasure record into a DriveCertificate of ready-made texts:
 * media facts, the category reached, technique, outcome and verification. DriveCertificates walks
 * the items in order and fills each certificate with Categorise, Technique and Verification. When
 * an item carries a FirmwareErase, it takes the drive's own erase fields instead. CertificateJson
 * renders one certificate as ordered JSON and hides paths in the texts that may hold them when the
 * record asks. DurationText and ThroughputText format the time and rate for both the JSON and the
 * PDF.
 */
#include "report/drive_certificate.h"

#include <cmath>
#include <cstdio>

#include "engine/storage.h"
#include "report/erasure_report.h"
#include "report/item_json.h"

namespace vantor::report {

namespace {

// An empty drive fact becomes kNotReported, so a certificate never shows a blank field for
// something the system did not report.
std::string OrNotReported(const std::string& value) { return value.empty() ? kNotReported : value; }

// Either a "loop" transport or a non-empty backing file is enough to count as a loop device.
bool IsLoop(const platform::Drive& drive) { return drive.transport == "loop" || !drive.backingFile.empty(); }

// A virtual disk keeps its data wherever the host puts it; the guest cannot see or reach that.
bool IsVirtual(const platform::Drive& drive) {
    // The names are matched as case-sensitive substrings of the model or vendor. A virtio or xen
    // transport counts as virtual even when no name matches.
    for (const char* name : {"QEMU", "VBOX", "Virtual", "VMware"})
        if (drive.model.find(name) != std::string::npos || drive.vendor.find(name) != std::string::npos) return true;
    return drive.transport == "virtio" || drive.transport == "xen";
}

// The first matching case wins: loop, then virtual, then rotational, else flash. A rotational loop
// device therefore reads as a loop device. ", removable" is appended to any case, e.g. "magnetic
// (rotational hard disk), removable".
std::string MediaType(const platform::Drive& drive) {
    std::string type;
    if (IsLoop(drive)) type = "loop device over the file " + (drive.backingFile.empty() ? std::string(kNotReported) : drive.backingFile);
    else if (IsVirtual(drive)) type = "virtual disk (its data lies where the host keeps it)";
    else if (drive.rotational) type = "magnetic (rotational hard disk)";
    else type = "flash memory (not rotational: SSD, NVMe, card or stick)";
    if (drive.removable) type += ", removable";
    return type;
}

// The category the technique reaches on this media. An overwrite from the host is Clear at best:
// Purge needs the drive's own sanitize or secure erase, which reaches what the host cannot (spare
// and remapped blocks, the host's copy of a virtual disk).
void Categorise(const TShredReport& item, const platform::Drive& drive, DriveCertificate& certificate) {
    // This clause ends every "Clear at most" or "Clear" note, to say why Purge was not reached.
    constexpr const char* kPurge = "Purge needs the drive's own erase (sanitize, secure or crypto erase), which this "
                                   "erase did not use";
    // A failed item, or one that overwrote only a segment, reaches no category whatever else it
    // holds. This check comes first, so a segment is never certified as Clear.
    if (item.Outcome != soDone || item.Segment) {
        certificate.Category = "none";
        certificate.CategoryNote = item.Segment ? "only a segment of the drive was overwritten" : "the drive was not erased";
        return;
    }
    // The drive's own erase reaches Purge only where the drive reported success and reading it all
    // back found nothing of what it held; the engine decides that and names it.
    if (item.FirmwareErase) {
        // For a firmware erase only the engine's Category decides. Any value but "Purge" becomes
        // "none", never "Clear".
        certificate.Category = item.Category == "Purge" ? "Purge" : "none";
        certificate.CategoryNote = item.Category == "Purge"
                                       ? "the drive's own erase ran and the read-back of the whole drive held"
                                       : "the drive's own erase did not reach its end with a read-back that held";
        return;
    }
    // Storage that the overwrite cannot reach gives no category, and the engine's reason is
    // appended to the note.
    if (item.Storage == svNotReachable) {
        certificate.Category = "none";
        certificate.CategoryNote = "the overwrite cannot reach the data: " + item.StorageReason;
        return;
    }
    // From here on every case is at most Clear. Plain "Clear" is given only for in-place storage
    // on a rotational disk or loop device that is not virtual.
    certificate.Category = "Clear at most";
    if (IsVirtual(drive)) {
        certificate.CategoryNote = "a virtual disk's data lies where the host keeps it, and copies there are out of "
                                   "reach of any erase in the guest; " + std::string(kPurge);
    } else if (!IsLoop(drive) && !drive.rotational) {
        certificate.CategoryNote = "flash memory keeps spare and remapped blocks that no overwrite from the host "
                                   "reaches; " + std::string(kPurge);
    } else if (item.Storage == svInPlace) {
        certificate.Category = "Clear";
        certificate.CategoryNote = kPurge;
    } else {
        // When the storage is neither in place nor unreachable, the engine's reason is used, or a
        // fixed sentence when it gave none.
        certificate.CategoryNote = (item.StorageReason.empty() ? std::string("whether the storage keeps older copies is not known")
                                                               : item.StorageReason) +
                                   "; " + kPurge;
    }
}

// Builds text such as "overwrite from the host: 2 of 3 passes of <method> over all 1000 bytes"
// from the item's counts. The singular "pass" is used only when the total is 1.
std::string Technique(const ErasureRecord& record, const TShredReport& item) {
    std::string text = "overwrite from the host: " + std::to_string(item.PassesCompleted) + " of " +
                       std::to_string(item.PassesTotal) + (item.PassesTotal == 1 ? " pass" : " passes") + " of " +
                       record.Method;
    // The standard is added in parentheses only when MethodStandard returns one.
    if (const std::string standard = MethodStandard(record); !standard.empty()) text += " (" + standard + ")";
    text += " over " + (item.Segment ? "a segment of " + std::to_string(item.SegmentLength) + " bytes"
                                     : "all " + std::to_string(item.Size) + " bytes");
    // Finish is matched as the text "zero" or "discard"; any other value adds nothing.
    if (item.Finish == "zero") text += ", then a zero-out by the drive (BLKZEROOUT)";
    else if (item.Finish == "discard") text += ", then a discard of every block (BLKSECDISCARD, else BLKDISCARD)";
    return text;
}

// When no read-back was asked for, all three fields say so and nothing else is examined.
void Verification(const TShredReport& item, DriveCertificate& certificate) {
    if (item.Verify == vmNone) {
        certificate.VerificationMethod = "none";
        certificate.VerificationCompared = "nothing was read back";
        certificate.VerificationResult = "not verified";
        return;
    }
    // Only the VerifyMethod value "direct" is described as O_DIRECT; any other value reads as a
    // read-back after the page cache was dropped.
    certificate.VerificationMethod = "full read-back of every byte " +
                                     std::string(item.VerifyMethod == "direct" ? "with O_DIRECT, past the page cache"
                                                                               : "after the page cache was dropped");
    // After a last step the drive should read as zeros, so the comparison names zeros instead of
    // pass data, whatever the verify mode.
    if (!item.Finish.empty()) certificate.VerificationCompared = "every byte against zeros, after the " + item.Finish;
    else if (item.Verify == vmAllPasses) certificate.VerificationCompared = "every byte against the data of each pass, after it";
    else certificate.VerificationCompared = "every byte against the data of the last pass";
    // Verified takes precedence. Otherwise a nonzero BadBytes reports the mismatch, e.g. "512
    // bytes differ, the first at offset 4096". Zero bad bytes without Verified means the read-back
    // did not finish.
    if (item.Verified) certificate.VerificationResult = "verified: every byte read back as expected";
    else if (item.BadBytes != 0)
        certificate.VerificationResult = "failed: " + std::to_string(item.BadBytes) + " bytes differ, the first at offset " +
                                         std::to_string(item.FirstBadOffset);
    else certificate.VerificationResult = "not completed";
}

}  // namespace

// Only block-device items that carry a Drive get a certificate. Item keeps the index into
// record.Items, so the numbering stays tied to the record when file items are skipped.
std::vector<DriveCertificate> DriveCertificates(const ErasureRecord& record) {
    std::vector<DriveCertificate> certificates;
    for (std::size_t i = 0; i < record.Items.size(); ++i) {
        const TShredReport& item = record.Items[i];
        if (item.Kind != platform::EntryKind::BlockDevice || !item.Drive) continue;
        const platform::Drive& drive = *item.Drive;
        DriveCertificate certificate;
        certificate.Item = i;
        // The drive's own path is preferred; the item's path is the fallback.
        certificate.Device = drive.path.empty() ? item.Path : drive.path;
        certificate.Manufacturer = OrNotReported(drive.vendor);
        certificate.Model = OrNotReported(drive.model);
        certificate.Serial = OrNotReported(drive.serial);
        certificate.MediaType = MediaType(drive);
        certificate.Interface = OrNotReported(drive.transport);
        // A drive size of 0 falls back to the item's size.
        certificate.Size = drive.size != 0 ? drive.size : item.Size;
        Categorise(item, drive, certificate);
        if (item.FirmwareErase) {
            const TShredReport::Firmware& firmware = *item.FirmwareErase;
            certificate.MethodType = "the drive's own erase";
            // When no command was sent, the technique reads "none: " followed by the drive's
            // answer.
            certificate.Technique = firmware.Command.empty() ? "none: " + firmware.Answer : firmware.Command;
            certificate.DeviceReported = firmware.Answer.empty() ? kNotReported : firmware.Answer;
        } else {
            certificate.MethodType = "overwrite";
            certificate.Technique = Technique(record, item);
            // For an overwrite, the device reports something only through the last step, and only
            // when that step was done and left a reason text.
            certificate.DeviceReported = item.FinishDone && !item.FinishReason.empty() ? item.FinishReason : kNotReported;
        }
        // Follows the order of Categorise's first check: failure first, then a segment, e.g. "not
        // erased: only 4096 bytes from offset 0 were overwritten", else "erased".
        if (item.Outcome != soDone)
            certificate.Outcome = std::string("not erased: ") + (item.Reason.empty() ? OutcomeName(item.Outcome) : item.Reason);
        else if (item.Segment)
            certificate.Outcome = "not erased: only " + std::to_string(item.SegmentLength) + " bytes from offset " +
                                  std::to_string(item.SegmentOffset) + " were overwritten";
        else
            certificate.Outcome = "erased";
        if (item.FirmwareErase) {
            const TShredReport::Firmware& firmware = *item.FirmwareErase;
            // For a firmware erase, an empty ReadBack means nothing was read back. Otherwise
            // ReadBackHeld chooses between "verified" and "failed", each followed by ReadBack's
            // text.
            certificate.VerificationMethod = firmware.ReadBack.empty() ? "none" : "full read-back of every byte with O_DIRECT";
            certificate.VerificationCompared = firmware.ReadBack.empty() ? "nothing was read back"
                                                                         : "every byte against what the drive's erase promises";
            certificate.VerificationResult = firmware.ReadBack.empty() ? "not verified"
                                             : firmware.ReadBackHeld  ? "verified: " + firmware.ReadBack
                                                                      : "failed: " + firmware.ReadBack;
        } else {
            Verification(item, certificate);
        }
        // BytesWritten is the overwrite's byte count. The throughput divides it by Seconds, which
        // includes the read-back.
        certificate.Seconds = item.Seconds;
        certificate.BytesWritten = item.BytesOverwritten;
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

nlohmann::ordered_json CertificateJson(const ErasureRecord& record, const DriveCertificate& certificate) {
    std::optional<PathHider> hider;
    if (!record.IncludePaths) hider.emplace(RecordPathHider(record));
    const auto text = [&hider](const std::string& value) { return hider ? (*hider)(value) : value; };
    // Only the media type, category note, device report and outcome pass through the hider.
    // bytes_per_second is rounded to the nearest whole number, e.g. 2000 bytes in 3 s gives 667,
    // and it is null when Seconds is not positive.
    return {
        {"item", certificate.Item},
        {"media",
         {{"device", certificate.Device},
          {"manufacturer", certificate.Manufacturer},
          {"model", certificate.Model},
          {"serial", certificate.Serial},
          {"type", text(certificate.MediaType)},
          {"interface", certificate.Interface},
          {"size", certificate.Size}}},
        {"sanitization",
         {{"category", certificate.Category},
          {"category_note", text(certificate.CategoryNote)},
          {"method_type", certificate.MethodType},
          {"technique", certificate.Technique},
          {"device_reported", text(certificate.DeviceReported)},
          {"tool", "Vantor " + record.ProgramVersion},
          {"outcome", text(certificate.Outcome)}}},
        {"verification",
         {{"method", certificate.VerificationMethod},
          {"compared", certificate.VerificationCompared},
          {"result", certificate.VerificationResult}}},
        {"duration_seconds", certificate.Seconds},
        {"bytes_written", certificate.BytesWritten},
        {"bytes_per_second",
         certificate.Seconds > 0 ? nlohmann::ordered_json(static_cast<std::uint64_t>(
                                       std::llround(static_cast<double>(certificate.BytesWritten) / certificate.Seconds)))
                                 : nlohmann::ordered_json()},
    };
}

// Under a minute keeps one decimal, e.g. 12.34 gives "12.3 s", and 59.96 gives "60.0 s" because it
// is still under 60. From 60 on the time is rounded to whole seconds, e.g. 3725.4 becomes 3725,
// which prints as "1 h 02 min 05 s".
std::string DurationText(double seconds) {
    char text[48];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
        return text;
    }
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 3600) std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    else std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// A duration of zero or less reads "not measured", so there is no division by zero. The rate is
// truncated, not rounded: 2000 bytes in 3 s gives 666 here against 667 in the JSON.
std::string ThroughputText(const DriveCertificate& certificate) {
    if (certificate.Seconds <= 0) return "not measured";
    const auto perSecond = static_cast<std::uint64_t>(static_cast<double>(certificate.BytesWritten) / certificate.Seconds);
    return HumanBytes(perSecond) + "/s written (" + HumanBytes(certificate.BytesWritten) + " in " +
           DurationText(certificate.Seconds) + ", the read-back included in the time)";
}

}  // namespace vantor::report
