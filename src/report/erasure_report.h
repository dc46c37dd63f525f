#pragma once
// The erasure record: what was destroyed, when, how and with what result, as a JSON document and
// as a readable PDF that a user can keep or hand to a client or an auditor. One module for the
// window and the command line alike; it uses Qt's GUI module for the PDF (QPdfWriter, which works
// on the offscreen platform) and never Qt Widgets.

#include <cstdint>
#include <string>
#include <vector>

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
};

// Start time, host, user and program version of a record begun now.
ErasureRecord BeginRecord(const TShredder& shredder);
// The end time, now.
void EndRecord(ErasureRecord& record);

// The record as one JSON document. False with `error` set when the file cannot be written.
bool WriteJson(const ErasureRecord& record, const std::string& path, std::string& error);
// The record as a PDF: a title, the summary, the table of items and a line for a signature.
// Needs a QGuiApplication (the offscreen platform will do). False with `error` set on failure.
bool WritePdf(const ErasureRecord& record, const std::string& path, std::string& error);

}  // namespace vantor::report
