// Shredded files must leave nothing of their contents on the device: files of distinct markers on
// a small ext4 image are shredded, the image is unmounted, and its raw bytes are searched.

#include <string>
#include <vector>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::LoopImage;
using testing::PathExists;
using testing::Repeated;
using testing::Shell;
using testing::WriteFileBytes;

TEST(OverwriteRawImage, NoMarkerIsLeftOnTheDevice) {
    LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    struct Case {
        const char* name;
        TShredMethod method;
        std::size_t size;
        std::int32_t bufferSize;
        std::string marker;
    };
    const std::vector<Case> cases = {
        {"zeros.bin", smZeros, 3 * 1048576 + 100, 1048576, "<vantor-marker-zeros-01>"},
        {"random.bin", smPseudorandom, 2 * 1048576 + 4097, 1048576, "<vantor-marker-random-2>"},
        {"gutmann.txt", smGutmann, 20000, 1048576, "<vantor-marker-gutmann-3>"},
        // A block size that is no multiple of the file system's block: writes end part-way through one.
        {"odd-block.bin", smPseudorandom, 1048576 + 10, 1000, "<vantor-marker-oddblock4>"},
    };
    for (const Case& row : cases) WriteFileBytes(image.MountPoint() + "/" + row.name, Repeated(row.marker, row.size));
    ASSERT_TRUE(image.Sync());
    for (const Case& row : cases) ASSERT_TRUE(image.ImageContains(AsBytes(row.marker))) << row.name << " never reached the image";

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TShredder shredder;
        shredder.IntMethod = row.method;
        shredder.IntPasses = 1;
        shredder.IntFileBufferSize = row.bufferSize;
        const std::string path = image.MountPoint() + "/" + row.name;
        EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, false), soDone);
        EXPECT_FALSE(PathExists(path));
    }
    image.Unmount();

    for (const Case& row : cases) EXPECT_FALSE(image.ImageContains(AsBytes(row.marker))) << row.name;
}

}  // namespace
}  // namespace vantor
