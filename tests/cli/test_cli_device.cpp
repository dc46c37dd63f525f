// Block devices: refused unless --device, then overwritten whole; a mounted one is refused with
// its mount named, before anything is opened for writing.

#include <algorithm>

#include "cli_runner.h"

namespace vantor::testing {
namespace {

// Written all over the image of the loop device, and looked for there after the erase.
constexpr const char* kMarker = "RAW-DEVICE-MARKER-";

TEST(CliDevice, RefusedWithoutTheOptionAndOverwrittenWithIt) {
    TempDir work;
    TempDir disk;
    WriteFileBytes(disk / "disk.img", Repeated(kMarker, 4 << 20));
    LoopDevice loop(disk / "disk.img");
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();

    const CliResult refused = RunCli({loop.Device()}, work.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("vantor-cli: " + loop.Device() + ": refused: a block device is erased only with --device"),
              std::string::npos)
        << refused.err;
    ASSERT_TRUE(loop.SyncImage());
    EXPECT_TRUE(Contains(ReadFileBytes(loop.Image()), kMarker));

    const CliResult erased = RunCli({"--device", "-m", "zeros", loop.Device()}, work.Path());
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_TRUE(PathExists(loop.Device()));  // the node is not the data: it stays
    ASSERT_TRUE(loop.SyncImage());
    EXPECT_FALSE(Contains(ReadFileBytes(loop.Image()), kMarker));
}

TEST(CliDevice, MountedDeviceIsRefusedWithAClearMessage) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    TempDir work;
    const CliResult result = RunCli({"--device", "--json", image.Device()}, work.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("vantor-cli: " + image.Device() + ": refused: in use: " + image.Device() +
                              " mounted on " + image.MountPoint()),
              std::string::npos)
        << result.err;
    const nlohmann::json item = ItemFor(JsonLines(result.out), image.Device());
    ASSERT_TRUE(item.is_object()) << result.out;
    EXPECT_EQ(item["kind"], "block-device");
    EXPECT_EQ(item["outcome"], "failed");
}

}  // namespace
}  // namespace vantor::testing
