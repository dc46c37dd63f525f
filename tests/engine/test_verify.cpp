// Reading passes back: a verified erase reads exactly what the last pass wrote from the device, a
// pass that did not land fails the item (which then stays), and the read back can be cancelled.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::WriteFilled;

// More than two of the windows the read back reads ahead in, the last block a short one.
constexpr std::size_t kFileSize = 9 * 1048576 + 5000;
constexpr std::size_t kInTheShortBlock = 9 * 1048576 + 100;

struct Recorded {
    std::vector<TShredReport> reports;
    void Attach(TShredder& shredder) {
        shredder.OnItemReport = [this](TShredder&, const TShredReport& report) { reports.push_back(report); };
    }
};

// The RCMP method's last pass is a stamp of a moment we choose: text no file holds by chance.
void StampAt1999(TShredder& shredder) {
    shredder.IntMethod = smRCMP;
    shredder.LocalNow = [] { return TLocalDateTime{1999, 12, 31, 23, 59, 58}; };
    shredder.DecimalSeparator = [] { return '.'; };
}

TEST(Verify, ALastPassReadsBackFromTheDeviceAsWritten) {
    testing::LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string file = image.MountPoint() + "/ledger.bin";
    WriteFilled(file, kFileSize, 'L');
    TShredder shredder;
    StampAt1999(shredder);
    shredder.IntVerify = vmLastPass;
    Recorded recorded;
    recorded.Attach(shredder);
    std::vector<std::int32_t> verified;
    shredder.OnStartingVerify = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t) {
        verified.push_back(pass);
    };

    ASSERT_EQ(shredder.OverwriteItem(file, false, true, nullptr, true), soDone);

    EXPECT_EQ(verified, std::vector<std::int32_t>{3});
    ASSERT_EQ(recorded.reports.size(), 1u);
    const TShredReport& report = recorded.reports.front();
    EXPECT_TRUE(report.Verified);
    EXPECT_EQ(report.Verify, vmLastPass);
    EXPECT_EQ(report.VerifyMethod, "direct");
    EXPECT_EQ(report.BadBytes, 0u);
    // What the device holds: the stamp over the whole file, read from the raw image ourselves.
    image.Unmount();
    const std::string stamp = "1.4019991231235958";
    std::string expected;
    while (expected.size() < 65536) expected += stamp;
    expected.resize(65536 - 65536 % stamp.size());
    EXPECT_TRUE(image.ImageContains(testing::AsBytes(expected)));
    EXPECT_FALSE(image.ImageContains(Bytes(4096, 'L')));
}

// A byte changed between the sync and the read back stands for a pass that did not land.
TEST(Verify, AByteThatDidNotLandFailsTheItemWhichStays) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        bool custom;  // a custom handler's data cannot be made again: blocks are checked by hash
    };
    for (const Case& c : {Case{"built-in data", false}, Case{"custom data", true}}) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / "item.bin";
        WriteFilled(file, kFileSize, 'L');
        TShredder shredder;
        shredder.IntMethod = smUSDOD_E;
        shredder.IntVerify = vmAllPasses;
        if (c.custom) {
            shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t pass, std::uint32_t, bool& ok, TShredBlock& block) {
                std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(0x40 + pass));
                ok = true;
            };
        }
        Recorded recorded;
        recorded.Attach(shredder);
        shredder.OnStartingVerify = [&](TShredder&, const std::string& item, std::int32_t pass, std::int32_t) {
            if (pass != 2) return;
            const int fd = open(item.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, "X", 1, 1048576 + 77), 1);
            ASSERT_EQ(pwrite(fd, "Y", 1, kInTheShortBlock), 1);
            fsync(fd);
            close(fd);
        };

        EXPECT_EQ(shredder.ShredItem(file, false, true, false), soFailed);

        ASSERT_TRUE(PathExists(file)) << "left to be erased again";
        EXPECT_EQ(ReadFileBytes(file).size() % 4096, 0u);
        ASSERT_EQ(recorded.reports.size(), 1u);
        const TShredReport& report = recorded.reports.front();
        EXPECT_EQ(report.Step, ssVerify);
        EXPECT_TRUE(report.LeftInPlace);
        EXPECT_FALSE(report.Verified);
        EXPECT_EQ(report.PassesCompleted, 2);
        if (c.custom) {
            EXPECT_EQ(report.FirstBadOffset, 1048576u);  // the blocks that differ; the short one
            EXPECT_EQ(report.BadBytes, 1048576u + 8192);  // reaches the end of the file's last cluster
        } else {
            EXPECT_EQ(report.FirstBadOffset, 1048576u + 77);
            EXPECT_EQ(report.BadBytes, 2u);
        }
        EXPECT_NE(report.Reason.find("pass 2"), std::string::npos) << report.Reason;
        unlink(file.c_str());
    }
}

TEST(Verify, CancelDuringTheReadBackLeavesTheItem) {
    testing::TempDir dir;
    const std::string file = dir / "item.bin";
    WriteFilled(file, kFileSize, 'L');
    TShredder shredder;
    shredder.IntVerify = vmLastPass;
    bool reading = false;
    int checksWhileReading = 0;
    shredder.OnStartingVerify = [&](TShredder&, const std::string&, std::int32_t, std::int32_t) { reading = true; };
    shredder.OnCheckForUserCancel = [&](TShredder&, bool& cancel) {
        if (reading) cancel = ++checksWhileReading == 3;
    };
    Recorded recorded;
    recorded.Attach(shredder);

    EXPECT_EQ(shredder.ShredItem(file, false, true, false), soInterrupted);
    EXPECT_TRUE(PathExists(file));
    ASSERT_EQ(recorded.reports.size(), 1u);
    EXPECT_EQ(recorded.reports.front().Step, ssCancelled);
}

}  // namespace
}  // namespace vantor
