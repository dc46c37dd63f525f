/*
 * Converts drives, reports, drive-erase options and progress to and from the JSON objects that the
 * helper and its caller exchange. Two field-list macros drive both directions of the drive and
 * report conversions. A field listed once is written under its own member name by the To functions
 * and read back by the From functions through Read. Read leaves a member at its default when its
 * key is absent. Only DriveOptionsFromWire checks values: it throws std::invalid_argument on an
 * out-of-range value, and nlohmann's at() throws on a missing required key.
 */
#include "privileged/wire.h"

#include <stdexcept>

namespace vantor::privileged {

namespace {

// Every field of a report, each sent as it stands.
#define VANTOR_REPORT_FIELDS(X)                                                                              \
    X(Path) X(Kind) X(Outcome) X(Step) X(Error) X(Reason) X(Size) X(BytesOverwritten) X(DataBytes)             \
    X(PassesCompleted) X(PassesTotal) X(OtherNames) X(LeftInPlace) X(Segment) X(SegmentOffset) X(SegmentLength) \
    X(Named) X(AttributesDestroyed) X(AttributesMayRemain) X(AttributesReason) X(NamesMayRemain) X(NamesReason) \
    X(Storage) X(StorageReason) X(Verify) X(Verified) X(VerifyMethod) X(FirstBadOffset) X(BadBytes) X(Finish)  \
    X(FinishDone) X(FinishReason) X(Category) X(Seconds)

// Each name here is both the member of platform::Drive and its JSON key. Renaming a member
// therefore changes the wire format, and the helper and its caller must both be built with the
// same list.
#define VANTOR_DRIVE_FIELDS(X)                                                                                   \
    X(name) X(path) X(device) X(size) X(model) X(serial) X(vendor) X(transport) X(rotational) X(removable)     \
    X(readOnly) X(discard) X(backingFile) X(holdsSystem)

// Copies the key's value into the field only when the key is present, so a shorter message leaves
// the other members at their defaults. A key that is present but has the wrong JSON type still
// throws from get_to.
template <typename T>
void Read(const nlohmann::json& wire, const char* name, T& field) {
    if (const auto found = wire.find(name); found != wire.end()) found->get_to(field);
}

}  // namespace

nlohmann::json DriveToWire(const platform::Drive& drive) {
    nlohmann::json wire;
// #f turns the member name into a string, so drive.model goes out under the key "model".
#define VANTOR_PUT(f) wire[#f] = drive.f;
    VANTOR_DRIVE_FIELDS(VANTOR_PUT)
#undef VANTOR_PUT
    return wire;
}

platform::Drive DriveFromWire(const nlohmann::json& wire) {
    platform::Drive drive;
#define VANTOR_GET(f) Read(wire, #f, drive.f);
    VANTOR_DRIVE_FIELDS(VANTOR_GET)
#undef VANTOR_GET
    return drive;
}

// Report fields go out flat under their member names. The optional Drive and FirmwareErase are
// nested objects, written only when set, so their absence on the wire reads back as an empty
// optional.
nlohmann::json ReportToWire(const TShredReport& report) {
    nlohmann::json wire;
#define VANTOR_PUT(f) wire[#f] = report.f;
    VANTOR_REPORT_FIELDS(VANTOR_PUT)
#undef VANTOR_PUT
    if (report.Drive) wire["Drive"] = DriveToWire(*report.Drive);
    if (report.FirmwareErase) {
        const TShredReport::Firmware& firmware = *report.FirmwareErase;
        wire["FirmwareErase"] = {{"Asked", firmware.Asked},         {"Command", firmware.Command},
                                 {"Answer", firmware.Answer},       {"ReadBack", firmware.ReadBack},
                                 {"ReadBackHeld", firmware.ReadBackHeld}};
    }
    return wire;
}

TShredReport ReportFromWire(const nlohmann::json& wire) {
    TShredReport report;
#define VANTOR_GET(f) Read(wire, #f, report.f);
    VANTOR_REPORT_FIELDS(VANTOR_GET)
#undef VANTOR_GET
    if (const auto drive = wire.find("Drive"); drive != wire.end()) report.Drive = DriveFromWire(*drive);
    if (const auto firmware = wire.find("FirmwareErase"); firmware != wire.end()) {
        // emplace engages the optional before any key is read. A FirmwareErase object with no keys
        // still yields a present firmware record whose members keep their defaults.
        TShredReport::Firmware& into = report.FirmwareErase.emplace();
        Read(*firmware, "Asked", into.Asked);
        Read(*firmware, "Command", into.Command);
        Read(*firmware, "Answer", into.Answer);
        Read(*firmware, "ReadBack", into.ReadBack);
        Read(*firmware, "ReadBackHeld", into.ReadBackHeld);
    }
    return report;
}

// Enums travel as their integer values, so both sides must be built from the same enum order.
nlohmann::json DriveOptionsToWire(const TEraseOptions& options) {
    return {{"method", static_cast<int>(options.Method)},
            {"passes", options.Passes},
            {"finish", static_cast<int>(options.Finish)},
            {"verify", static_cast<int>(options.Verify)},
            {"firmware", static_cast<int>(options.Firmware)}};
}

// Every value is checked against its enum's range before any cast, so method 99, for example,
// throws instead of becoming an out-of-range enumerator. Firmware alone is optional; when absent
// it defaults to 0, which the range check accepts.
TEraseOptions DriveOptionsFromWire(const nlohmann::json& wire) {
    TEraseOptions options;
    const int method = wire.at("method").get<int>();
    const int finish = wire.at("finish").get<int>();
    const int verify = wire.at("verify").get<int>();
    const int firmware = wire.value("firmware", 0);
    options.Passes = wire.at("passes").get<std::int32_t>();
    if (method < smZeros || method > smGutmann) throw std::invalid_argument("unknown method");
    if (finish < 0 || finish > static_cast<int>(TDriveFinish::Discard)) throw std::invalid_argument("unknown last step");
    if (verify < vmNone || verify > vmAllPasses) throw std::invalid_argument("unknown verification");
    // Passes must lie in 1 to 1000: 0 or 1001 throws.
    if (options.Passes < 1 || options.Passes > 1000) throw std::invalid_argument("pass count out of range");
    if (firmware < 0 || firmware > static_cast<int>(TFirmwareAsk::FormatUnit))
        throw std::invalid_argument("unknown erase of the drive's own");
    options.Method = static_cast<TShredMethod>(method);
    options.Finish = static_cast<TDriveFinish>(finish);
    options.Verify = static_cast<TVerifyMode>(verify);
    options.Firmware = static_cast<TFirmwareAsk>(firmware);
    // Device is set here, not read from the wire, so options decoded by this function always
    // describe a whole-device erase.
    options.Device = true;
    return options;
}

// The atomics are loaded one by one, not as one snapshot. The device number is included so that
// the reader knows which drive the line is about.
nlohmann::json ProgressToWire(const platform::Drive& drive, const TDriveProgress& progress) {
    return {{"device", drive.device},       {"done", progress.Done.load()},
            {"total", progress.Total.load()}, {"pass", progress.Pass.load()},
            {"passes", progress.Passes.load()}, {"verifying", progress.Verifying.load()},
            {"finishing", progress.Finishing.load()}, {"finished", progress.Finished.load()},
            {"firmware", progress.Firmware.load()}};
}

// A missing key resets its atomic to zero or false instead of keeping the old value. The device
// key is not read here, so the caller must pick the TDriveProgress to fill.
void ProgressFromWire(const nlohmann::json& wire, TDriveProgress& progress) {
    progress.Done = wire.value("done", std::uint64_t{0});
    progress.Total = wire.value("total", std::uint64_t{0});
    progress.Pass = wire.value("pass", 0);
    progress.Passes = wire.value("passes", 0);
    progress.Verifying = wire.value("verifying", false);
    progress.Finishing = wire.value("finishing", false);
    progress.Finished = wire.value("finished", false);
    progress.Firmware = wire.value("firmware", false);
}

}  // namespace vantor::privileged
