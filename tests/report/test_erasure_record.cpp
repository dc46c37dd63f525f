// The erasure record built from reports made here: what it says of verification, of the run's
// result and the method's standard, what it leaves out when paths must not leave the
// organisation, and its checksum; the fields' config file.

#include <functional>
#include <regex>
#include <optional>

#include <gtest/gtest.h>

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

TEST(ErasureRecord, ResultAtTheTopSaysWhatTheRunCameTo) {
    struct Case {
        const char* name;
        std::vector<TShredOutcome> outcomes;
        bool cancelled;
        const char* expected;
    };
    const Case cases[] = {
        {"all done", {soDone, soDone}, false, "complete"},
        {"one failed", {soDone, soFailed}, false, "failed"},
        {"one interrupted, one failed", {soFailed, soInterrupted}, false, "interrupted"},
        {"stopped by a signal after the last item", {soDone}, true, "interrupted"},
        {"nothing erased", {}, false, "failed"},
    };
    for (const Case& c : cases) {
        ErasureRecord record;
        record.Cancelled = c.cancelled;
        for (TShredOutcome outcome : c.outcomes) record.Items.push_back(File("/a", outcome, vmNone, false));
        EXPECT_EQ(RunResult(record), c.expected) << c.name;
        EXPECT_EQ(RecordJson(record)["result"], c.expected) << c.name;
    }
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
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantor::report
