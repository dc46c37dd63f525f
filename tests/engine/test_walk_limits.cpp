// Trees beyond the system's path limit: a chain of 10,000 nested folders is erased whole (its speed
// is measured in bench/deep_tree_bench.sh; here it must only finish), and a file whose path is
// longer than the system resolves at once is overwritten, not skipped: its contents are searched
// for on the raw device afterwards.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::LoopImage;
using testing::PathExists;
using testing::Repeated;
using testing::TempDir;

TEST(WalkLimits, ChainOfTenThousandFoldersIsErasedWhole) {
    TempDir tmp;
    const std::string top = tmp / "chain";
    const int bottom = testing::MakeChain(top, "d", 10000);  // a path of 20,000 bytes to the bottom
    ASSERT_GE(bottom, 0) << "cannot build the chain";
    ASSERT_TRUE(testing::WriteFileAt(bottom, "secret", Repeated("<deep-secret>", 5000)));
    close(bottom);

    TShredder shredder;
    testing::ReportLog reports(shredder);
    EXPECT_EQ(shredder.ShredItem(top, false, true, false), soDone) << reports.Listing().substr(0, 2000);
    EXPECT_FALSE(PathExists(top));
}

// A deep chain with a folder beside each of its folders: the emptied folders of one level wait
// for one sync of their parent together, yet however many levels have some waiting, the walk
// holds no more folder handles than on a bare chain. A handle kept per level would run out.
TEST(WalkLimits, DeepTreeWithFoldersAtEveryLevelNeedsNoHandlePerLevel) {
    TempDir tmp;
    const std::string top = tmp / "comb";
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    // Names of their own on each level: at about half of the levels the folder beside comes
    // first in the listing, and waits while the walk goes down the chain.
    for (int level = 0; level < 600 && fd >= 0; ++level) {
        const std::string besideName = "beside" + std::to_string(level);
        const std::string belowName = "below" + std::to_string(level);
        ASSERT_EQ(mkdirat(fd, besideName.c_str(), 0755), 0);
        const int beside = openat(fd, besideName.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(beside, 0);
        ASSERT_TRUE(testing::WriteFileAt(beside, "file", Repeated("<beside>", 4)));
        close(beside);
        ASSERT_EQ(mkdirat(fd, belowName.c_str(), 0755), 0);
        const int below = openat(fd, belowName.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
    }
    ASSERT_GE(fd, 0);
    close(fd);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 160);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    TShredder shredder;
    testing::ReportLog reports(shredder);
    const TShredOutcome outcome = shredder.ShredItem(top, false, true, false);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(outcome, soDone) << reports.Listing().substr(0, 2000);
    EXPECT_FALSE(PathExists(top));
}

TEST(WalkLimits, FileBelowAPathLongerThanTheLimitIsOverwritten) {
    LoopImage image(64);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string top = image.MountPoint() + "/tree";
    // 150 levels of 40-byte names: the file's path is over 6,000 bytes long.
    const int bottom = testing::MakeChain(top, std::string(40, 'n'), 150);
    ASSERT_GE(bottom, 0) << "cannot build the chain";
    const std::string marker = "<below-the-path-limit-5v8x>";
    ASSERT_TRUE(testing::WriteFileAt(bottom, "deep", Repeated(marker, 16384)));
    close(bottom);
    const std::string besideMarker = "<beside-the-tree-5v8x>";
    testing::WriteFileBytes(image.MountPoint() + "/beside", Repeated(besideMarker, 8192));
    ASSERT_TRUE(image.Sync());
    ASSERT_TRUE(image.ImageContains(AsBytes(marker))) << "the marker never reached the device";

    TShredder shredder;
    testing::ReportLog reports(shredder);
    EXPECT_EQ(shredder.ShredItem(top, false, true, false), soDone) << reports.Listing().substr(0, 2000);
    EXPECT_FALSE(PathExists(top));

    image.Unmount();
    EXPECT_FALSE(image.ImageContains(AsBytes(marker))) << "the deep file's contents are still on the device";
    EXPECT_TRUE(image.ImageContains(AsBytes(besideMarker))) << "the search itself finds nothing";
}

}  // namespace
}  // namespace vantor
