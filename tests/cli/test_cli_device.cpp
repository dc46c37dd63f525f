// Block devices: refused unless --device, then overwritten whole; a mounted one is refused.

#include <algorithm>

#include "cli_runner.h"

namespace vantor::testing {
namespace {

// An image file with a marker all over it, attached to a loop device and not mounted.
class LoopDevice {
public:
    LoopDevice() {
        if (!IsRoot()) {
            reason_ = "needs root to attach a loop device";
            return;
        }
        WriteFileBytes(dir_ / "disk.img", Repeated(kMarker, 4 << 20));
        if (Shell("losetup --find --show '" + dir_ / "disk.img" + "' > '" + dir_ / "device" + "' 2>/dev/null") != 0) {
            reason_ = "no loop device could be attached";
            return;
        }
        const Bytes name = ReadFileBytes(dir_ / "device");
        device_.assign(name.begin(), std::find(name.begin(), name.end(), '\n'));
    }
    ~LoopDevice() {
        if (!device_.empty()) Shell("losetup -d '" + device_ + "'");
    }

    const std::string& Device() const { return device_; }
    const std::string& Reason() const { return reason_; }
    bool ImageHoldsMarker() const {
        const Bytes image = ReadFileBytes(dir_ / "disk.img");
        const Bytes marker = AsBytes(kMarker);
        return std::search(image.begin(), image.end(), marker.begin(), marker.end()) != image.end();
    }

    static constexpr const char* kMarker = "RAW-DEVICE-MARKER-";

private:
    TempDir dir_;
    std::string device_;
    std::string reason_;
};

TEST(CliDevice, RefusedWithoutTheOptionAndOverwrittenWithIt) {
    LoopDevice loop;
    if (loop.Device().empty()) GTEST_SKIP() << loop.Reason();
    TempDir work;

    const CliResult refused = RunCli({loop.Device()}, work.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("vantor-cli: " + loop.Device() + ": refused: a block device is erased only with --device"),
              std::string::npos)
        << refused.err;
    Shell("sync");
    EXPECT_TRUE(loop.ImageHoldsMarker());

    const CliResult erased = RunCli({"--device", "-m", "zeros", loop.Device()}, work.Path());
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_TRUE(PathExists(loop.Device()));  // the node is not the data: it stays
    Shell("sync");
    EXPECT_FALSE(loop.ImageHoldsMarker());
}

TEST(CliDevice, MountedDeviceIsRefusedWithAClearMessage) {
    LoopImage image(16);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    TempDir work;
    const CliResult result = RunCli({"--device", "--json", image.Device()}, work.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("vantor-cli: " + image.Device() + ": open: mounted or in use"), std::string::npos)
        << result.err;
    const nlohmann::json item = ItemFor(JsonLines(result.out), image.Device());
    ASSERT_TRUE(item.is_object()) << result.out;
    EXPECT_EQ(item["kind"], "block-device");
    EXPECT_EQ(item["outcome"], "failed");
}

}  // namespace
}  // namespace vantor::testing
