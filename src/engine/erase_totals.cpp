// How an erase is counted and what it came to: one rule for the command line, the window and the
// record, so that 7 of 8 items erased reads as 7 of 8 everywhere and never as a failure.

#include <cerrno>
#include <string>

#include "engine/erase_job.h"

namespace vantor {

// A report counts as not found only when it did not finish, failed at the opening step and carries
// ENOENT; an ENOENT at any later step is counted as Failed instead.
bool IsNotFound(const TShredReport& report) {
    return report.Outcome != soDone && report.Error == ENOENT && report.Step == ssOpen;
}

// Every report feeds the entry counters; only reports with Named set go on to the named-item
// counters that ResultOf and ResultLine read.
void TEraseTotals::Add(const TShredReport& report) {
    ++Entries;
    Bytes += report.Size;
    BytesOverwritten += report.BytesOverwritten;
    if (report.NamesMayRemain) ++NamesMayRemain;
    if (report.AttributesMayRemain) ++AttributesMayRemain;
    // A report that was never started is counted twice among the entries: once in
    // EntriesNotStarted and once in EntriesInterrupted or EntriesFailed, by its outcome.
    if (report.Step == ssNotStarted) {
        ++EntriesNotStarted;
        if (report.Outcome == soInterrupted) ++EntriesInterrupted;
        else ++EntriesFailed;
    } else if (report.Outcome == soDone) {
        ++EntriesDone;
        // Only regular files and block devices count as files erased, and only when overwritten
        // whole; a segment, folder or link that is done adds to EntriesDone alone.
        const bool data = report.Kind == platform::EntryKind::Regular || report.Kind == platform::EntryKind::BlockDevice;
        if (data && !report.Segment) ++FilesErased;
    } else if (report.Outcome == soInterrupted) {
        ++EntriesInterrupted;
    } else {
        ++EntriesFailed;
    }
    if (!report.Named) return;
    ++Named;
    // For named items, not started is a class of its own, so such an item adds to neither
    // Interrupted nor Failed.
    if (report.Step == ssNotStarted) ++NotStarted;
    else if (report.Outcome == soDone) ++(report.Segment ? Segments : Erased);
    else if (report.Outcome == soInterrupted) ++Interrupted;
    else if (IsNotFound(report)) ++NotFound;
    else ++Failed;
}

// Cancellation or any interrupted named item wins over every other count, even when all items were
// done.
TEraseResult ResultOf(const TEraseTotals& totals, bool cancelled) {
    if (cancelled || totals.Interrupted != 0) return TEraseResult::Interrupted;
    const std::uint64_t done = totals.Erased + totals.Segments;
    // A run that erased nothing proves nothing.
    if (done == 0) return TEraseResult::Failed;
    // Example: Named 8, Erased 7, NotFound 1 gives done 7, not 8, so the run is Partial and not
    // Failed.
    if (done != totals.Named) return TEraseResult::Partial;
    // When every named item is done, a single segment among them makes the whole run SegmentOnly.
    return totals.Segments != 0 ? TEraseResult::SegmentOnly : TEraseResult::Complete;
}

const char* EraseResultName(TEraseResult result) {
    switch (result) {
        case TEraseResult::Complete: return "complete";
        case TEraseResult::SegmentOnly: return "segment only";
        case TEraseResult::Partial: return "partial";
        case TEraseResult::Failed: return "failed";
        case TEraseResult::Interrupted: return "interrupted";
    }
    // Reached only for a value outside the enumerators.
    return "failed";
}

// Example: Named 8, Erased 7, NotFound 1 gives "7 of 8 erased; 1 not found". With a segment asked
// or done, the segment count leads; the singular or plural goes by Named, so 1 of 1 reads
// "segment" and 2 of 5 reads "segments".
std::string ResultLine(const TEraseTotals& totals, const TEraseOptions& options) {
    const std::string of = " of " + std::to_string(totals.Named);
    const char* verb = options.Keep ? " overwritten" : " erased";
    std::string line;
    if (totals.Segments != 0 || options.Segment) {
        line = std::to_string(totals.Segments) + of + (totals.Named == 1 ? " segment overwritten" : " segments overwritten");
        if (totals.Erased != 0) line += "; " + std::to_string(totals.Erased) + verb;
    } else {
        line = std::to_string(totals.Erased) + of + verb;
    }
    std::string rest;
    // Zero counts are left out, and the rest are joined with commas in a fixed order.
    const auto add = [&rest](std::uint64_t count, const char* what) {
        if (count == 0) return;
        rest += (rest.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(totals.NotFound, "not found");
    add(totals.Failed, "failed");
    add(totals.Interrupted, "interrupted");
    add(totals.NotStarted, "not started");
    return rest.empty() ? line : line + "; " + rest;
}

}  // namespace vantor
