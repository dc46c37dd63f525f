// The erasure record as a PDF: the result, the summary, the items, the signature, and a
// certificate for every whole drive.

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage.h"
#include "text/format.h"
#include "report/erasure_report.h"
#include "report/item_json.h"
#include "report/pdf_layout.h"

namespace vantor::report {

namespace {

using namespace pdf;

// Decimal with no digit grouping, so counts and byte offsets read as exact values.
std::string Number(std::uint64_t value) { return std::to_string(value); }

// Texts as the record may show them: every path left out where it must not leave the organisation.
class Shower {
public:
    // A hider is built only when the record leaves paths out; with paths included, calls only
    // escape the text for Pango markup.
    explicit Shower(const ErasureRecord& record) {
        if (!record.IncludePaths) hider_.emplace(RecordPathHider(record));
    }
    // Paths are hidden before escaping, so the hider matches the raw path text rather than its
    // markup entities.
    std::string operator()(const std::string& text) const { return Escaped(hider_ ? (*hider_)(text) : text); }

private:
    std::optional<PathHider> hider_;
};

// "bytes 0 to 1023 (1.0 KiB)"
std::string SegmentRange(const TShredReport& item) {
    // The last byte is the offset plus the length minus one, and a zero length gives the offset
    // itself instead of wrapping below it. Example: offset 1024 and length 512 give "bytes 1024 to
    // 1535".
    const std::uint64_t last = item.SegmentOffset + (item.SegmentLength == 0 ? 0 : item.SegmentLength - 1);
    return "bytes " + Number(item.SegmentOffset) + " to " + Number(last) + " (" + HumanBytes(item.SegmentLength) + ")";
}

// Builds the Result cell as Pango markup: every text taken from the item is escaped or passed
// through the Shower, while the fixed words are appended as they are.
std::string ItemResult(const ErasureRecord& record, const TShredReport& item, const Shower& shown) {
    // A finished segment item reads "segment only" instead of the done outcome's name, so an item
    // overwritten in part is never shown simply as done.
    std::string text = item.Segment && item.Outcome == soDone ? "segment only" : OutcomeName(item.Outcome);
    // For anything not done, the step where it stopped and its reason follow, with paths hidden as
    // the record requires.
    if (item.Outcome != soDone)
        text += std::string(" (") + ShredStepName(item.Step) + ": " + shown(item.Reason) + ")";
    // What was overwritten, and that the rest of the item was not.
    if (item.Segment) text += ": " + Escaped(SegmentRange(item)) + " overwritten, the rest kept";
    // "done" is never read without it.
    if (item.AttributesMayRemain) text += "; attribute values may remain (" + shown(item.AttributesReason) + ")";
    // Verification words appear only for items that had a verify mode; the bad-byte count and
    // first bad offset are added whenever the count is nonzero.
    if (item.Verify != vmNone) {
        text += item.Verified ? "; verified (" + Escaped(item.VerifyMethod) + ")" : std::string("; not verified");
        if (item.BadBytes != 0)
            text += ": " + Number(item.BadBytes) + " bad bytes from offset " + Number(item.FirstBadOffset);
    }
    // A finishing step is reported only when the item names one, with its reason if any.
    if (!item.Finish.empty()) {
        text += "; " + Escaped(item.Finish) + (item.FinishDone ? " done" : " not done");
        if (!item.FinishReason.empty()) text += " (" + shown(item.FinishReason) + ")";
    }
    // Without paths there is no Path column to carry the drive, so its identity goes into the
    // Result cell instead.
    if (item.Drive && !record.IncludePaths) text += "\nDrive: " + Escaped(DriveText(*item.Drive));
    return text;
}

// The verdict in the table, with the number of its cause: many items share one cause, which is
// written out once below the table.
std::string StorageText(const TShredReport& item, std::vector<std::string>& causes) {
    // Items without a storage reason get the plain verdict and no footnote number.
    const std::string name = ItemStorageName(item);
    if (item.StorageReason.empty()) return name;
    // A linear search keeps the order in which causes are first seen, so footnote numbers rise
    // down the table; a later item with the same reason reuses the earlier number.
    auto found = std::find(causes.begin(), causes.end(), item.StorageReason);
    if (found == causes.end()) found = causes.insert(causes.end(), item.StorageReason);
    // Numbering starts at 1 to match the notes printed after the table, where index i is shown as
    // i + 1.
    return name + " [" + Number(static_cast<std::uint64_t>(found - causes.begin() + 1)) + "]";
}

// The words of the counts: keep mode's ("overwritten") where every named item overwritten whole
// was kept, which only keep mode does.
TEraseOptions WordsOf(const ErasureRecord& record) {
    TEraseOptions words;
    // When no item is marked named, every item counts; otherwise only the named ones decide the
    // wording.
    const bool marked = MarksNamedItems(record);
    for (const TShredReport& item : record.Items) {
        // Undone items and segments say nothing about whether whole items were kept, so they are
        // skipped.
        if ((marked && !item.Named) || item.Outcome != soDone || item.Segment) continue;
        // One counted item that was not left in place returns the default words for the whole
        // record.
        if (!item.LeftInPlace) return TEraseOptions{};
        words.Keep = true;
    }
    return words;
}

// The result at the top: "complete" only when every named item was destroyed whole; anything less
// says what happened in the erase job's own words ("3 of 5 erased; 1 failed, 1 interrupted").
std::string TopResult(const ErasureRecord& record, const RecordTotals& totals) {
    // The verdict and the count line are worked out from the same totals, so the coloured title
    // and the counts after it always agree.
    const TEraseResult result = ResultOf(totals.Job, record.Cancelled);
    const TEraseOptions options = WordsOf(record);
    const std::string counts = Escaped(vantor::ResultLine(totals.Job, options)) + ".";
    // The failing verdicts share one red bold title; only the complete result gets the green one.
    const auto red = [](const char* title) { return std::string("<span foreground=\"#b00020\"><b>Result: ") + title + ".</b></span> "; };
    switch (result) {
        case TEraseResult::Complete:
            return std::string("<span foreground=\"#1a7f37\"><b>Result: complete.</b></span> ") +
                   (options.Keep ? "Every item was overwritten whole and kept." : "Every item was erased.");
        case TEraseResult::SegmentOnly:
            return red("SEGMENT ONLY") + counts +
                   " Only the range given was overwritten; the rest of each item was kept as it was.";
        case TEraseResult::Partial: return red("PARTIAL") + counts;
        case TEraseResult::Interrupted: return red("INTERRUPTED") + "The run was stopped before it ended; " + counts;
        case TEraseResult::Failed: break;
    }
    // A failure with no named items prints "Nothing was erased." instead of a count line of zeros.
    return red("FAILED") + (totals.Job.Named == 0 ? std::string("Nothing was erased.") : counts);
}

// Lays out every block in reading order; nothing is drawn yet, as Draw paginates and paints the
// pages afterwards. The totals are computed once and reused by several fields.
void Compose(Document& doc, const ErasureRecord& record) {
    const RecordTotals totals = Totals(record);
    const Shower shown(record);
    doc.Paragraph("<b>Vantor erasure report</b>", 16, 0);
    doc.Paragraph(TopResult(record, totals), 11, 6);

    doc.Heading("Summary");
    doc.Field("Record id", Escaped(record.Id));
    doc.Field("Operation", Escaped(record.Operation));
    doc.Field("Started", Escaped(record.StartTime));
    doc.Field("Ended", Escaped(record.EndTime));
    doc.Field("Host", Escaped(record.Host));
    doc.Field("User", Escaped(record.User));
    // Only fields a person filled in are listed; the notes keep their line breaks through
    // EscapedLines, while the rest are escaped as one line.
    for (const FieldInfo& field : FieldTable()) {
        const std::string& value = record.Fields.*(field.member);
        if (!value.empty()) doc.Field(field.label, field.member == &RecordFields::Notes ? EscapedLines(value) : Escaped(value));
    }
    doc.Field("Program", "Vantor " + Escaped(record.ProgramVersion));
    doc.Field("Method", Escaped(record.Method) + ", " + Counted(static_cast<std::uint64_t>(record.Passes), "pass", "passes"));
    // The standard is named only together with how many items it actually holds for, counted over
    // items with data that are not segments.
    if (const std::string standard = MethodStandard(record); !standard.empty()) {
        std::string claim = Escaped(standard) + ": holds only for items whose storage is \"in place\" (" +
                            Number(totals.StandardInPlace) + " of " + Number(totals.StandardWithData) +
                            " items with data); elsewhere copies of the data may remain.";
        // Segment items are left out of the count above, and the sentence chooses "does" or "do"
        // for one or several of them.
        if (totals.Segments != 0)
            claim += " " + Counted(totals.Segments, "item", "items") + " of which only a segment was overwritten " +
                     (totals.Segments == 1 ? "does" : "do") + " not count.";
        doc.Field("Standard", claim);
    }
    doc.Field("Verification", std::string(VerifyModeName(record.Verify)) + ": " + Escaped(VerificationResult(record)));
    doc.Field("Items", Number(totals.Items) + ": " + Number(totals.Done) + " done, " + Number(totals.Failed) +
                           " failed, " + Number(totals.Interrupted) + " interrupted" +
                           (totals.Segments != 0 ? "; " + Number(totals.Segments) + " of the done only a segment" : ""));
    doc.Field("Named items", Escaped(vantor::ResultLine(totals.Job, WordsOf(record))));
    doc.Field("Bytes", Escaped(HumanBytes(totals.Bytes)) + " in the items, " + Escaped(HumanBytes(totals.BytesOverwritten)) +
                           " written over all passes");
    doc.Field("Storage", Number(totals.InPlace) + " in place, " + Number(totals.CopiesMayRemain) +
                             " copies may remain, " + Number(totals.NotReachable) + " not reachable, " +
                             Number(totals.StorageUnknown) + " unknown, " + Number(totals.StorageNone) +
                             " without data of their own (folders, links)");
    // Notices go through the Shower, so any path in them is hidden like the rest of the record.
    for (const std::string& notice : record.Notices) doc.Field("Notice", shown(notice));

    if (!record.Volumes.empty()) {
        doc.Heading("File systems");
        for (std::size_t i = 0; i < record.Volumes.size(); ++i) {
            const platform::Volume& volume = record.Volumes[i];
            // Without paths the mount point becomes a placeholder, but a source under /dev/ is
            // still shown, as in the JSON record.
            std::string text = (record.IncludePaths ? Escaped(volume.MountPoint) : "&lt;path&gt;") + " (" + Escaped(volume.Type) + ")";
            const bool deviceSource = volume.Source.rfind("/dev/", 0) == 0;
            text += ", " + (record.IncludePaths || deviceSource ? Escaped(volume.Source) : std::string("&lt;source&gt;"));
            if (!volume.Uuid.empty()) text += ", UUID " + Escaped(volume.Uuid);
            if (!volume.Label.empty()) text += ", label " + Escaped(volume.Label);
            if (volume.Drive) text += "\nDrive: " + Escaped(DriveText(*volume.Drive));
            // The labels [F1], [F2], … are the ones the Storage column refers to.
            doc.Field("[F" + Number(i + 1) + "]", text);
        }
    }

    doc.Heading("Items");
    // The number column has a fixed width of 28; the rest is shared by fractions that sum to 1 in
    // both layouts: 0.38 + 0.08 + 0.10 + 0.20 + 0.24 with paths, and 0.08 + 0.10 + 0.50 + 0.32
    // without.
    std::vector<std::pair<std::string, double>> columns = {{"#", 28}};
    const double rest = kBodyWidth - 28;
    if (record.IncludePaths) columns.push_back({"Path", rest * 0.38});
    columns.push_back({"Kind", rest * 0.08});
    columns.push_back({"Size", rest * 0.10});
    columns.push_back({"Result", record.IncludePaths ? rest * 0.20 : rest * 0.50});
    columns.push_back({"Storage", record.IncludePaths ? rest * 0.24 : rest * 0.32});
    const int table = doc.Table(columns);
    std::vector<std::string> causes;
    for (std::size_t i = 0; i < record.Items.size(); ++i) {
        const TShredReport& item = record.Items[i];
        std::vector<std::string> cells = {Number(i + 1)};
        if (record.IncludePaths) {
            // A whole drive is named by what it is, beside the node it was reached through.
            cells.push_back(Escaped(item.Path) + (item.Drive ? "\nDrive: " + Escaped(DriveText(*item.Drive)) : ""));
        }
        cells.push_back(KindName(item.Kind));
        cells.push_back(Escaped(HumanBytes(item.Size)));
        cells.push_back(ItemResult(record, item, shown));
        std::string storage = StorageText(item, causes);
        // Items with no entry in ItemVolumes are treated as having no file system.
        const std::size_t volume = i < record.ItemVolumes.size() ? record.ItemVolumes[i] : kNoVolume;
        // The reference to a file system is added only when more than one is listed; index 0
        // prints as [F1] to match the headings above.
        if (volume != kNoVolume && record.Volumes.size() > 1) storage += " on [F" + Number(volume + 1) + "]";
        // The whole storage text, footnote number included, is escaped once here.
        cells.push_back(Escaped(storage));
        doc.TableLine(table, cells);
    }
    // Each distinct cause is written out once, in the order its number was given.
    for (std::size_t i = 0; i < causes.size(); ++i)
        doc.Paragraph("[" + Number(i + 1) + "] " + shown(causes[i]), 8);
    if (!record.IncludePaths) doc.Paragraph("Paths are left out of this record.", 8);

    // The checksum printed here is the same one that the footer of every page repeats.
    doc.Paragraph("Checksum (SHA-256 of the JSON record; vantor-cli --check-report FILE.json prints it):", 9, 14, true);
    doc.Paragraph("<tt>" + RecordChecksum(record) + "</tt>", 9, 1);
    doc.Heading("Signature of the record");
    doc.Paragraph(SignatureMarkup(record), 9, 2);
    // Blank lines are left for a handwritten signature and name beside the digital one.
    doc.Paragraph("Signature: ______________________________   Date: ____________________", 9, 30);
    doc.Paragraph("Name: _______________________________________", 9, 14);
    // The certificates come after the signature block, one for each whole drive.
    ComposeCertificates(doc, record);
}

// Carries the output file and the first write error across cairo's callback, which receives only a
// void pointer.
struct Sink {
    std::FILE* file = nullptr;
    int error = 0;
};

// After the first failure no more bytes are written, and every later call reports a write error to
// cairo. An errno of zero becomes EIO, so a failure never looks like success.
cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<Sink*>(closure);
    if (sink->error == 0 && std::fwrite(data, 1, length, sink->file) != length) sink->error = errno != 0 ? errno : EIO;
    return sink->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The whole document into `file`; 0, or the errno of what failed (EIO where cairo names no
// system error, with its own words in `cairoError`).
int Draw(const ErasureRecord& record, std::FILE* file, std::string& cairoError) {
    Sink sink;
    sink.file = file;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteBytes, &sink, kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, ("Vantor erasure report " + record.Id).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, ("Vantor " + record.ProgramVersion).c_str());
    cairo_t* cr = cairo_create(surface);
    {
        Document doc(cr);
        Compose(doc, record);
        // Pagination must follow Compose, because every footer needs the total page count for
        // "Page n of m".
        const int pages = doc.Paginate();
        const std::string checksum = RecordChecksum(record);
        // Each page gets the header and a rule below it, then its body, then the checksum footer
        // and the page number.
        for (int page = 0; page < pages; ++page) {
            const Layout header =
                doc.Text("Vantor erasure report <b>" + Escaped(record.Id) + "</b>", kBodyWidth, 8);
            doc.DrawAt(header, kMargin, kMargin);
            cairo_set_line_width(cr, 0.5);
            cairo_move_to(cr, kMargin, kMargin + kHeaderHeight - 8);
            cairo_line_to(cr, kPageWidth - kMargin, kMargin + kHeaderHeight - 8);
            cairo_stroke(cr);
            doc.DrawPage(static_cast<std::size_t>(page));
            // The footer is 80 narrower than the body, leaving room for the right-aligned page
            // number box of width 80 at the right margin.
            const Layout footer = doc.Text("SHA-256 of the JSON record: " + checksum, kBodyWidth - 80, 7);
            doc.DrawAt(footer, kMargin, kPageHeight - kMargin - 12);
            Layout number = doc.Text("Page " + std::to_string(page + 1) + " of " + std::to_string(pages), 80, 8);
            pango_layout_set_alignment(number.get(), PANGO_ALIGN_RIGHT);
            doc.DrawAt(number, kPageWidth - kMargin - 80, kPageHeight - kMargin - 12);
            cairo_show_page(cr);
        }
    }
    // Finishing the surface flushes the remaining output through WriteBytes, so the status is read
    // only after finishing and before destroying the surface.
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // A write error from the sink comes first, since it carries the system's errno; any other
    // cairo failure maps to EIO, with cairo's own text.
    if (sink.error != 0) return sink.error;
    if (status == CAIRO_STATUS_SUCCESS) return 0;
    cairoError = cairo_status_to_string(status);
    return EIO;
}

}  // namespace

// WriteWhole writes a new file beside the target and renames it over the target, so a failed
// drawing leaves any earlier file as it was. When cairo named the failure, its words replace the
// generic error text.
bool WritePdf(const ErasureRecord& record, const std::string& path, std::string& error) {
    std::string cairoError;
    const bool written = WriteWhole(path, 0666, [&](std::FILE* file) { return Draw(record, file, cairoError); }, error);
    if (!written && !cairoError.empty()) error = cairoError;
    return written;
}

}  // namespace vantor::report
