#pragma once
// The erasure record: what was destroyed, when, how and with what result, as a JSON document and
// as a readable PDF that a user can keep or hand to a client or an auditor. One module for the
// window and the command line alike, without Qt: the PDF is drawn with cairo and pango, so that a
// server's command line needs no GUI library to write one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/erase_job.h"
#include "engine/report.h"
#include "engine/shredder.h"
#include "platform/volume.h"
#include "report/item_json.h"
#include "report/record_signature.h"

namespace vantor::report {

// Who the erase was done by and for, and what a certificate of sanitization asks of a person
// (who performed it, where the media came from and goes, who validated it): free text that the
// organisation fills in, from its config file, the command line or the window's settings. Empty
// fields are left out of the JSON record; the certificate says "not given".
struct RecordFields {
    std::string Organisation;
    std::string Operator;
    std::string OperatorTitle;
    std::string Location;
    std::string Phone;
    std::string Customer;  // customer or case
    std::string AssetTag;  // the organisation's property number of the media
    std::string MediaSource;  // the user or computer the media came from
    std::string Classification;  // before the erase
    std::string PostClassification;
    std::string DataBackedUp;
    std::string BackupLocation;
    std::string Destination;  // internal or external reuse, recycling, the manufacturer, ...
    std::string Validator;
    std::string ValidatorTitle;
    std::string ValidatorOrganisation;
    std::string ValidatorLocation;
    std::string ValidatorPhone;
    std::string Notes;     // may hold several lines
};

// The fields in the order the record prints them: the config file's key, the command line's
// option (without "--") and the label people read.
struct FieldInfo {
    const char* key;
    const char* option;
    const char* label;
    std::string RecordFields::*member;
};
const std::vector<FieldInfo>& FieldTable();

// Where the fields are kept: the system's file first, then the user's own
// ($XDG_CONFIG_HOME/Vantor/report.conf, else ~/.config/Vantor/report.conf), each field of a later
// one replacing the earlier one's.
inline constexpr const char* kSystemFieldsFile = "/etc/vantor/report.conf";
std::string UserFieldsFile();
// "key = value" lines; '#' starts a comment line; a value's newline is written "\n" and its
// backslash "\\". An unknown key is an error (a misspelt field must not vanish silently). A
// missing file is no error and changes nothing.
bool ReadFieldsFile(const std::string& path, RecordFields& fields, std::string& error);
// Writes every field that is set, making the file's folder when it is missing. The old file is
// replaced only once the new one is complete.
bool WriteFieldsFile(const std::string& path, const RecordFields& fields, std::string& error);
// The system's file, then the user's. False with `error` naming the file that could not be read.
bool LoadFields(RecordFields& fields, std::string& error);
// The fields of `over` that are set replace those of `into`.
void MergeFields(RecordFields& into, const RecordFields& over);

struct ErasureRecord {
    std::string Id;         // a random UUID, one per run, printed on every page
    RecordFields Fields;
    std::optional<TShredMethod> MethodId;  // none for an overwrite the host's own handler fills
    bool Cancelled = false;  // the run was stopped by the user or a signal
    std::string StartTime;  // ISO 8601 with the local offset, e.g. 2026-12-17T06:40:00+01:00
    std::string EndTime;
    std::string Host;
    std::string User;
    std::string ProgramVersion;
    std::string Method;        // the method's title, or "Custom"
    std::int32_t Passes = 0;
    TVerifyMode Verify = vmNone;
    bool IncludePaths = true;  // false: every path is left out (a record that leaves the organisation)
    std::vector<TShredReport> Items;

    std::string Operation = "erase";  // or "free-space wipe"
    std::vector<std::string> Notices;  // what concerned no single item (a trim done or refused)

    // The key that signs the JSON record, set before it is written; none for an unsigned record,
    // which says so. The signature itself is a file beside the JSON (WriteJson).
    std::optional<PublicKey> Signer;
    // The JSON record's file name, for the PDF's words on how to check it; empty when none was
    // written with it.
    std::string JsonName;

