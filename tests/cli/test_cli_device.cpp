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

// A segment of a whole drive is all that is written: the rest of the drive keeps what it held.
TEST(CliDevice, ASegmentOfAWholeDriveIsAllThatIsWritten) {
    TempDir work;
    TempDir disk;
    WriteFileBytes(disk / "disk.img", Repeated(kMarker, 4 << 20));
    LoopDevice loop(disk / "disk.img");
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();
    const CliResult result =
        RunCli({"--device", "--keep", "--segment", "1M:1M", "-m", "zeros", "--json", loop.Device()}, work.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ItemFor(JsonLines(result.out), loop.Device())["bytes_overwritten"], 1 << 20);
    ASSERT_TRUE(loop.SyncImage());
    const Bytes image = ReadFileBytes(loop.Image());
    ASSERT_EQ(image.size(), 4u << 20);
    const Bytes before(image.begin(), image.begin() + (1 << 20));
    const Bytes segment(image.begin() + (1 << 20), image.begin() + (2 << 20));
    const Bytes after(image.begin() + (2 << 20), image.end());
    EXPECT_TRUE(Contains(before, kMarker));
    EXPECT_TRUE(std::all_of(segment.begin(), segment.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(Contains(after, kMarker));

    const CliResult finish =
        RunCli({"--device", "--keep", "--segment", "1M:1M", "--finish", "zero", loop.Device()}, work.Path());
    EXPECT_EQ(finish.status, 2);
    EXPECT_NE(finish.err.find("cannot go with --segment"), std::string::npos) << finish.err;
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
