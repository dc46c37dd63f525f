// The single-file erase must leave nothing of a file's contents on the device: files of distinct
// markers on a small ext4 image are erased, the image is unmounted, and its raw bytes searched.
// Bytes written into fresh blocks, or left in the page cache when the file is deleted, would
// leave the markers in place.

#include <string>
#include <vector>

#include "engine/quick_erase.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::LoopImage;
using testing::PathExists;
using testing::Repeated;
using testing::Shell;
using testing::WriteFileBytes;

TEST(QuickEraseRawImage, NoMarkerIsLeftOnTheDevice) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    struct Case {
        const char* name;
        std::size_t size;
        std::int32_t passes;
        std::string marker;
    };
    const std::vector<Case> cases = {
        {"large.bin", 3 * 1048576 + 123, 1, "<vantor-quick-marker-large-1>"},
        {"two-passes.doc", 200000, 2, "<vantor-quick-marker-twopass2>"},
        {"small.txt", 700, 1, "<vantor-quick-marker-small-03>"},
    };
    for (const Case& row : cases) WriteFileBytes(image.MountPoint() + "/" + row.name, Repeated(row.marker, row.size));
    ASSERT_TRUE(image.Sync());
    for (const Case& row : cases) ASSERT_TRUE(image.ImageContains(AsBytes(row.marker))) << row.name << " never reached the image";

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = image.MountPoint() + "/" + row.name;
        EXPECT_EQ(QuickEraseFileData(path, row.passes, {}), 0);
        EXPECT_FALSE(PathExists(path));
    }
    image.Unmount();

    for (const Case& row : cases) EXPECT_FALSE(image.ImageContains(AsBytes(row.marker))) << row.name;
}

}  // namespace
}  // namespace vantor
