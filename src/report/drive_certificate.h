#pragma once
// A certificate of sanitization for every whole drive of a record: the fields of the sample
// certificate of NIST SP 800-88 Rev. 1 (Appendix G; the record's fields in section 4.8) that the
// machine can know, read from the drive's report, beside those a person fills (RecordFields).
// A field the machine cannot know says so ("not reported by the device"), never nothing.
//
// A row says what was done to the drive and what it reached, in terms that also fit an erase run
// by the drive's own firmware: the technique (for such an erase, the command), what the drive
// reported of it, how it was verified and with what result, and the category (Clear or Purge)
// that the technique really reaches on this media.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/report.h"

namespace vantor::report {

struct ErasureRecord;

inline constexpr const char* kNotReported = "not reported by the device";

struct DriveCertificate {
    std::size_t Item = 0;  // the drive's report in ErasureRecord::Items

    // The media.
    std::string Device;        // "/dev/sdb"
    std::string Manufacturer;
    std::string Model;
    std::string Serial;
    std::string MediaType;     // "magnetic (rotational hard disk)", "flash memory (...)", ...
    std::string Interface;     // the transport: "sata", "nvme", "usb", ...
    std::uint64_t Size = 0;

    // What was done and what it reached.
    std::string Category;      // "Clear", "Clear at most", "Purge", or "none"
    std::string CategoryNote;  // why not more
    std::string MethodType;    // "overwrite" ("block erase", "crypto erase" for a firmware erase)
    std::string Technique;     // what was written, or the command the drive was sent
    std::string DeviceReported;
    std::string Outcome;       // "erased" or "not erased: ..."

    // How the result was checked.
    std::string VerificationMethod;
    std::string VerificationCompared;
    std::string VerificationResult;

    double Seconds = 0;             // the drive's whole erase, read-back included
    std::uint64_t BytesWritten = 0;
};

// One certificate per whole drive of the record, in the order of its items.
std::vector<DriveCertificate> DriveCertificates(const ErasureRecord& record);

// The certificate as the JSON record holds it (its paths left out where the record leaves them).
nlohmann::ordered_json CertificateJson(const ErasureRecord& record, const DriveCertificate& certificate);

// "12.5 s", "1 h 02 min 05 s".
std::string DurationText(double seconds);
// "45.2 MiB/s written (the read-back included in the time)", or "not measured".
std::string ThroughputText(const DriveCertificate& certificate);

}  // namespace vantor::report
