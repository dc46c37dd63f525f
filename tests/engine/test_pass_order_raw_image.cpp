// A crash between two steps of an erase must find every finished step on the device. A child
// process erases a file on a small ext4 image and is killed (SIGKILL) at a step; the raw image is
// then read while the file system is still mounted, so that nothing the erase left only in the
// page cache can reach the image before it is searched.

#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/shredder.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::LoopImage;
using testing::Repeated;

// 32 bytes each, so that a 1 MiB block holds whole markers.
const std::string kOld = "<old-content-never-to-be-seen>!!";
std::string PassMarker(std::int32_t pass) { return "<pass-" + std::to_string(pass) + "-of-the-erase-marker---->"; }

std::size_t Occurrences(const Bytes& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end(); at += needle.size())
        ++count;
    return count;
}

// Runs `erase` in a child that kills itself at the moment `killAt` says; true when it died so.
bool KilledDuring(const std::function<void(TShredder&, const std::function<void()>&)>& erase) {
    const pid_t child = fork();
    if (child == 0) {
        TShredder shredder;
        erase(shredder, [] { raise(SIGKILL); });
        _exit(0);  // never killed: the step was not reached
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct KillPoint {
    const char* name;
    bool beforeSecondPass;     // else after the last pass's sync, before the renames
    std::int32_t passOnImage;  // whose data must cover the whole file on the image
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class PassOrderRawImage : public ::testing::TestWithParam<KillPoint> {};

// Three passes of distinct data over a file larger than one direct-write piece with an odd tail:
// killed before pass 2 starts, pass 1 covers the file on the device; killed once the last pass is
// reported synced (its read-back begins), pass 3 does, and neither the old data nor an earlier
// pass is anywhere on the image.
TEST_P(PassOrderRawImage, EveryFinishedPassIsWholeOnTheDevice) {
    const KillPoint& point = GetParam();
    LoopImage image(48);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string path = image.MountPoint() + "/secret.bin";
    const std::size_t size = (9u << 20) + 1000;
    testing::WriteFileBytes(path, Repeated(kOld, size));
    ASSERT_TRUE(image.Sync());
    ASSERT_GE(Occurrences(testing::ReadFileBytes(image.ImagePath()), kOld), size / kOld.size());

    ASSERT_TRUE(KilledDuring([&](TShredder& shredder, const std::function<void()>& die) {
        shredder.IntMethod = smUSDOD_E;  // three passes
        shredder.IntFileBufferSize = 1 << 20;
        shredder.IntVerify = vmLastPass;
        shredder.OnOverwriteDataReq = [](TShredder&, std::int32_t pass, std::uint32_t bytes, bool& ok, TShredBlock& block) {
            const Bytes data = Repeated(PassMarker(pass), bytes);
            block.assign(data.begin(), data.end());
            ok = true;
        };
        shredder.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t) {
            if (point.beforeSecondPass && pass == 2) die();
        };
        shredder.OnStartingVerify = [&](TShredder&, const std::string&, std::int32_t, std::int32_t) {
            if (!point.beforeSecondPass) die();
        };
        (void)shredder.ShredItem(path, false, true, false);
    }));

    const Bytes onImage = testing::ReadFileBytes(image.ImagePath());
    // The pass covers the file and the slack up to the end of its last block.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(image.MountPoint().c_str(), &fs), 0);
    const std::size_t covered = (size + fs.f_frsize - 1) / fs.f_frsize * fs.f_frsize;
    EXPECT_GE(Occurrences(onImage, PassMarker(point.passOnImage)), covered / 32);
    EXPECT_EQ(Occurrences(onImage, kOld), 0u);
    for (std::int32_t earlier = 1; earlier < point.passOnImage; ++earlier)
        EXPECT_EQ(Occurrences(onImage, PassMarker(earlier)), 0u) << "pass " << earlier;
    EXPECT_TRUE(testing::PathExists(path)) << "killed before the renames, the file keeps its name";
}

INSTANTIATE_TEST_SUITE_P(Kills, PassOrderRawImage,
                         ::testing::Values(KillPoint{"BeforeTheSecondPass", true, 1},
                                           KillPoint{"AfterTheLastPassBeforeTheRenames", false, 3}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace vantor
