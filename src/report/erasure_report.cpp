/*
 * Builds an erasure record and writes it out. BeginRecord fills in the run's identity, AddItem
 * appends each item's report with the index of the file system it sits on, and EndRecord stamps
 * the end time and resolves volumes for items added directly. Totals and the result helpers derive
 * counts from the items; RecordContent assembles the ordered JSON, and its SHA-256 covers
 * everything except the "sha256" member. WriteWhole puts any output into a fresh file beside the
 * target and renames it over the target, WriteSignedJson adds a detached signature file, and
 * CheckRecordFile reads a record back and checks its checksum and signature.
 */
#include "report/erasure_report.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "engine/storage.h"
#include "report/drive_certificate.h"
#include "report/item_json.h"
#include "vantor/version.h"

namespace vantor::report {

namespace {

// ISO 8601 with the local offset written as +hh:mm.
std::string LocalTimeNow() {
    // strftime's %z gives the offset as +hhmm; a colon inserted two characters from the end turns
    // +0130 into +01:30. Checking for a sign at the fifth-last character leaves the text alone
    // when strftime returned nothing.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[40];
    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string text(buffer, length);
    if (text.size() >= 5 && (text[text.size() - 5] == '+' || text[text.size() - 5] == '-'))
        text.insert(text.size() - 2, ":");
    return text;
}

std::string HostName() {
    // One byte is held back so the name stays terminated even when gethostname truncates it; a
    // failure gives an empty host.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The account the erase ran as: the effective user, since that is whose rights did the work.
std::string UserName() {
    const uid_t uid = ::geteuid();
    // When there is no passwd entry, or the lookup fails, the numeric uid stands in as the user
    // name.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

// A random UUID in lower-case text: 36 characters plus the terminator fit the 37-byte buffer.
std::string NewRunId() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

// The index of the file system that holds `path` in the record, added when it is new. Its key is
// asked for every item; the whole identity (mount table, superblock, drive) once per volume.
std::size_t VolumeIndex(ErasureRecord& record, const std::string& path) {
    // The cheap key (mount id and device number) is compared first, and only a pair not seen
    // before triggers the full VolumeOf lookup. A failure at either step returns kNoVolume and
    // leaves the list unchanged.
    std::uint64_t mountId = 0;
    std::uint64_t device = 0;
    if (!platform::VolumeKeyOf(path, mountId, device)) return kNoVolume;
    for (std::size_t i = 0; i < record.Volumes.size(); ++i) {
        const platform::Volume& known = record.Volumes[i];
        if (known.Device == device && known.MountId == mountId) return i;
    }
    const std::optional<platform::Volume> volume = platform::VolumeOf(path);
    if (!volume) return kNoVolume;
    record.Volumes.push_back(*volume);
    return record.Volumes.size() - 1;
}

// Only regular files and block devices hold data of their own; folders, links and other kinds do
// not.
bool HoldsNoData(platform::EntryKind kind) {
    return kind != platform::EntryKind::Regular && kind != platform::EntryKind::BlockDevice;
}

}  // namespace

void AddItem(ErasureRecord& record, const TShredReport& item) {
    // Items that came in without AddItem keep their place in the index list.
    record.ItemVolumes.resize(record.Items.size(), kNoVolume);
    record.Items.push_back(item);
    // A whole drive is no file on a file system: its node in /dev would name devtmpfs. The item
    // carries its drive instead.
    record.ItemVolumes.push_back(item.Kind == platform::EntryKind::BlockDevice ? kNoVolume
                                                                               : VolumeIndex(record, item.Path));
}

// MethodId stays unset when a custom callback supplies the overwrite data, so MethodStandard then
// names no standard and the method reads "Custom".
ErasureRecord BeginRecord(const TShredder& shredder) {
    ErasureRecord record;
    record.Id = NewRunId();
    if (!shredder.OnOverwriteDataReq) record.MethodId = shredder.IntMethod;
    record.StartTime = LocalTimeNow();
    record.Host = HostName();
    record.User = UserName();
    record.ProgramVersion = kVersion;
    record.Method = shredder.OnOverwriteDataReq ? "Custom" : ShredMethodTitle(shredder.IntMethod);
    record.Passes = shredder.PassTotal();
    record.Verify = shredder.IntVerify;
    return record;
}

// Indices already recorded are kept; only items beyond ItemVolumes' old length are resolved.
// Example: 5 items with 3 indices resolve items 3 and 4, and a block device among them stays
// kNoVolume.
void EndRecord(ErasureRecord& record) {
    record.EndTime = LocalTimeNow();
    const std::size_t seen = std::min(record.ItemVolumes.size(), record.Items.size());
    record.ItemVolumes.resize(record.Items.size(), kNoVolume);
    for (std::size_t i = seen; i < record.Items.size(); ++i)
        if (record.Items[i].Kind != platform::EntryKind::BlockDevice)
            record.ItemVolumes[i] = VolumeIndex(record, record.Items[i].Path);
}

// When no item is marked, Totals and RecordContent treat every item as named.
bool MarksNamedItems(const ErasureRecord& record) {
    return std::any_of(record.Items.begin(), record.Items.end(), [](const TShredReport& item) { return item.Named; });
}

std::string RunResult(const ErasureRecord& record) {
    return EraseResultName(ResultOf(Totals(record).Job, record.Cancelled));
}

// There is no standard for a custom method, zero passes, or a record whose items are all segments;
// an empty item list does not count as all segments.
std::string MethodStandard(const ErasureRecord& record) {
    if (!record.MethodId || record.Passes < 1) return {};
    // Only segments were overwritten: no item was sanitised as any standard describes.
    if (!record.Items.empty() &&
        std::all_of(record.Items.begin(), record.Items.end(), [](const TShredReport& item) { return item.Segment; }))
        return {};
    switch (*record.MethodId) {
        case smZeros:
        case smOnes:
        case smPseudorandom: return "NIST SP 800-88 Rev. 1 \"Clear\" (overwrite)";
        case smRCMP: return "RCMP TSSIT OPS-II (DSX)";
        case smUSDOD_E: return "US DoD 5220.22-M (E)";
        case smUSDOD_ECE: return "US DoD 5220.22-M (ECE)";
        case smGutmann: return "Gutmann's 35-pass method (1996)";
    }
    return {};
}

// Gathers every path the record could reveal: each item's path with all its parent folders, the
// drives' backing files, and the volumes' mount points and sources.
PathHider RecordPathHider(const ErasureRecord& record) {
    std::vector<std::string> known;
    const auto addWithFolders = [&known](std::string path) {
        // The loop ends once the path is one character or empty, so the root itself is never
        // hidden. Example: "/a/b" adds "/a/b" and then its parent folder.
        for (; path.size() > 1; path = platform::StripTrailingSeparator(platform::FolderPart(path))) known.push_back(path);
    };
    for (const TShredReport& item : record.Items) {
        addWithFolders(item.Path);
        if (item.Drive && !item.Drive->backingFile.empty()) known.push_back(item.Drive->backingFile);
    }
    for (const platform::Volume& volume : record.Volumes) {
        known.push_back(volume.MountPoint);
        known.push_back(volume.Source);
        if (volume.Drive && !volume.Drive->backingFile.empty()) known.push_back(volume.Drive->backingFile);
    }
    return PathHider(std::move(known));
}

std::string ItemStorageName(const TShredReport& item) {
    // "none" only when the storage is unknown with no reason given and the kind holds no data; a
    // folder with a storage reason keeps its verdict name.
    if (item.Storage == svUnknown && item.StorageReason.empty() && HoldsNoData(item.Kind)) return "none";
    return StorageVerdictName(item.Storage);
}

RecordTotals Totals(const ErasureRecord& record) {
    RecordTotals totals;
    const bool marked = MarksNamedItems(record);
    for (const TShredReport& item : record.Items) {
        ++totals.Items;
        switch (item.Outcome) {
            case soDone: ++totals.Done; break;
            case soInterrupted: ++totals.Interrupted; break;
            default: ++totals.Failed; break;
        }
        // Segments are counted among the done items and separately, so the summary can say how
        // many of the done were only a segment.
        if (item.Outcome == soDone && item.Segment) ++totals.Segments;
        totals.Bytes += item.Size;
        totals.BytesOverwritten += item.BytesOverwritten;
        // Items counted as "none" do not enter the storage verdict counts, so those counts add up
        // to the items with data.
        const bool holdsData = ItemStorageName(item) != "none";
        if (!holdsData) {
            ++totals.StorageNone;
        } else {
            switch (item.Storage) {
                case svInPlace: ++totals.InPlace; break;
                case svCopiesMayRemain: ++totals.CopiesMayRemain; break;
                case svNotReachable: ++totals.NotReachable; break;
                case svUnknown: ++totals.StorageUnknown; break;
            }
        }
        // The standard's counts leave out segments and items without data, matching the "of N
        // items with data" wording.
        if (holdsData && !item.Segment) {
            ++totals.StandardWithData;
            if (item.Storage == svInPlace) ++totals.StandardInPlace;
        }
        // An item enters either the verified or the failed count only when it had a verify mode.
        if (item.Verify != vmNone) ++(item.Verified ? totals.Verified : totals.VerifyFailed);
        if (marked) {
            totals.Job.Add(item);
        } else {
            // With no item marked, a copy flagged as named is added, so the job's counts cover
            // every item.
            TShredReport named = item;
            named.Named = true;
            totals.Job.Add(named);
        }
    }
    return totals;
}

// A single failed read-back makes the whole result "failed" at once; a regular file that was never
// read back makes it "incomplete" unless a failure follows later.
std::string VerificationResult(const ErasureRecord& record) {
    if (record.Verify == vmNone) return "not verified";
    bool incomplete = false;
    for (const TShredReport& item : record.Items) {
        if (item.Verify != vmNone && !item.Verified) return "failed";
        // Only what was overwritten is read back: a file that was never reached was not verified.
        if (item.Verify == vmNone && item.Kind == platform::EntryKind::Regular) incomplete = true;
    }
    return incomplete ? "incomplete" : "verified";
}

namespace {

nlohmann::ordered_json VolumeJson(const platform::Volume& volume, bool includePaths) {
    // A mount point, or a network source, may name a client; a device node names nothing.
    const bool deviceSource = volume.Source.rfind("/dev/", 0) == 0;
    nlohmann::ordered_json object = {
        {"mount_point", includePaths ? volume.MountPoint : std::string("<path>")},
        {"type", volume.Type},
        {"source", includePaths || deviceSource ? volume.Source : std::string("<source>")},
        {"uuid", volume.Uuid},
        {"label", volume.Label},
    };
    // The drive is null when the volume carries none, so the member is always present.
    object["drive"] = volume.Drive ? DriveJson(*volume.Drive) : nlohmann::ordered_json();
    return object;
}

// The record without its checksum.
nlohmann::ordered_json RecordContent(const ErasureRecord& record) {
    const RecordTotals totals = Totals(record);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    std::optional<PathHider> hider;
    // The hider exists only when paths are left out; ItemJson receives a null pointer otherwise.
    if (!record.IncludePaths) hider.emplace(RecordPathHider(record));
    const PathHider* hide = hider ? &*hider : nullptr;
    const bool marked = MarksNamedItems(record);
    for (std::size_t i = 0; i < record.Items.size(); ++i) {
        nlohmann::ordered_json object = ItemJson(record.Items[i], hide);
        object.erase("type");
        // Every item is named when none is marked, as Totals also counts them.
        object["named"] = !marked || record.Items[i].Named;
        object["storage"] = ItemStorageName(record.Items[i]);
        const std::size_t volume = i < record.ItemVolumes.size() ? record.ItemVolumes[i] : kNoVolume;
        // An item without a file system gets null instead of an index, so "volume" is always
        // present.
        object["volume"] = volume == kNoVolume ? nlohmann::ordered_json() : nlohmann::ordered_json(volume);
        items.push_back(std::move(object));
    }
    nlohmann::ordered_json notices = nlohmann::ordered_json::array();
    for (const std::string& notice : record.Notices) notices.push_back(hide ? (*hide)(notice) : notice);
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const FieldInfo& field : FieldTable())
        if (!(record.Fields.*(field.member)).empty()) fields[field.key] = record.Fields.*(field.member);
    nlohmann::ordered_json volumes = nlohmann::ordered_json::array();
    for (const platform::Volume& volume : record.Volumes) volumes.push_back(VolumeJson(volume, record.IncludePaths));
    // Stays null when no standard applies, so "standard" is always present in the record.
    nlohmann::ordered_json standard;
    if (const std::string name = MethodStandard(record); !name.empty()) {
        standard = {{"name", name},
                    {"holds_for", "items whose storage is in place"},
                    {"items_in_place", totals.StandardInPlace},
                    {"items_with_data", totals.StandardWithData},
                    {"segments_left_out", totals.Segments}};
    }
    nlohmann::ordered_json signature;
    // An unsigned record says so in its own content, which the checksum then covers.
    if (record.Signer) {
        signature = {{"signed", true},
                     {"format", "sshsig"},
                     {"namespace", kSignatureNamespace},
                     {"signer", record.Signer->comment},
                     {"public_key", record.Signer->Line()},
                     {"fingerprint", record.Signer->Fingerprint()}};
    } else {
        signature = {{"signed", false},
                     {"note", "this record is unsigned: its checksum shows only that the file is whole, not who made it"}};
    }
    nlohmann::ordered_json certificates = nlohmann::ordered_json::array();
    for (const DriveCertificate& certificate : DriveCertificates(record))
        certificates.push_back(CertificateJson(record, certificate));
    const TEraseTotals& job = totals.Job;
    // The top-level "type" and the "sha256" member are what CheckRecordFile requires before it
    // checks anything.
    nlohmann::ordered_json content = {
        {"type", "erasure-record"},
        {"format", 4},
        {"id", record.Id},
        {"result", RunResult(record)},
        {"operation", record.Operation},
        {"start_time", record.StartTime},
        {"end_time", record.EndTime},
        {"host", record.Host},
        {"user", record.User},
        {"fields", std::move(fields)},
        {"signature", std::move(signature)},
        {"program", "Vantor"},
        {"program_version", record.ProgramVersion},
        {"method", record.Method},
        {"passes", record.Passes},
        {"standard", std::move(standard)},
        {"verify", VerifyModeName(record.Verify)},
        {"verification_result", VerificationResult(record)},
        {"paths_included", record.IncludePaths},
        {"volumes", std::move(volumes)},
        {"items", std::move(items)},
        {"certificates", std::move(certificates)},
        {"notices", std::move(notices)},
        {"totals",
         {{"items", totals.Items},
          {"done", totals.Done},
          {"failed", totals.Failed},
          {"interrupted", totals.Interrupted},
          {"segments", totals.Segments},
          {"named",
           {{"items", job.Named},
            {"erased", job.Erased},
            {"segments", job.Segments},
            {"not_found", job.NotFound},
            {"failed", job.Failed},
            {"interrupted", job.Interrupted},
            {"not_started", job.NotStarted}}},
          {"bytes", totals.Bytes},
          {"bytes_overwritten", totals.BytesOverwritten},
          {"storage_in_place", totals.InPlace},
          {"storage_copies_may_remain", totals.CopiesMayRemain},
          {"storage_not_reachable", totals.NotReachable},
          {"storage_unknown", totals.StorageUnknown},
          {"storage_none", totals.StorageNone},
          {"verified", totals.Verified},
          {"verify_failed", totals.VerifyFailed}}},
    };
    MakeValidText(content);
    return content;
}

// The digest is turned into lower-case hex, high nibble first, giving 64 characters.
std::string Sha256Hex(const std::string& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

// What a reader of the file gets back.
nlohmann::json AsRead(const nlohmann::ordered_json& document) { return nlohmann::json::parse(DumpLine(document)); }

}  // namespace

// Without "sha256", the checksum covers everything else. nlohmann::json keeps keys sorted, so the
// order of members in the file does not change the result; the dump is compact, with invalid UTF-8
// replaced, both when writing and when checking.
std::string RecordChecksum(const nlohmann::json& document) {
    nlohmann::json content = document;
    if (content.is_object()) content.erase("sha256");
    return Sha256Hex(content.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The content is dumped and parsed again first, so the checksum is taken over the same values that
// a reader of the file parses.
std::string RecordChecksum(const ErasureRecord& record) { return RecordChecksum(AsRead(RecordContent(record))); }

nlohmann::ordered_json RecordJson(const ErasureRecord& record) {
    nlohmann::ordered_json document = RecordContent(record);
    // The checksum is taken before "sha256" is added; adding it changes nothing, because
    // RecordChecksum erases that member.
    document["sha256"] = RecordChecksum(AsRead(document));
    return document;
}

namespace {

// The signer the record names, if it names one.
std::optional<std::string> NamedSigner(const nlohmann::json& document) {
    // Gives nullopt when the record does not say it is signed, and an empty string when it does
    // but names no key as a string.
    const nlohmann::json signature = document.value("signature", nlohmann::json());
    if (!signature.is_object() || signature.value("signed", false) != true) return std::nullopt;
    const nlohmann::json key = signature.value("public_key", nlohmann::json());
    return key.is_string() ? key.get<std::string>() : std::string();
}

// The key part of a ".pub" line, "ssh-ed25519 AAAA...", without its comment.
std::string KeyPart(const std::string& line) {
    // The key runs up to the second blank. Example: "ssh-ed25519 AAAA user" gives "ssh-ed25519
    // AAAA"; a line with one blank or none is returned whole.
    const std::size_t blank = line.find(' ');
    return line.substr(0, line.find(' ', blank == std::string::npos ? line.size() : blank + 1));
}

// The signature covers the file's exact bytes, not the parsed document. A missing signature file
// is an error only when the record says it is signed; otherwise the signature state is left unset.
void CheckSignature(const std::string& path, const std::string& bytes, const nlohmann::json& document, ChecksumCheck& check) {
    const std::optional<std::string> named = NamedSigner(document);
    std::ifstream in(SignatureFile(path), std::ios::binary);
    if (!in.is_open()) {
        if (named) {
            check.signature = ChecksumCheck::Missing;
            check.signatureError = "the record says it is signed, but " + SignatureFile(path) + " cannot be read: " +
                                   SystemErrorText(errno != 0 ? errno : EIO);
        }
        return;
    }
    std::ostringstream armored;
    armored << in.rdbuf();
    if (!VerifyMessage(bytes, armored.str(), check.signer, check.signatureError)) {
        check.signature = ChecksumCheck::Bad;
        return;
    }
    // A good signature by a key the content does not name: someone signed a record made by another.
    check.signature = named && KeyPart(*named) != KeyPart(check.signer.Line()) ? ChecksumCheck::OtherSigner : ChecksumCheck::Good;
    if (check.signature == ChecksumCheck::OtherSigner)
        check.signatureError = "the record names another signer (" + DisplayText(KeyPart(*named)) + ")";
}

}  // namespace

// The error is filled in and the check returned at the first problem; only a file that parses, has
// no repeated member and is a record gets checksum and signature results.
ChecksumCheck CheckRecordFile(const std::string& path) {
    ChecksumCheck check;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        check.error = SystemErrorText(errno != 0 ? errno : EIO);
        return check;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A member named twice would let a reader see one value while the checksum covers the other
    // (the parser keeps the last): such a file is no record.
    std::vector<std::set<std::string>> names;
    bool repeated = false;
    const auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) names.emplace_back();
        else if (event == Event::object_end && !names.empty()) names.pop_back();
        else if (event == Event::key && !names.empty() && !names.back().insert(parsed.get<std::string>()).second)
            repeated = true;
        // Returning true keeps every parsed value; the callback only watches.
        return true;
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.str(), watch);
    } catch (const nlohmann::json::exception& e) {
        check.error = std::string("not a JSON document: ") + e.what();
        return check;
    }
    if (repeated) {
        check.error = "a member is named twice in one object";
        return check;
    }
    if (!document.is_object() || document.value("type", nlohmann::json()) != "erasure-record" ||
        !document.contains("sha256") || !document["sha256"].is_string()) {
        check.error = "not an erasure record with a checksum (\"sha256\")";
        return check;
    }
    check.recorded = document["sha256"].get<std::string>();
    // The checksum is recomputed from the parsed document, in the same way it was made when
    // writing.
    check.computed = RecordChecksum(document);
    check.result = check.recorded == check.computed ? ChecksumCheck::Matches : ChecksumCheck::Differs;
    // The signature is checked even when the checksum differs, since it covers the raw bytes
    // independently.
    CheckSignature(path, text.str(), document, check);
    return check;
}

std::string SignatureFile(const std::string& jsonPath) { return jsonPath + ".sig"; }

namespace {

// The path a plain write to `path` would land in: a link's target, where there is one.
std::string WrittenPath(const std::string& path, platform::EntryKind& kind) {
    // Only a single link is resolved, to the path it leads to; for any other kind the path itself
    // is returned.
    kind = platform::KindOf(path);
    std::string resolved;
    if (kind == platform::EntryKind::Symlink && platform::ResolvedPath(path, resolved).ok()) {
        kind = platform::KindOf(resolved);
        return resolved;
    }
    return path;
}

// A free name beside `path`, made as a new file with `mode` (which the umask then narrows).
int CreateBeside(const std::string& path, unsigned mode, std::string& made) {
    // The 62 letters, eight drawn per name, make a collision unlikely. O_EXCL with O_NOFOLLOW
    // never opens an existing name or a link placed there; only EEXIST retries, up to 100 times,
    // and any other error returns at once.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = path + ".";
        for (int i = 0; i < 8; ++i) made += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes through `write` into the open `fd`, which this closes; 0 or the errno of what failed.
int WriteAndClose(int fd, bool sync, const std::function<int(std::FILE*)>& write) {
    // The descriptor is closed on every path: by close when fdopen fails, otherwise by fclose.
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = write(out);
    // The flush is checked separately, so buffered bytes that fail to reach the file count as a
    // failure.
    if (error == 0 && std::fflush(out) != 0) error = errno != 0 ? errno : EIO;
    // fsync runs only on request; a FIFO or terminal is written without it.
    if (error == 0 && sync && ::fsync(::fileno(out)) != 0) error = errno;
    // A failing fclose is reported only when nothing failed earlier, so the first error is kept.
    if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

}  // namespace

bool WriteWhole(const std::string& path, unsigned mode, const std::function<int(std::FILE*)>& write, std::string& error) {
    platform::EntryKind kind = platform::EntryKind::Missing;
    const std::string target = WrittenPath(path, kind);
    if (kind != platform::EntryKind::Regular && kind != platform::EntryKind::Missing) {
        // A FIFO or a terminal cannot be replaced, and there is nothing earlier in it to keep: it is
        // written as it is. Neither created nor truncated, and looked at once open: a record put
        // in its place meanwhile is replaced beside like any other, never cut short where it lies.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat opened {};
        // A negative descriptor with ENOENT means the entry vanished after it was looked at; it is
        // then handled as missing and created beside.
        if (fd < 0 ? errno != ENOENT : ::fstat(fd, &opened) != 0) {
            error = SystemErrorText(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        // A regular file found once open goes on to the replace-beside path below.
        if (fd >= 0 && !S_ISREG(opened.st_mode)) {
            const int failed = WriteAndClose(fd, false, write);
            if (failed != 0) error = SystemErrorText(failed);
            return failed == 0;
        }
        if (fd >= 0) ::close(fd);
        kind = fd >= 0 ? platform::EntryKind::Regular : platform::EntryKind::Missing;
    }
    // Over an earlier record the new file is private until it has the earlier one's permissions.
    std::string temporary;
    // Over an earlier file, the new one starts owner-only until fchmod gives it the earlier mode;
    // a new file gets `mode`, narrowed by the umask.
    const int fd = CreateBeside(target, kind == platform::EntryKind::Regular ? 0600 : mode, temporary);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    // The record replaces an earlier one with the earlier one's permissions, never wider ones.
    struct stat earlier {};
    int failed = 0;
    // Only the permission bits (07777) are copied from the earlier file; when its stat fails, the
    // new file keeps 0600.
    if (kind == platform::EntryKind::Regular && ::stat(target.c_str(), &earlier) == 0 &&
        ::fchmod(fd, earlier.st_mode & 07777) != 0) {
        failed = errno;
        ::close(fd);
    } else {
        failed = WriteAndClose(fd, true, write);
    }
    // The rename stays in the target's folder, so a reader sees either the whole earlier file or
    // the whole new one.
    if (failed == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failed = errno;
    if (failed != 0) {
        ::unlink(temporary.c_str());
        error = SystemErrorText(failed);
        return false;
    }
    // The rename itself must reach the device, or a crash could bring back the earlier record.
    platform::Folder folder;
    const std::string folderPath = platform::FolderPart(target);
    if (platform::OpenFolderPath(folderPath.empty() ? "." : folderPath, folder).ok()) (void)platform::SyncFolderHandle(folder);
    return true;
}

// A short fwrite counts as a failure, with EIO when errno gives no cause.
bool WriteWhole(const std::string& path, unsigned mode, const std::string& bytes, std::string& error) {
    return WriteWhole(path, mode, [&bytes](std::FILE* out) {
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    }, error);
}

namespace {

std::string JsonText(const ErasureRecord& record) {
    // Indented with 2 spaces and ended by a newline; these exact bytes are what WriteSignedJson
    // signs.
    return RecordJson(record).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

}  // namespace

bool WriteJson(const ErasureRecord& record, const std::string& path, std::string& error) {
    return WriteWhole(path, 0666, JsonText(record), error);
}

bool WriteSignedJson(const ErasureRecord& record, const SigningKey& key, const std::string& path, std::string& error) {
    // Signing a record that names another key, or none, is refused, since CheckSignature would
    // then report a different signer.
    if (!(record.Signer && *record.Signer == key.Public)) {
        error = "the record does not name the key that is to sign it";
        return false;
    }
    const std::string text = JsonText(record);
    // The record is written before the signature, so a signature file never describes bytes that
    // failed to land.
    if (!WriteWhole(path, 0666, text, error)) return false;
    // The signature of the bytes just written: whoever changes one of them must sign anew, with a
    // key of their own that no allowed-signers list of the organisation names.
    if (WriteWhole(SignatureFile(path), 0644, SignMessage(key, text), error)) return true;
    // The error text names the signature file, to tell it apart from a failure writing the record.
    error = SignatureFile(path) + ": " + error;
    return false;
}

}  // namespace vantor::report
