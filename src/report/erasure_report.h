#pragma once
// The erasure record: what was destroyed, when, how and with what result, as a JSON document and
// as a readable PDF that a user can keep or hand to a client or an auditor. One module for the
// window and the command line alike; it uses Qt's GUI module for the PDF (QPdfWriter, which works
// on the offscreen platform) and never Qt Widgets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/report.h"
#include "engine/shredder.h"

namespace vantor::report {

struct ErasureRecord {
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
};

// What the items of a record came to.
struct RecordTotals {
    std::uint64_t Items = 0;
    std::uint64_t Done = 0;
    std::uint64_t Failed = 0;
    std::uint64_t Interrupted = 0;
    std::uint64_t Bytes = 0;             // the items' sizes
    std::uint64_t BytesOverwritten = 0;  // over all passes
    std::uint64_t InPlace = 0;           // items by storage verdict
    std::uint64_t CopiesMayRemain = 0;
    std::uint64_t NotReachable = 0;
    std::uint64_t StorageUnknown = 0;
    std::uint64_t Verified = 0;          // items whose verified passes read back as written
    std::uint64_t VerifyFailed = 0;      // items verified that did not
};
RecordTotals Totals(const ErasureRecord& record);

// "not verified", "verified", "failed" (some item did not read back as written) or "incomplete"
// (verification was asked for, but some item was never read back: failed or interrupted before).
std::string VerificationResult(const ErasureRecord& record);

// The record as the JSON document WriteJson writes.
nlohmann::ordered_json RecordJson(const ErasureRecord& record);

// Start time, host, user and program version of a record begun now.
ErasureRecord BeginRecord(const TShredder& shredder);
// The end time, now.
void EndRecord(ErasureRecord& record);

// The record as one JSON document. False with `error` set when the file cannot be written.
bool WriteJson(const ErasureRecord& record, const std::string& path, std::string& error);
// The record as a PDF: a title, the summary, the table of items and a line for a signature.
// Needs a QGuiApplication (the offscreen platform will do). False with `error` set on failure.
bool WritePdf(const ErasureRecord& record, const std::string& path, std::string& error);

// A QGuiApplication for a program that has none (the command line), for as long as it lives: on
// the offscreen platform unless QT_QPA_PLATFORM names another. Make it only when a PDF is wanted,
// and after everything else is printed: Qt sets the C library's locale from the environment.
class PdfSession {
public:
    PdfSession();
    ~PdfSession();
    PdfSession(const PdfSession&) = delete;
    PdfSession& operator=(const PdfSession&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantor::report
