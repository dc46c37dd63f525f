// The erasure record built from reports made here: what it says of verification, and what it
// leaves out when paths must not leave the organisation.

#include <gtest/gtest.h>

#include "report/erasure_report.h"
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
