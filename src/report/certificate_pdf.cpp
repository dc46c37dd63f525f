// The certificate of sanitization of each whole drive, laid out as the sample certificate of
// NIST SP 800-88 Rev. 1 is: who performed it, the media, what was done and what it reached, where
// the media goes, and the signatures of the person and of the validator, by hand.

#include <optional>

#include "report/drive_certificate.h"
#include "report/erasure_report.h"
#include "report/item_json.h"
#include "report/pdf_layout.h"

namespace vantor::report::pdf {

namespace {

// This text replaces any operator-filled field left empty.
constexpr const char* kNotGiven = "not given";

// A field a person fills: "not given" where nobody did, never an empty line that reads as nothing
// to say.
std::string Given(const std::string& value) { return value.empty() ? kNotGiven : Escaped(value); }

// Leaves blank lines on the printed page for a signature and a date written by hand.
void HandSignature(Document& doc) {
    doc.Paragraph("Signature: ______________________________   Date: ____________________", 9, 16);
}

// Operator fields pass through Given, so empty ones read "not given". The account and host come
// from the record itself; they are only escaped, never replaced, so an empty one prints as
// nothing.
void Person(Document& doc, const ErasureRecord& record) {
    const RecordFields& fields = record.Fields;
    doc.Heading("Person performing sanitization");
    doc.Field("Name", Given(fields.Operator));
    doc.Field("Title", Given(fields.OperatorTitle));
    doc.Field("Organisation", Given(fields.Organisation));
    doc.Field("Location", Given(fields.Location));
    doc.Field("Phone or contact", Given(fields.Phone));
    doc.Field("Account and host", Escaped(record.User) + " on " + Escaped(record.Host));
}

// Drive facts are only escaped, because DriveCertificates already puts kNotReported in for missing
// ones. The media type alone passes through hide, since it can name a loop device's backing file.
void Media(Document& doc, const ErasureRecord& record, const DriveCertificate& certificate, const PathHider* hide) {
    const RecordFields& fields = record.Fields;
    doc.Heading("Media information");
    doc.Field("Device", Escaped(certificate.Device));
    doc.Field("Manufacturer", Escaped(certificate.Manufacturer));
    doc.Field("Model", Escaped(certificate.Model));
    doc.Field("Serial number", Escaped(certificate.Serial));
    doc.Field("Property number", Given(fields.AssetTag));
    doc.Field("Media type", Escaped(hide ? (*hide)(certificate.MediaType) : certificate.MediaType));
    doc.Field("Interface", Escaped(certificate.Interface));
    doc.Field("Size", Escaped(HumanBytes(certificate.Size)) + " (" + std::to_string(certificate.Size) + " bytes)");
    doc.Field("Media source", Given(fields.MediaSource));
    doc.Field("Classification", Given(fields.Classification));
    doc.Field("Data backed up", Given(fields.DataBackedUp));
    doc.Field("Backup location", Given(fields.BackupLocation));
}

void Sanitization(Document& doc, const ErasureRecord& record, const DriveCertificate& certificate, const PathHider* hide) {
    // Applies the path hider, when there is one, before escaping. It is used for the texts that
    // can carry a path or a reason: the category note, the device's report and the outcome.
    const auto shown = [hide](const std::string& text) { return Escaped(hide ? (*hide)(text) : text); };
    doc.Heading("Sanitization details");
    // Any category but "none" is printed in bold. "none" is also wrapped in a span with its own
    // foreground colour, so a certificate that reached nothing stands out.
    const bool reached = certificate.Category != "none";
    doc.Field("Category", std::string(reached ? "<b>" : "<span foreground=\"#b00020\"><b>") + Escaped(certificate.Category) +
                              (reached ? "</b>" : "</b></span>") + ": " + shown(certificate.CategoryNote));
    doc.Field("Method type", Escaped(certificate.MethodType));
    doc.Field("Technique", Escaped(certificate.Technique));
    doc.Field("Tool used", "Vantor " + Escaped(record.ProgramVersion));
    doc.Field("Reported by the device", shown(certificate.DeviceReported));
    doc.Field("Result", shown(certificate.Outcome));
    doc.Field("Verification method", Escaped(certificate.VerificationMethod));
    doc.Field("Compared", Escaped(certificate.VerificationCompared));
    doc.Field("Verification result", Escaped(certificate.VerificationResult));
    doc.Field("Date", Escaped(record.StartTime) + " to " + Escaped(record.EndTime));
    // A duration of zero or less reads "not measured" instead of "0.0 s".
    doc.Field("Duration", certificate.Seconds > 0 ? Escaped(DurationText(certificate.Seconds)) : "not measured");
    doc.Field("Throughput", Escaped(ThroughputText(certificate)));
    doc.Field("Classification after", Given(record.Fields.PostClassification));
    // Notes are optional and are left out when empty rather than reading "not given". EscapedLines
    // is used because notes may span several lines.
    if (!record.Fields.Notes.empty()) doc.Field("Notes", EscapedLines(record.Fields.Notes));
}

// Takes the same fields as Person, but from the validator's entries, and ends with its own
// hand-signature line.
void Validation(Document& doc, const RecordFields& fields) {
    doc.Heading("Validation");
    doc.Field("Name", Given(fields.Validator));
    doc.Field("Title", Given(fields.ValidatorTitle));
    doc.Field("Organisation", Given(fields.ValidatorOrganisation));
    doc.Field("Location", Given(fields.ValidatorLocation));
    doc.Field("Phone or contact", Given(fields.ValidatorPhone));
    HandSignature(doc);
}

}  // namespace

std::string SignatureMarkup(const ErasureRecord& record) {
    // Without a Signer, the summary says plainly that the checksum shows the record is whole but
    // not who made it.
    if (!record.Signer) {
        return "<span foreground=\"#b00020\"><b>UNSIGNED.</b></span> No signature covers this record. Its checksum "
               "shows only that the JSON record is whole, not who made it: whoever holds the file can change it and "
               "compute the checksum anew.";
    }
    // An empty JSON name or key comment prints as FILE.json or NAME, so the verify command built
    // below never has an empty argument.
    const std::string json = record.JsonName.empty() ? std::string("FILE.json") : record.JsonName;
    const std::string name = record.Signer->comment.empty() ? std::string("NAME") : record.Signer->comment;
    // The fingerprint on a line of its own: a line broken inside it would make it hard to compare.
    return "<b>Signed</b> by " + Escaped(name) + " with the Ed25519 key\n<tt>" + Escaped(record.Signer->Fingerprint()) +
           "</tt>\nThe signature in " + Escaped(SignatureFile(json)) + " covers every byte of the JSON record " +
           Escaped(json) + ". Anyone can check it with OpenSSH, without Vantor, given the organisation's list of its "
           "keys (allowed_signers):\n<tt>ssh-keygen -Y verify -f allowed_signers -I " + Escaped(name) + " -n " +
           kSignatureNamespace + " -s " + Escaped(SignatureFile(json)) + " &lt; " + Escaped(json) +
           "</tt>\nor with vantor-cli --check-report " + Escaped(json) + ".";
}

// Adds one page per whole-drive item, in record order. A record with no drive items adds no pages.
void ComposeCertificates(Document& doc, const ErasureRecord& record) {
    // The hider is built once, only when the record leaves paths out, and every page shares it.
    // The pointer stays null otherwise, which Media and Sanitization check.
    std::optional<PathHider> hider;
    if (!record.IncludePaths) hider.emplace(RecordPathHider(record));
    const PathHider* hide = hider ? &*hider : nullptr;
    for (const DriveCertificate& certificate : DriveCertificates(record)) {
        doc.NewPage();
        doc.Paragraph("<b>Certificate of sanitization</b>", 15, 0);
        // Item is a zero-based index into the record, so the first item prints as "item 1".
        doc.Paragraph("Drive " + Escaped(certificate.Device) + ", item " + std::to_string(certificate.Item + 1) +
                          " of erasure record " + Escaped(record.Id) + ". " +
                          (record.Signer ? "The JSON record is signed by " + Escaped(record.Signer->comment) +
                                               " with the key <tt>" + Escaped(record.Signer->Fingerprint()) +
                                               "</tt>; its summary says how to check it."
                                         : std::string("<b>The JSON record is UNSIGNED</b>; its summary says what that "
                                                       "means.")),
                      8, 2);
        Person(doc, record);
        Media(doc, record, certificate, hide);
        Sanitization(doc, record, certificate, hide);
        // After the sanitization details come the media's destination, the performer's hand
        // signature, and then the validator's section.
        doc.Heading("Media destination");
        doc.Field("After sanitization", Given(record.Fields.Destination));
        doc.Heading("Signature of the person performing sanitization");
        HandSignature(doc);
        Validation(doc, record.Fields);
    }
}

}  // namespace vantor::report::pdf
