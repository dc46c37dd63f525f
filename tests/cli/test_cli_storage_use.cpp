// Storage in use under another name, on real loop devices: a second loop device over the image of
// a mounted one or over the file of active swap, the image itself named as a file (under any of
// its names, in every mode), a file behind a loop device that nobody uses, and a swap file. Each
// is refused with what uses it, and nothing of it is written.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "cli_runner.h"
#include "support/drive_fixtures.h"

namespace vantor::testing {
namespace {

constexpr const char* kKept = "MOUNTED-AND-KEPT-";

nlohmann::json EntryFor(const std::vector<nlohmann::json>& lines, const std::string& type, const std::string& path) {
    for (const nlohmann::json& line : lines) {
        if (line.value("type", "") == type && line.value("path", "") == path) return line;
    }
    return nullptr;
}

std::string ProcSwaps() {
    const Bytes text = ReadFileBytes("/proc/swaps");
    return std::string(text.begin(), text.end());
}

// A mounted ext4 image holding a file whose contents are looked for in the image afterwards.
class KeptImage {
public:
    KeptImage() : image_(16) {
        if (!image_.Available()) return;
        WriteFileBytes(image_.MountPoint() + "/kept.txt", Repeated(kKept, 64 << 10));
        synced_ = image_.Sync();
    }
    bool Available() const { return image_.Available() && synced_; }
    const std::string& Reason() const { return image_.Reason(); }
    const LoopImage& Image() const { return image_; }
    // The mounted file system still reads back what it held, and the image still holds it.
    bool Intact() const {
        const Bytes kept = ReadFileBytes(image_.MountPoint() + "/kept.txt");
        return kept == Repeated(kKept, 64 << 10) && image_.ImageContains(AsBytes(kKept));
    }

private:
    LoopImage image_;
    bool synced_ = false;
};

TEST(CliStorageUse, ASecondLoopDeviceOverAMountedImageIsRefusedListedAndPlannedAsRefused) {
    TempDir work;
    KeptImage kept;
    if (!kept.Available()) GTEST_SKIP() << kept.Reason();
    const LoopImage& image = kept.Image();
    LoopDevice second(image.ImagePath());
    if (second.Device().empty()) GTEST_SKIP() << second.Reason();
    const std::string use = image.Device() + " mounted on " + image.MountPoint() + " (" + image.Device() +
                            " is over the same file as " + second.Device() + ")";

    const nlohmann::json listed =
        EntryFor(JsonLines(RunCli({"--list-drives", "--json"}, work.Path()).out), "drive", second.Device());
    ASSERT_TRUE(listed.is_object());
    ASSERT_EQ(listed["uses"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["uses"][0]["kind"], "mounted");
    EXPECT_EQ(listed["uses"][0]["what"], use);
    EXPECT_EQ(listed["refusal"], "in use: " + use);

    const CliResult planned = RunCli({"--dry-run", "--device", "--json", second.Device()}, work.Path());
    EXPECT_EQ(planned.status, 1);
    const nlohmann::json entry = EntryFor(JsonLines(planned.out), "entry", second.Device());
    ASSERT_TRUE(entry.is_object()) << planned.out;
    EXPECT_EQ(entry["action"], "refuse");
    EXPECT_EQ(entry["reason"], "in use: " + use);

    // The whole device, and a segment of it (which goes through the one-device overwrite).
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--device", "--json", second.Device()},
                                                 {"--device", "--keep", "--segment", "0:64K", "--json", second.Device()}}) {
        SCOPED_TRACE(args[1]);
        const CliResult result = RunCli(args, work.Path());
        EXPECT_EQ(result.status, 1);
        const nlohmann::json item = ItemFor(JsonLines(result.out), second.Device());
        ASSERT_TRUE(item.is_object()) << result.out;
        EXPECT_EQ(item["outcome"], "failed");
        EXPECT_EQ(item["step"], "refused");
        EXPECT_EQ(item["reason"], "in use: " + use);
        EXPECT_EQ(item["bytes_overwritten"], 0);
    }
    EXPECT_TRUE(kept.Intact());
}

TEST(CliStorageUse, ASecondLoopDeviceOverTheFileOfActiveSwapIsRefused) {
    TempDir work;
    SwapDrive swap("SWAP-KEPT-");
    if (!swap.Available()) GTEST_SKIP() << swap.Reason();
    LoopDevice second(swap.Drive().Image());
    if (second.Device().empty()) GTEST_SKIP() << second.Reason();

    const CliResult result = RunCli({"--device", "--json", second.Device()}, work.Path());
    EXPECT_EQ(result.status, 1);
    const nlohmann::json item = ItemFor(JsonLines(result.out), second.Device());
    ASSERT_TRUE(item.is_object()) << result.out;
    EXPECT_EQ(item["step"], "refused");
    EXPECT_EQ(item["reason"], "holds the running system: active swap on " + swap.Drive().Device() + " (" +
                                  swap.Drive().Device() + " is over the same file as " + second.Device() + ")");
    EXPECT_EQ(item["bytes_overwritten"], 0);
    EXPECT_TRUE(swap.Drive().MarkerLeft());
    EXPECT_NE(ProcSwaps().find(swap.Drive().Device() + " "), std::string::npos);
}

// Named as a file, under another name (a hard link: the same inode), with --keep, with a segment,
// and met by a folder walk: the image stays whole, and the file system on it with it.
TEST(CliStorageUse, TheImageOfAMountedLoopDeviceIsRefusedAsAFileInEveryMode) {
    TempDir work;
    KeptImage kept;
    if (!kept.Available()) GTEST_SKIP() << kept.Reason();
    const LoopImage& image = kept.Image();
    MakeDirs(work / "folder");
    ASSERT_EQ(::link(image.ImagePath().c_str(), (work / "other-name.img").c_str()), 0);
    ASSERT_EQ(::link(image.ImagePath().c_str(), (work / "folder/image.img").c_str()), 0);
    WriteFileText(work / "folder/beside.txt", "erased with the folder");
    const std::string refusal = "in use: backs " + image.Device() + ", mounted on " + image.MountPoint();
    const std::uint64_t size = StatOf(image.ImagePath()).st_size;

    const struct {
        std::vector<std::string> args;
        std::string refused;  // the item refused
    } cases[] = {
        {{image.ImagePath()}, image.ImagePath()},
        {{"--keep", image.ImagePath()}, image.ImagePath()},
        {{"--keep", "--segment", "4K:64K", image.ImagePath()}, image.ImagePath()},
        {{work / "other-name.img"}, work / "other-name.img"},
        {{work / "folder"}, work / "folder/image.img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        const CliResult result = RunCli(args, work.Path());
        EXPECT_EQ(result.status, 1) << result.err;
        const nlohmann::json item = ItemFor(JsonLines(result.out), c.refused);
        ASSERT_TRUE(item.is_object()) << result.out;
        EXPECT_EQ(item["step"], "refused");
        EXPECT_EQ(item["reason"], refusal);
        EXPECT_EQ(item["bytes_overwritten"], 0);
        EXPECT_EQ(item["left_in_place"], true);
        EXPECT_TRUE(PathExists(c.refused));
        EXPECT_EQ(static_cast<std::uint64_t>(StatOf(image.ImagePath()).st_size), size);
        EXPECT_TRUE(kept.Intact());
    }
    // The walk went on past the image: the rest of the folder is erased, the folder stays.
    EXPECT_FALSE(PathExists(work / "folder/beside.txt"));
    EXPECT_TRUE(PathExists(work / "folder"));
}

// Nothing uses the loop device, but writing its file changes a device anyone may mount next.
TEST(CliStorageUse, TheFileOfAnAttachedLoopDeviceWaitsUntilItIsDetached) {
    TempDir work;
    WriteFileBytes(work / "attached.img", Repeated("ATTACHED-", 1 << 20));
    auto loop = std::make_unique<LoopDevice>(work / "attached.img");
    if (loop->Device().empty()) GTEST_SKIP() << loop->Reason();

    const CliResult refused = RunCli({"--json", work / "attached.img"}, work.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("vantor-cli: " + work / "attached.img" + ": refused: attached to " + loop->Device() +
                               ": detach it first"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(Contains(ReadFileBytes(work / "attached.img"), "ATTACHED-"));

    loop.reset();
    const CliResult erased = RunCli({work / "attached.img"}, work.Path());
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_FALSE(PathExists(work / "attached.img"));
}

TEST(CliStorageUse, AnActiveSwapFileIsRefused) {
    TempDir work;
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string file = image.MountPoint() + "/swapfile";
    if (Shell("dd if=/dev/zero of=" + ShellQuoted(file) + " bs=1M count=8 status=none && chmod 600 " + ShellQuoted(file)) != 0)
        GTEST_SKIP() << "no file for swap could be made";
    const ActiveSwap swap(file);
    if (!swap.Available()) GTEST_SKIP() << "swap cannot be turned on in a file here (mkswap or swapon refused)";

    for (const std::vector<std::string>& args : {std::vector<std::string>{file}, {"--keep", file}}) {
        SCOPED_TRACE(args.front());
        const CliResult result = RunCli(args, work.Path());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("vantor-cli: " + file + ": refused: holds the running system: an active swap file"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(PathExists(file));
    EXPECT_NE(ProcSwaps().find(file + " "), std::string::npos);
}

}  // namespace
}  // namespace vantor::testing
