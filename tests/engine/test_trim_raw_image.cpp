// After an erase the blocks it freed are trimmed, and the notice says what happened: what the erase
// freed, and apart from it what else the file system trimmed (ext4 takes the whole free stretch a
// range touches, Btrfs its unallocated space); on a copy-on-write file system, that the blocks
// which held the old data were not among them.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "engine/storage.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::LoopImage;

constexpr std::uint64_t MiB = 1 << 20;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The figures a trim came to, each worded for what it is.
TEST(TrimNotice, SaysWhatTheEraseFreedApartFromWhatElseWasTrimmed) {
    struct Case {
        const char* name;
        std::uint64_t freed, trimmed, around;
        bool writesElsewhere;
        int error;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const std::vector<Case> cases = {
        {"all of it, nothing else", MiB, MiB, 0, false, 0,
         {"The erase freed 1.0 MiB on /mnt, which were trimmed"}, {"also", "not reached"}},
        {"a free stretch around it", 128 * MiB, 128 * MiB, 152 * MiB, false, 0,
         {"The erase freed 128.0 MiB on /mnt, which were trimmed", "also trimmed 152.0 MiB of free space around them, which the erase had not freed"},
         {"280"}},
        {"part of it", 4 * MiB, MiB, 0, false, 0, {"The erase freed 4.0 MiB on /mnt, of which the file system trimmed 1.0 MiB"}, {"also"}},
        {"none of it, other space", MiB, 0, 231 * MiB, true, 0,
         {"The erase freed 1.0 MiB on /mnt, but the file system trimmed none of it",
          "also trimmed 231.0 MiB of free space around them",
          "btrfs had written the overwrite to new blocks", "the blocks that held the erased data were not reached"},
         {"which were trimmed"}},
        {"no right", MiB, 0, 0, false, EPERM, {"Trimming the blocks that the erase freed on /mnt needs root"}, {"1.0 MiB"}},
        {"a failure", MiB, 0, 0, false, EIO, {"could not be trimmed: "}, {"which were"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureTrim trim;
        trim.Where = "/mnt";
        trim.FileSystemType = "btrfs";
        trim.WritesElsewhere = c.writesElsewhere;
        trim.Freed = c.freed;
        trim.Trimmed = c.trimmed;
        trim.Around = c.around;
        trim.Status = platform::Status::Error(c.error);
        const std::string notice = TrimNotice(trim);
        for (const std::string& part : c.says) EXPECT_TRUE(Has(notice, part)) << notice;
        for (const std::string& part : c.never) EXPECT_FALSE(Has(notice, part)) << notice;
    }
    ErasureTrim unsupported;
    unsupported.Status = platform::Status::Error(EOPNOTSUPP);
    EXPECT_EQ(TrimNotice(unsupported), "");
}

// The erase's own trim, on real images: a file deleted earlier with rm lies free beside the erased
// one on ext4, and Btrfs wrote the overwrite elsewhere.
TEST(TrimRawImage, TheNoticeTellsTheErasesBlocksFromTheRest) {
    struct Case {
        const char* type;
        std::uint64_t megabytes;
        bool freeBeside;   // ext4: the trim of the erased file's range takes the free stretch along
        bool writesElsewhere;
    };
    for (const Case& c : {Case{"ext4", 64, true, false}, Case{"btrfs", 128, false, true}}) {
        SCOPED_TRACE(c.type);
        LoopImage image(c.megabytes, c.type == std::string("ext4") ? "-b 4096" : "", c.type);
        VANTOR_REQUIRE_LOOP_IMAGE(image);
        const std::string mnt = image.MountPoint();
        testing::WriteFilled(mnt + "/erased", MiB, 'e');
        ASSERT_EQ(testing::Shell("sync -f '" + mnt + "'"), 0);
        testing::WriteFilled(mnt + "/deleted-earlier", 8 * MiB, 'd');
        ASSERT_EQ(testing::Shell("sync -f '" + mnt + "' && rm '" + mnt + "/deleted-earlier' && sync -f '" + mnt + "'"), 0);

        TShredder shredder;
        shredder.IntTrimAfterErase = true;
        std::vector<std::string> notices;
        shredder.OnNotice = [&](TShredder&, const std::string& notice) { notices.push_back(notice); };
        EXPECT_EQ(shredder.ShredItem(mnt + "/erased", false, true, false), soDone);

        ASSERT_EQ(notices.size(), 1u);
        const std::string& notice = notices.front();
        EXPECT_TRUE(Has(notice, "The erase freed 1.0 MiB on " + mnt)) << notice;
        if (c.freeBeside) {
            EXPECT_TRUE(Has(notice, "also trimmed")) << notice;
        }
        std::printf("%s: %s\n", c.type, notice.c_str());
        EXPECT_EQ(Has(notice, "the blocks that held the erased data were not reached"), c.writesElsewhere) << notice;
    }
}

}  // namespace
}  // namespace vantor
