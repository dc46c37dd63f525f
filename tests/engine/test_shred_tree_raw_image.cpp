// A shredded tree must leave nothing of its files' contents on the device: a tree is built on a
// small ext4 image, shredded with the default method, and the raw image searched afterwards.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::LoopImage;
using testing::MakeDirs;
using testing::PathExists;
using testing::Repeated;

// Unique enough that it cannot turn up on a fresh file system by chance.
std::string Marker(int id) { return "<vantor-raw-marker-" + std::to_string(id) + "-qz7k>"; }

// One file at a time, and several in flight: every pass must be on the device before its file's
// renames either way.
class ShredTreeRawImage : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(FilesInFlight, ShredTreeRawImage, ::testing::Values(1, 4));

TEST_P(ShredTreeRawImage, NoContentOfTheTreeRemainsOnTheDevice) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string mnt = image.MountPoint();
    const std::string root = mnt + "/tree";
    MakeDirs(root + "/d1/d2/d3/d4/d5");
    MakeDirs(root + "/.config");

    struct File {
        std::string path;
        std::size_t size;
    };
    const std::vector<File> files{
        {"empty", 0},
        {"one", 1},
        {"f4095", 4095},
        {"f4096", 4096},
        {"big", (1u << 20) + 1},
        {"d1/d2/d3/d4/d5/deep", 5000},
        {".config/secret", 5000},
        {"read only", 5000},
        {"with  spaces", 5000},
        {"new\nline", 5000},
        {"\xff\xfe-not-utf8", 5000},
    };
    std::vector<std::string> markers;  // of every file long enough to hold one
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string marker = Marker(static_cast<int>(i));
        testing::WriteFileBytes(root + "/" + files[i].path, Repeated(marker, files[i].size));
        if (files[i].size >= marker.size()) markers.push_back(marker);
    }
    chmod((root + "/read only").c_str(), 0444);
    const std::string besideMarker = Marker(99);
    const Bytes besideBytes = Repeated(besideMarker, 8192);
    testing::WriteFileBytes(mnt + "/beside", besideBytes);

    ASSERT_TRUE(image.Sync());
    for (const auto& marker : markers) ASSERT_TRUE(image.ImageContains(AsBytes(marker))) << "not on the device: " << marker;

    TShredder shredder;  // the default method: one pseudorandom pass
    shredder.FilesInFlight = GetParam();
    EXPECT_EQ(shredder.ShredItem(root, false, true, false), soDone);
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(testing::ReadFileBytes(mnt + "/beside"), besideBytes);

    image.Unmount();
    for (const auto& marker : markers) EXPECT_FALSE(image.ImageContains(AsBytes(marker))) << "left on the device: " << marker;
    EXPECT_TRUE(image.ImageContains(AsBytes(besideMarker))) << "the search itself finds nothing";
}

}  // namespace
}  // namespace vantor
