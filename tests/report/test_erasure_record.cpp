// The erasure record built from reports made here: what it says of verification, of the run's
// result and the method's standard, what it leaves out when paths must not leave the
// organisation, and its checksum; the fields' config file.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "report/drive_certificate.h"
#include "report/erasure_report.h"
#include "support/fixtures.h"
#include "report/item_json.h"

namespace vantor::report {
namespace {

TShredReport File(const std::string& path, TShredOutcome outcome, TVerifyMode verify, bool verified) {
    TShredReport item;
    item.Path = path;
    item.Kind = platform::EntryKind::Regular;
    item.Outcome = outcome;
    item.Verify = verify;
    item.Verified = verified;
    return item;
}

TEST(ErasureRecord, VerificationResultFromTheItems) {
    struct Case {
        const char* name;
        TVerifyMode mode;
        std::vector<TShredReport> items;
        const char* expected;
    };
    const Case cases[] = {
        {"not asked", vmNone, {File("/a", soDone, vmNone, false)}, "not verified"},
        {"all read back", vmLastPass, {File("/a", soDone, vmLastPass, true), File("/b", soDone, vmLastPass, true)}, "verified"},
        {"one mismatch", vmLastPass, {File("/a", soDone, vmLastPass, true), File("/b", soFailed, vmLastPass, false)}, "failed"},
        {"one never reached", vmAllPasses, {File("/a", soDone, vmAllPasses, true), File("/b", soFailed, vmNone, false)}, "incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureRecord record;
        record.Verify = c.mode;
        record.Items = c.items;
        EXPECT_EQ(VerificationResult(record), c.expected);
        EXPECT_EQ(RecordJson(record)["verification_result"], c.expected);
    }
}

TEST(ErasureRecord, NoPathsLeavesNoPathInItemsReasonsOrNotices) {
    ErasureRecord record;
    record.IncludePaths = false;
    TShredReport item = File("/srv/clients/acme/contract.pdf", soDone, vmNone, false);
    item.Storage = svCopiesMayRemain;
    item.StorageReason = "loop3 is backed by /srv/images/acme.img, where sda is not rotational (SSD or flash)";
    record.Items.push_back(item);
    record.Notices.push_back("the free space of /srv/clients was trimmed (4096 bytes)");
    const std::string text = RecordJson(record).dump();
    EXPECT_EQ(text.find("/srv"), std::string::npos) << text;
    EXPECT_EQ(text.find("acme"), std::string::npos) << text;
    EXPECT_NE(text.find("loop3 is backed by <path>, where sda"), std::string::npos) << text;
    EXPECT_NE(text.find("the free space of <path> was trimmed (4096 bytes)"), std::string::npos) << text;
}

TEST(ErasureRecord, WithoutPathsKeepsWhatIsNoPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"data=journal: file data", "data=journal: file data"},
        {"read/write (/mnt/x)", "read/write (<path>)"},
        {"/a; /b: c", "<path>; <path>: c"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(WithoutPaths(text), expected) << text;
}

}  // namespace
}  // namespace vantor::report

namespace vantor::report {
namespace {

using testing::TempDir;

// A record with what makes a checksum easy to get wrong: a name that is not UTF-8, text beyond
// ASCII, a newline in a field, two items whose order matters.
ErasureRecord ProofRecord() {
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.StartTime = "2026-12-17T06:40:00+01:00";
    record.EndTime = "2026-12-17T06:41:00+01:00";
    record.MethodId = smPseudorandom;
    record.Method = "Pseudorandom data";
    record.Passes = 1;
    record.Fields.Operator = "Jürgen Weiß";
    record.Fields.Notes = "Regal 4\nKarton 7";
    TShredReport a = File(std::string("/srv/Gr\xfc\xdf" "e.txt"), soDone, vmNone, false);
    a.Size = 2000;
    TShredReport b = File("/srv/contract.pdf", soDone, vmNone, false);
    b.Size = 5000;
    record.Items = {a, b};
    return record;
}

std::string ReadAll(const std::string& path) {
    const testing::Bytes bytes = testing::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ErasureRecordChecksum, AcceptsTheRecordAsWrittenAndReformatted) {
    TempDir dir;
    const ErasureRecord record = ProofRecord();
    std::string error;
    ASSERT_TRUE(WriteJson(record, dir / "r.json", error)) << error;
    const ChecksumCheck written = CheckRecordFile(dir / "r.json");
    EXPECT_EQ(written.result, ChecksumCheck::Matches) << written.error;
    EXPECT_EQ(written.computed, RecordChecksum(record));
    EXPECT_EQ(written.computed.size(), 64u);

    // White space between the tokens is no content: a record re-indented by a tool still checks.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(ReadAll(dir / "r.json"));
    for (const int indent : {-1, 4}) {
        testing::WriteFileText(dir / "re.json", document.dump(indent));
        EXPECT_EQ(CheckRecordFile(dir / "re.json").result, ChecksumCheck::Matches) << indent;
    }
}

// Every change of content is caught: any single byte of the file replaced, and the changes a
// forger would make with a JSON tool (which leave the file well formed).
TEST(ErasureRecordChecksum, RejectsEveryChangedByteAndEveryEdit) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteJson(ProofRecord(), dir / "r.json", error)) << error;
    const std::string original = ReadAll(dir / "r.json");
    for (std::size_t i = 0; i < original.size(); ++i) {
        std::string changed = original;
        changed[i] = changed[i] == 'x' ? 'y' : 'x';
        testing::WriteFileText(dir / "c.json", changed);
        ASSERT_NE(CheckRecordFile(dir / "c.json").result, ChecksumCheck::Matches)
            << "byte " << i << " of\n" << original;
    }