    // The file systems the items were on, each once, and for each item the index of its own
    // (kNoVolume where it could not be found). AddItem and EndRecord fill them.
    std::vector<platform::Volume> Volumes;
    std::vector<std::size_t> ItemVolumes;
};
inline constexpr std::size_t kNoVolume = static_cast<std::size_t>(-1);

// Adds an item's report and identifies its file system while the folder that held it is still
// there (a deleted item is looked up through that folder).
void AddItem(ErasureRecord& record, const TShredReport& item);

// What the items of a record came to: every report, the files inside folders included; and the
// items the user named, as the erase job counts them (Job.Named and the rest).
struct RecordTotals {
    std::uint64_t Items = 0;
    std::uint64_t Done = 0;              // segment overwrites included
    std::uint64_t Segments = 0;          // done, but only a segment was overwritten: the item was kept
    std::uint64_t Failed = 0;
    std::uint64_t Interrupted = 0;
    std::uint64_t Bytes = 0;             // the items' sizes
    std::uint64_t BytesOverwritten = 0;  // over all passes
    std::uint64_t InPlace = 0;           // items by storage verdict
    std::uint64_t CopiesMayRemain = 0;
    std::uint64_t NotReachable = 0;
    std::uint64_t StorageUnknown = 0;
    std::uint64_t StorageNone = 0;       // folders, links and the like that hold no data of their own
    std::uint64_t Verified = 0;          // items whose verified passes read back as written
    std::uint64_t VerifyFailed = 0;      // items verified that did not
    // Items with data whose storage was judged in place, and items with data at all, for the
    // standard's claim: a segment overwrite is neither, since it leaves the rest of its item.
    std::uint64_t StandardInPlace = 0;
    std::uint64_t StandardWithData = 0;
    TEraseTotals Job;
};
RecordTotals Totals(const ErasureRecord& record);

// Whether any report of the record is marked as one of an item the user named. Where none is (a
// record made by a front end that does not mark them, or by the free-space wipe), every item
// counts as named.
bool MarksNamedItems(const ErasureRecord& record);

// What the run came to, as the top of the record says: EraseResultName of the erase job's rule
// over the named items ("complete", "segment only", "partial", "failed", "interrupted").
std::string RunResult(const ErasureRecord& record);

// The published standard an overwrite method corresponds to, or empty where there is none (a
// handler of the host's own, or a record in which only segments were overwritten). Any such claim
// holds only for whole items whose storage was judged "in place": elsewhere the overwrite may not
// reach every copy of the data, and a segment leaves the rest of its item as it was.
std::string MethodStandard(const ErasureRecord& record);

// A hider that knows every path of the record: its items' and their folders, the file systems'
// mount points and sources, the files behind loop devices.
PathHider RecordPathHider(const ErasureRecord& record);

// The storage verdict the record shows for an item. A folder, link or other entry without data
// of its own that was never judged has none ("none"), never a bare "unknown".
std::string ItemStorageName(const TShredReport& item);

// "not verified", "verified", "failed" (some item did not read back as written) or "incomplete"
// (verification was asked for, but some item was never read back: failed or interrupted before).
std::string VerificationResult(const ErasureRecord& record);

// The record as the JSON document WriteJson writes, its checksum ("sha256") the last member.
nlohmann::ordered_json RecordJson(const ErasureRecord& record);

// The checksum of a record: SHA-256, in lower-case hex, of the canonical form of its JSON without
// the "sha256" member: every object's members sorted by their names' bytes, no white space,
// strings in UTF-8 as they stand (only '"', '\\' and control characters escaped), whole numbers
// in decimal. So it survives re-indenting, and no change of any value, name or order of items
// does.
std::string RecordChecksum(const nlohmann::json& document);
std::string RecordChecksum(const ErasureRecord& record);

// A JSON record file checked against its own checksum and, where it is signed, against the
// signature beside it (SignatureFile). The signature covers the file's bytes as written: unlike the
// checksum, it does not survive re-indenting.
struct ChecksumCheck {
    enum Result { Matches, Differs, Unreadable } result = Unreadable;
    std::string recorded;  // the "sha256" the file carries
    std::string computed;  // what its content comes to
    std::string error;     // why it could not be checked (Unreadable)

    enum Signature {
        Unsigned,      // neither the record nor a file beside it speaks of a signature
        Good,          // the signature checks, made by `signer`
        Bad,           // the signature does not check (signatureError says why)
        Missing,       // the record names its signer, but there is no signature beside it
        OtherSigner,   // a good signature, but by another key than the one the record names
    } signature = Unsigned;
    PublicKey signer;  // who made the signature (Good, OtherSigner)
    std::string signatureError;
};
ChecksumCheck CheckRecordFile(const std::string& path);
// Where the signature of the JSON record at `jsonPath` is kept.
std::string SignatureFile(const std::string& jsonPath);

// Id, start time, host, user, program version and method of a record begun now; the fields are
// left for the caller (LoadFields, then the options).
ErasureRecord BeginRecord(const TShredder& shredder);
// The end time, now, and the file system of every item AddItem did not see.
void EndRecord(ErasureRecord& record);

// Writes `path` whole or not at all: into a new file beside it, synced, then renamed over it, so
// that a full disk, a crash or a kill leaves any earlier file at `path` as it was. An earlier
// file's permissions carry over; a new one gets `mode` less the umask. A link is followed, as a
// plain write would follow it; what is no regular file (a FIFO, /dev/stdout) is written as it
// stands. `write` fills the stream and returns 0, or the errno of what failed. False with `error`
// set on failure, and nothing left of the new file.
bool WriteWhole(const std::string& path, unsigned mode, const std::function<int(std::FILE*)>& write, std::string& error);
bool WriteWhole(const std::string& path, unsigned mode, const std::string& bytes, std::string& error);

// The record as one JSON document. False with `error` set when the file cannot be written.
bool WriteJson(const ErasureRecord& record, const std::string& path, std::string& error);
// The same, then the signature of the bytes written by `key` (which must be the record's Signer)
// to SignatureFile(path).
bool WriteSignedJson(const ErasureRecord& record, const SigningKey& key, const std::string& path, std::string& error);
// The record as a PDF (A4): the result at the top, the summary, the fields, the file systems,
// the table of items, who signed the JSON record and how to check it (or that it is unsigned),
// then a certificate of sanitization on a page of its own for every whole drive; every page
// carries the record's id, "Page X of Y" and the checksum of the JSON record. Text is shown as
// DisplayText shows it, and a field too long for a page is cut with a mark. False with `error`
// set on failure.
bool WritePdf(const ErasureRecord& record, const std::string& path, std::string& error);

}  // namespace vantor::report
