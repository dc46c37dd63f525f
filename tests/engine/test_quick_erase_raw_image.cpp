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

using testing::Bytes;
using testing::LoopImage;
using testing::PathExists;
using testing::Shell;
using testing::WriteFileBytes;

Bytes Repeated(const std::string& marker, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(marker[i % marker.size()]);
    return bytes;
}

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
    ASSERT_EQ(Shell("sync"), 0);
    for (const Case& row : cases)
        ASSERT_TRUE(image.ImageContains(Bytes(row.marker.begin(), row.marker.end()))) << row.name << " never reached the image";

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = image.MountPoint() + "/" + row.name;
        EXPECT_EQ(QuickEraseFileData(path, row.passes, {}), 0);
        EXPECT_FALSE(PathExists(path));
    }
    image.Unmount();

    for (const Case& row : cases)
        EXPECT_FALSE(image.ImageContains(Bytes(row.marker.begin(), row.marker.end()))) << row.name;
}

}  // namespace
}  // namespace vantor