    using Edit = std::function<void(nlohmann::ordered_json&)>;
    const std::pair<const char*, Edit> edits[] = {
        {"items swapped", [](auto& d) { std::swap(d["items"][0], d["items"][1]); }},
        {"an item left out", [](auto& d) { d["items"].erase(1); }},
        {"a size", [](auto& d) { d["items"][1]["size"] = 5001; }},
        {"a member added", [](auto& d) { d["verified_by"] = "nobody"; }},
        {"a field emptied", [](auto& d) { d["fields"].erase("notes"); }},
        {"the result", [](auto& d) { d["result"] = "failed"; d["totals"]["failed"] = 1; }},
        {"the checksum itself", [](auto& d) { d["sha256"] = std::string(64, '0'); }},
    };
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(original);
    for (const auto& [name, edit] : edits) {
        nlohmann::ordered_json changed = document;
        edit(changed);
        testing::WriteFileText(dir / "e.json", changed.dump(2));
        EXPECT_EQ(CheckRecordFile(dir / "e.json").result, ChecksumCheck::Differs) << name;
    }
}

TEST(ErasureRecordChecksum, WhatIsNoRecordCannotBeChecked) {
    TempDir dir;
    const std::pair<const char*, const char*> files[] = {
        {"not JSON", "{\"type\": \"erasure-record\""},
        {"no checksum", "{\"type\": \"erasure-record\", \"id\": \"x\"}"},
        {"another document", "{\"type\": \"summary\", \"sha256\": \"00\"}"},
        {"an array", "[1, 2]"},
        // Readers may show the first, the parser keeps the last: no record names a member twice.
        {"a member twice", "{\"type\": \"erasure-record\", \"items\": [{\"outcome\": \"done\", \"outcome\": \"failed\"}], "
                           "\"sha256\": \"00\"}"},
    };
    for (const auto& [name, text] : files) {
        testing::WriteFileText(dir / "f.json", text);
        const ChecksumCheck check = CheckRecordFile(dir / "f.json");
        EXPECT_EQ(check.result, ChecksumCheck::Unreadable) << name;
        EXPECT_FALSE(check.error.empty()) << name;
    }
    EXPECT_EQ(CheckRecordFile(dir / "missing.json").result, ChecksumCheck::Unreadable);
}

TShredReport Named(TShredReport item) {
    item.Named = true;
    return item;
}

TShredReport Folder(const std::string& path, TShredOutcome outcome) {
    TShredReport item = File(path, outcome, vmNone, false);
    item.Kind = platform::EntryKind::Directory;
    return item;
}

// A file of 8 KiB, or a whole device of 4 MiB, of which only `length` bytes from `offset` were
// overwritten, as keep mode with a segment leaves it: in its place, and named.
TShredReport SegmentOf(const std::string& path, std::uint64_t offset, std::uint64_t length, bool device = false) {
    TShredReport item = Named(File(path, soDone, vmNone, false));
    item.Kind = device ? platform::EntryKind::BlockDevice : platform::EntryKind::Regular;
    item.Size = device ? 4u << 20 : 8192;
    item.Segment = true;
    item.SegmentOffset = offset;
    item.SegmentLength = length;
    item.BytesOverwritten = length;
    item.LeftInPlace = true;
    item.Storage = svInPlace;
    return item;
}

TShredReport NotFound(const std::string& path) {
    TShredReport item = Named(File(path, soFailed, vmNone, false));
    item.Kind = platform::EntryKind::Missing;
    item.Step = ssOpen;
    item.Error = ENOENT;
    return item;
}

// The result counts the items the user named, by the erase job's own rule: a folder is one item
// whatever it held, a segment is no erase, and a record whose reports carry no mark of the named
// ones (an older front end's, the free-space wipe's) counts every item.
TEST(ErasureRecord, ResultAtTheTopSaysWhatTheRunCameTo) {
    TShredReport notStarted = Named(File("/c", soFailed, vmNone, false));
    notStarted.Step = ssNotStarted;
    struct Case {
        const char* name;
        std::vector<TShredReport> items;
        bool cancelled;
        const char* expected;
    };
    const Case cases[] = {
        {"all done", {File("/a", soDone, vmNone, false), File("/b", soDone, vmNone, false)}, false, "complete"},
        {"one of two failed, none marked", {File("/a", soDone, vmNone, false), File("/b", soFailed, vmNone, false)}, false,
         "partial"},
        {"one interrupted, one failed", {File("/a", soFailed, vmNone, false), File("/b", soInterrupted, vmNone, false)},
         false, "interrupted"},
        {"stopped by a signal after the last item", {File("/a", soDone, vmNone, false)}, true, "interrupted"},
        {"nothing erased", {}, false, "failed"},
        {"a named folder stayed, its files went",
         {File("/t/a", soDone, vmNone, false), File("/t/b", soDone, vmNone, false), Named(Folder("/t", soFailed))}, false,
         "failed"},
        {"a named folder went, and a named file was not found",
         {File("/t/a", soDone, vmNone, false), Named(Folder("/t", soDone)), NotFound("/gone")}, false, "partial"},
        {"a named file never reached", {Named(File("/a", soDone, vmNone, false)), notStarted}, false, "partial"},
        {"only a segment", {SegmentOf("/s", 0, 1024)}, false, "segment only"},
        {"a segment beside a whole file", {SegmentOf("/s", 0, 1024), Named(File("/a", soDone, vmNone, false))}, false,
         "segment only"},
        {"a segment that failed", {[] { TShredReport s = SegmentOf("/s", 0, 1024); s.Outcome = soFailed; return s; }()},
         false, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureRecord record;
        record.Cancelled = c.cancelled;
        record.Items = c.items;
        EXPECT_EQ(RunResult(record), c.expected);
        EXPECT_EQ(RecordJson(record)["result"], c.expected);
    }
}

// Beside the counts of every entry, the record counts the named items as the job does, and says
// of each item whether it is one of them.
TEST(ErasureRecord, TotalsCountTheNamedItems) {
    ErasureRecord record;
    record.Items = {File("/t/a", soDone, vmNone, false), File("/t/b", soFailed, vmNone, false),
                    Named(Folder("/t", soFailed)), Named(File("/x", soDone, vmNone, false)), NotFound("/gone"),
                    SegmentOf("/s", 4096, 1024)};
    const nlohmann::ordered_json json = RecordJson(record);
    EXPECT_EQ(json["format"], 4);
    const nlohmann::ordered_json& totals = json["totals"];
    EXPECT_EQ(totals["items"], 6);
    EXPECT_EQ(totals["done"], 3);
    EXPECT_EQ(totals["failed"], 3);
    EXPECT_EQ(totals["segments"], 1);
    EXPECT_EQ(totals["named"], (nlohmann::ordered_json{{"items", 4}, {"erased", 1}, {"segments", 1}, {"not_found", 1},
                                                      {"failed", 1}, {"interrupted", 0}, {"not_started", 0}}));
    std::vector<bool> named;
    for (const auto& item : json["items"]) named.push_back(item["named"]);
    EXPECT_EQ(named, (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(json["result"], "partial");
}

// The text of a PDF of the record, white space made single blanks; nullopt without pdftotext.
std::optional<std::string> PdfWords(const ErasureRecord& record, const TempDir& dir) {
    if (testing::Shell("command -v pdftotext >/dev/null") != 0) return std::nullopt;
    std::string error;
    EXPECT_TRUE(WritePdf(record, dir / "r.pdf", error)) << error;
    if (testing::Shell("pdftotext '" + dir / "r.pdf" + "' '" + dir / "r.txt" + "'") != 0) return std::string();
    const testing::Bytes bytes = testing::ReadFileBytes(dir / "r.txt");
    return std::regex_replace(std::string(bytes.begin(), bytes.end()), std::regex("\\s+"), " ");
}

// A segment overwrite is recorded as what it was: its range in the item, "segment only" at the
// top, and no standard, which describes items sanitised whole. Beside whole items the standard's
// claim leaves it out. The PDF says "Every item was erased" of a complete run only.
TEST(ErasureRecord, SegmentIsRecordedAsASegmentAndClaimsNoStandard) {
    struct Case {
        const char* name;
        std::vector<TShredReport> items;
        const char* result;
        const char* top;              // the PDF's first line after the title
        bool standard;
        int inPlace, withData;        // the standard's claim, where there is one
    };
    const Case cases[] = {
        {"the first KiB of a file", {SegmentOf("/srv/file", 0, 1024)}, "segment only",
         "Result: SEGMENT ONLY. 1 of 1 segment overwritten.", false, 0, 0},
        {"the second MiB of a device", {SegmentOf("/dev/loop9", 1 << 20, 1 << 20, true)}, "segment only",
         "Result: SEGMENT ONLY. 1 of 1 segment overwritten.", false, 0, 0},
        {"a segment beside a whole file", {SegmentOf("/srv/file", 0, 1024), [] {
             TShredReport whole = Named(File("/srv/whole", soDone, vmNone, false));
             whole.Storage = svInPlace;
             return whole;
         }()},
         "segment only", "Result: SEGMENT ONLY. 1 of 2 segments overwritten; 1 erased.", true, 1, 1},
        {"a whole file", {[] {
             TShredReport whole = Named(File("/srv/whole", soDone, vmNone, false));
             whole.Storage = svInPlace;
             return whole;
         }()},
         "complete", "Result: complete. Every item was erased.", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureRecord record;
        record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        record.MethodId = smPseudorandom;
        record.Method = "Pseudorandom data";
        record.Passes = 1;
        record.Items = c.items;
        const nlohmann::ordered_json json = RecordJson(record);
        EXPECT_EQ(json["result"], c.result);
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (!c.items[i].Segment) {
                EXPECT_FALSE(json["items"][i].contains("segment")) << json["items"][i];
                continue;
            }
            EXPECT_EQ(json["items"][i]["segment"],
                      (nlohmann::ordered_json{{"offset", c.items[i].SegmentOffset}, {"length", c.items[i].SegmentLength}}));
        }
        EXPECT_EQ(json["standard"].is_null(), !c.standard) << json["standard"];
        if (c.standard) {
            EXPECT_EQ(json["standard"]["items_in_place"], c.inPlace);
            EXPECT_EQ(json["standard"]["items_with_data"], c.withData);
            EXPECT_EQ(json["standard"]["segments_left_out"], c.items.size() - c.withData);
        }

        TempDir dir;
        const std::optional<std::string> text = PdfWords(record, dir);
        if (!text) continue;
        EXPECT_NE(text->find(c.top), std::string::npos) << *text;
        EXPECT_EQ(text->find("Every item was erased") != std::string::npos, c.result == std::string("complete")) << *text;
        EXPECT_EQ(text->find("NIST"), c.standard ? text->find("NIST SP 800-88") : std::string::npos) << *text;
        for (const TShredReport& item : c.items) {
            if (!item.Segment) continue;
            const std::string range = "bytes " + std::to_string(item.SegmentOffset) + " to " +
                                      std::to_string(item.SegmentOffset + item.SegmentLength - 1);
            EXPECT_NE(text->find(range), std::string::npos) << range << " in " << *text;
        }
    }
}

// Every result but "complete" says what was not done, in the job's words, and none of them says
// that every item was erased.
TEST(ErasureRecord, PdfNeverClaimsMoreThanTheResult) {
    const struct {
        const char* name;
        std::vector<TShredReport> items;
        bool cancelled;
        const char* top;
    } cases[] = {
        {"partial", {Named(File("/a", soDone, vmNone, false)), NotFound("/b")}, false,
         "Result: PARTIAL. 1 of 2 erased; 1 not found."},
        {"failed", {File("/t/a", soDone, vmNone, false), Named(Folder("/t", soFailed))}, false,
         "Result: FAILED. 0 of 1 erased; 1 failed."},
        {"nothing", {}, false, "Result: FAILED. Nothing was erased."},
        {"interrupted", {Named(File("/a", soDone, vmNone, false))}, true,
         "Result: INTERRUPTED. The run was stopped before it ended; 1 of 1 erased."},
        {"keep mode", {[] { TShredReport kept = Named(Folder("/t", soDone)); kept.LeftInPlace = true; return kept; }()},
         false, "Result: complete. Every item was overwritten whole and kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureRecord record;
        record.Items = c.items;
        record.Cancelled = c.cancelled;
        TempDir dir;
        const std::optional<std::string> text = PdfWords(record, dir);
        if (!text) GTEST_SKIP() << "pdftotext is not installed";
        EXPECT_NE(text->find(c.top), std::string::npos) << *text;
        EXPECT_EQ(text->find("Every item was erased"), std::string::npos) << *text;
    }
}

// Names that hold blanks, commas and colons, the characters a rule about where a path ends would
// stop at, everywhere a path can stand: an item's own path, a reason naming a file that is gone,
// the file behind a loop device (there, and gone), a mount point and a network source. Not a word
// of any of them is left in the JSON document or the PDF.
TEST(ErasureRecord, NoPathsLeavesOutPathsWithBlanksCommasAndColons) {
    TempDir dir;
    testing::MakeDirs(dir / "ACME Corp");
    const std::string backing = dir / "ACME Corp/Payroll 2026, final: v2.img";
    testing::WriteFileText(backing, "an image");
    const std::string gone = "/srv/clients/Globex, Inc: 2026/contract 7, sealed.pdf";
    const std::string mountPoint = "/mnt/Initech Ltd, Q3: archive";

    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.IncludePaths = false;
    TShredReport file = Named(File(gone, soDone, vmNone, false));
    file.Storage = svCopiesMayRemain;
    file.StorageReason = "loop3 is backed by " + backing + ", where vda is not rotational (SSD or flash)";
    TShredReport failed = Named(File(mountPoint + "/Umbrella Corp: notes, 2026.txt", soFailed, vmNone, false));
    failed.Step = ssOther;
    failed.Reason = "the storage of " + gone + " could not be checked: Permission denied";
    failed.Storage = svNotReachable;
    failed.StorageReason = "loop4 is backed by /var/images/Hooli, Inc: backup.img (deleted), where it cannot be found";
    TShredReport device = SegmentOf("/dev/loop4", 0, 1024, true);
    device.Drive = platform::Drive{};
    device.Drive->name = "loop4";
    device.Drive->path = "/dev/loop4";
    device.Drive->backingFile = "/var/images/Hooli, Inc: backup.img (deleted)";
    device.FinishReason = "zeroed through " + backing;
    device.Finish = "zero";
    record.Items = {file, failed, device};
    platform::Volume volume;
    volume.MountPoint = mountPoint;
    volume.Type = "nfs4";
    volume.Source = "fileserver:/exports/Vandelay Industries, Ltd: 2026";
    record.Volumes = {volume};
    record.ItemVolumes = {0, 0, kNoVolume};
    record.Notices = {"the free space of " + mountPoint + " was trimmed (4096 bytes)",
                      "nothing was trimmed on " + dir.Path() + "/ACME Corp: the device takes no discards"};

    const std::vector<std::string> secrets = {"ACME", "Payroll", "final", "v2.img", "Globex", "contract", "sealed",
                                              "Initech", "Q3", "archive", "Umbrella", "notes", "Hooli", "backup",
                                              "Vandelay", "Industries", "/srv", "/var", "/mnt", dir.Path()};
    const std::string json = RecordJson(record).dump();
    for (const std::string& secret : secrets) EXPECT_EQ(json.find(secret), std::string::npos) << secret << " in " << json;
    // What is no path stays readable.
    for (const char* kept : {"loop3 is backed by <path>, where vda is not rotational (SSD or flash)",
                             "the storage of <path> could not be checked: Permission denied",
                             "the free space of <path> was trimmed (4096 bytes)", "\"mount_point\":\"<path>\"",
                             "\"source\":\"<source>\""})
        EXPECT_NE(json.find(kept), std::string::npos) << kept << " in " << json;

    const std::optional<std::string> text = PdfWords(record, dir);
    if (!text) GTEST_SKIP() << "pdftotext is not installed";
    for (const std::string& secret : secrets) EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in " << *text;
    EXPECT_NE(text->find("loop3 is backed by <path>, where vda"), std::string::npos) << *text;
}

// A standard is named only where the method is the one it describes, and the claim says which
// items it holds for.
TEST(ErasureRecord, StandardOfEachMethodAndWhatItDependsOn) {
    const std::pair<std::optional<TShredMethod>, const char*> cases[] = {
        {smZeros, "NIST SP 800-88 Rev. 1 \"Clear\" (overwrite)"},
        {smPseudorandom, "NIST SP 800-88 Rev. 1 \"Clear\" (overwrite)"},
        {smRCMP, "RCMP TSSIT OPS-II (DSX)"},
        {smUSDOD_E, "US DoD 5220.22-M (E)"},
        {smUSDOD_ECE, "US DoD 5220.22-M (ECE)"},
        {smGutmann, "Gutmann's 35-pass method (1996)"},
        {std::nullopt, ""},  // the host's own data handler
    };
    for (const auto& [method, expected] : cases) {
        ErasureRecord record;
        record.MethodId = method;
        record.Passes = 1;
        TShredReport inPlace = File("/a", soDone, vmNone, false);
        inPlace.Storage = svInPlace;
        TShredReport copies = File("/b", soDone, vmNone, false);
        copies.Storage = svCopiesMayRemain;
        TShredReport folder = File("/", soDone, vmNone, false);
        folder.Kind = platform::EntryKind::Directory;
        record.Items = {inPlace, copies, folder};
        const nlohmann::ordered_json json = RecordJson(record);
        EXPECT_EQ(MethodStandard(record), expected);
        if (*expected == '\0') {
            EXPECT_TRUE(json["standard"].is_null());
            continue;
        }
        EXPECT_EQ(json["standard"]["name"], expected);
        EXPECT_EQ(json["standard"]["holds_for"], "items whose storage is in place");
        EXPECT_EQ(json["standard"]["items_in_place"], 1);
        EXPECT_EQ(json["standard"]["items_with_data"], 2);  // the folder has none
    }
}

// A folder (or link) that was never judged has no verdict, never a bare "unknown"; a file that was
// not judged stays unknown, and a folder with a reason of its own keeps it.
TEST(ErasureRecord, FoldersHaveNoneOrTheirOwnVerdict) {
    TShredReport folder = File("/d", soDone, vmNone, false);
    folder.Kind = platform::EntryKind::Directory;
    TShredReport link = folder;
    link.Kind = platform::EntryKind::Symlink;
    TShredReport judged = folder;
    judged.Storage = svCopiesMayRemain;
    judged.StorageReason = "btrfs keeps copies";
    const TShredReport file = File("/f", soFailed, vmNone, false);
    EXPECT_EQ(ItemStorageName(folder), "none");
    EXPECT_EQ(ItemStorageName(link), "none");
    EXPECT_EQ(ItemStorageName(judged), "copies may remain");
    EXPECT_EQ(ItemStorageName(file), "unknown");

    ErasureRecord record;
    record.Items = {folder, link, judged, file};
    const nlohmann::ordered_json json = RecordJson(record);
    EXPECT_EQ(json["items"][0]["storage"], "none");
    EXPECT_EQ(json["totals"]["storage_none"], 2);
    EXPECT_EQ(json["totals"]["storage_unknown"], 1);
}

TEST(RecordFieldsFile, RoundTripAndLaterFilesWin) {
    TempDir dir;
    RecordFields written;
    written.Organisation = "Müller & Söhne GmbH";
    written.Notes = "Zeile 1\nZeile 2 mit \\n wörtlich";
    written.AssetTag = "  INV-0042";  // kept as typed: padding is trimmed, inner text is not
    std::string error;
    ASSERT_TRUE(WriteFieldsFile(dir / "a/b/report.conf", written, error)) << error;
    RecordFields read;
    ASSERT_TRUE(ReadFieldsFile(dir / "a/b/report.conf", read, error)) << error;
    EXPECT_EQ(read.Organisation, written.Organisation);
    EXPECT_EQ(read.Notes, written.Notes);
    EXPECT_EQ(read.AssetTag, "INV-0042");
    EXPECT_EQ(testing::ListNames(dir / "a/b"), std::vector<std::string>{"report.conf"});  // no temporary left

    // A later file sets what it names and keeps the rest; the options come last.
    testing::WriteFileText(dir / "user.conf", "# mine\noperator = Anna\norganisation=Acme\n");
    ASSERT_TRUE(ReadFieldsFile(dir / "user.conf", read, error)) << error;
    RecordFields options;
    options.Operator = "Bernd";
    MergeFields(read, options);
    EXPECT_EQ(read.Organisation, "Acme");
    EXPECT_EQ(read.Operator, "Bernd");
    EXPECT_EQ(read.Notes, written.Notes);

    EXPECT_TRUE(ReadFieldsFile(dir / "missing.conf", read, error));
    const char* broken[] = {"operater = typo\n", "operator\n"};
    for (const char* text : broken) {
        testing::WriteFileText(dir / "bad.conf", text);
        RecordFields untouched = read;
        error.clear();
        EXPECT_FALSE(ReadFieldsFile(dir / "bad.conf", untouched, error)) << text;
        EXPECT_NE(error.find("bad.conf:1"), std::string::npos) << error;
        EXPECT_EQ(untouched.Operator, "Bernd");
    }
}

}  // namespace
}  // namespace vantor::report

namespace vantor::report {
namespace {

// A whole drive erased: the record names the drive itself (the node in /dev is on no file system
// of the erase), in the JSON and on the PDF, with the step that handed its blocks back.
TEST(ErasureRecord, WholeDriveItemNamesItsDrive) {
    TShredReport item = File("/dev/loop9", soDone, vmNone, false);
    item.Kind = platform::EntryKind::BlockDevice;
    item.Drive = platform::Drive{};
    item.Drive->name = "loop9";
    item.Drive->path = "/dev/loop9";
    item.Drive->model = "Evidence Disk 2000";
    item.Drive->serial = "SER-0042";
    item.Drive->size = 64u << 20;
    item.Drive->transport = "loop";
    item.Finish = "zero";
    item.FinishDone = true;
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    AddItem(record, item);
    EndRecord(record);
    ASSERT_EQ(record.ItemVolumes.size(), 1u);
    EXPECT_EQ(record.ItemVolumes[0], kNoVolume);
    EXPECT_TRUE(record.Volumes.empty());

    const nlohmann::ordered_json json = RecordJson(record)["items"][0];
    EXPECT_TRUE(json["volume"].is_null());
    EXPECT_EQ(json["drive"]["model"], "Evidence Disk 2000");
    EXPECT_EQ(json["drive"]["serial"], "SER-0042");
    EXPECT_EQ(json["drive"]["size"], 64u << 20);
    EXPECT_EQ(json["finish"]["step"], "zero");
    EXPECT_EQ(json["finish"]["done"], true);

    if (testing::Shell("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext is not installed";
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePdf(record, dir / "r.pdf", error)) << error;
    ASSERT_EQ(testing::Shell("pdftotext '" + dir / "r.pdf" + "' '" + dir / "r.txt" + "'"), 0);
    // The cells wrap where they must; the words are what counts.
    const std::string text = std::regex_replace(ReadAll(dir / "r.txt"), std::regex("\\s+"), " ");
    EXPECT_NE(text.find("Evidence Disk 2000, serial SER-0042, 64.0 MiB (67108864 bytes), loop"), std::string::npos) << text;
    // The summary, then the drive's certificate on a page of its own.
    EXPECT_NE(text.find("Page 1 of 2"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantor::report

namespace vantor::report {
namespace {

// The category a drive's certificate claims is the one its erase reached: Purge only where the
// drive's own erase ran and the read-back of the whole drive held; an overwrite of flash stays
// below Clear; a firmware erase whose read-back failed reaches nothing.
TEST(DriveCertificate, TheCategoryIsWhatTheEraseReached) {
    struct Case {
        const char* what;
        bool flash;
        std::optional<TShredReport::Firmware> firmware;
        const char* engineCategory;
        TShredOutcome outcome;
        const char* category;
        const char* technique;
        const char* verification;
    } cases[] = {
        {"format that held", true,
         TShredReport::Firmware{"auto", "NVMe Format NVM (user data erase)", "success", "every byte reads as zeros", true},
         "Purge", soDone, "Purge", "NVMe Format NVM (user data erase)", "verified: every byte reads as zeros"},
        {"format that left data", true,
         TShredReport::Firmware{"format-unit", "SCSI FORMAT UNIT", "success",
                                "the drive reported success but its data is still readable", false},
         "", soFailed, "none", "SCSI FORMAT UNIT", "failed: the drive reported success but its data is still readable"},
        {"overwrite of flash", true, std::nullopt, "Clear", soDone, "Clear at most", "overwrite from the host", "not verified"},
    };
    for (const Case& one : cases) {
        TShredReport item;
        item.Path = "/dev/nvme0n1";
        item.Kind = platform::EntryKind::BlockDevice;
        item.Outcome = one.outcome;
        item.Named = true;
        item.Storage = svInPlace;
        item.Drive = platform::Drive{};
        item.Drive->path = item.Path;
        item.Drive->transport = "nvme";
        item.Drive->rotational = !one.flash;
        item.FirmwareErase = one.firmware;
        item.Category = one.engineCategory;
        ErasureRecord record;
        record.Items = {item};
        const std::vector<DriveCertificate> certificates = DriveCertificates(record);
        ASSERT_EQ(certificates.size(), 1u) << one.what;
        EXPECT_EQ(certificates[0].Category, one.category) << one.what;
        EXPECT_EQ(certificates[0].Technique.rfind(one.technique, 0), 0u) << one.what << ": " << certificates[0].Technique;
        EXPECT_EQ(certificates[0].VerificationResult, one.verification) << one.what;
    }
}

// What would deceive a reader is shown as an escape, on the page and on the terminal alike: the
// controls that reorder text, the characters that draw nothing, a line break in a name, bytes
// that are not UTF-8 (as the JSON writes them, too).
TEST(UnsafeText, EveryDeceivingCharacterIsShownAsAnEscape) {
    const std::pair<std::string, std::string> cases[] = {
        {"AT\u202Eevil.exe", "AT\\u202eevil.exe"},        // right-to-left override: "ATexe.live" on the page
        {"a\u2066b\u2069c", "a\\u2066b\\u2069c"},           // isolates
        {"pay\u200Bpal", "pay\\u200bpal"},                  // zero width space
        {"bom\uFEFF", "bom\\ufeff"},
        {"soft\u00ADhyphen", "soft\\u00adhyphen"},
        {"c1\u0085line", "c1\\u0085line"},                  // next line, a C1 control
        {"tag\U000E0041", "tag\\U000e0041"},
        {"line\nbreak", "line\\x0abreak"},
        {"J\xfcrgen", "J\\xfcrgen"},
        {"back\\slash", "back\\\\slash"},
        {"Jürgen שלום", "Jürgen שלום"},                      // letters of any script stay
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(DisplayText(text), shown) << shown;
        // What is shown is text any reader takes as it stands.
        EXPECT_TRUE(IsValidUtf8(DisplayText(text))) << shown;
    }
}

TEST(UnsafeText, PdfShowsEscapesCutsLongFieldsAndNeverOverprints) {
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.Fields.AssetTag = "AT\u202Eevil.exe";
    record.Fields.Operator = "J\xfcrgen";
    record.Fields.Notes = std::string(100 * 1024, 'n');
    record.Items = {File("/srv/line\nbreak.txt", soDone, vmNone, false), File("/srv/pay\u200Bpal.pdf", soDone, vmNone, false)};
    const nlohmann::ordered_json json = RecordJson(record);
    EXPECT_EQ(json["fields"]["operator"], "J\\xfcrgen");  // the same form as on the page

    TempDir dir;
    const std::optional<std::string> text = PdfWords(record, dir);
    if (!text) GTEST_SKIP() << "pdftotext is not installed";
    for (const char* shown : {"AT\\u202eevil.exe", "J\\xfcrgen", "/srv/line\\x0abreak.txt", "/srv/pay\\u200bpal.pdf",
                              "cut here: 102400 bytes in all, in full in the JSON record"})
        EXPECT_NE(text->find(shown), std::string::npos) << shown << " in " << text->substr(0, 2000);
    EXPECT_EQ(text->find("\u202E"), std::string::npos);
    EXPECT_EQ(text->find("\u200B"), std::string::npos);
    // The notes were cut to what a page holds.
    EXPECT_LT(std::count(text->begin(), text->end(), 'n'), 3200);
}

// However long a single word, a row never runs past the page's foot.
TEST(UnsafeText, ARowTallerThanAPageIsCutAboveTheFooter) {
    ErasureRecord record;
    record.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Just under the limit of a field, but in a narrow cell, where it wraps to more lines than a
    // page has.
    record.Items = {File("/" + std::string(2990, 'w'), soDone, vmNone, false)};
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePdf(record, dir / "r.pdf", error)) << error;
    if (testing::Shell("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext is not installed";
    // Where each word lies: on every page, no word of the path reaches down to the footer.
    ASSERT_EQ(testing::Shell("pdftotext -bbox '" + dir / "r.pdf" + "' '" + dir / "r.html" + "'"), 0);
    const std::string boxes = ReadAll(dir / "r.html");
    const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = boxes.find("<page", at)) != std::string::npos; ++at) {
        const std::string page = boxes.substr(at, boxes.find("</page>", at) - at);
        double footer = 1e9;
        double lowestPath = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), word), end; it != end; ++it) {
            if ((*it)[3] == "SHA-256") footer = std::stod((*it)[1]);
            if ((*it)[3].str().find("www") != std::string::npos) lowestPath = std::max(lowestPath, std::stod((*it)[2]));
        }
        ++pages;
        EXPECT_LT(lowestPath, footer) << "page " << pages;
    }
    EXPECT_GE(pages, 1u);
}

}  // namespace
}  // namespace vantor::report
