// The refusals of storage in use, on a made-up sysfs tree: the words a user reads for a file behind
// a loop device, a swap file and a device used under another name, and when the facts are read.

#include <sys/stat.h>

#include "engine/storage_use.h"
#include "support/made_up_sysfs.h"

namespace vantor {
namespace {

using testing::MadeUpSysfs;

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

Identity IdentityOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino};
}

TEST(StorageUse, AFileSaysWhatItBacksAndHowThatIsUsed) {
    MadeUpSysfs sysfs;
    const std::string mounted = sysfs.File("mounted.img");
    const std::string stacked = sysfs.File("stacked.img");
    const std::string idle = sysfs.File("idle.img");
    const std::string twice = sysfs.File("twice.img");
    const std::string swap = sysfs.File("swap.img");
    const std::string free = sysfs.File("free.img");
    sysfs.Loop("loop2", 2, mounted).Mount("loop2", "/dev/loop2", "/srv/data");
    // Under a mapping that is mounted, and under a loop device over the loop device.
    sysfs.Loop("loop3", 3, stacked).Device("dm-0", 253, 0).DmName("dm-0", "vault").Stack("dm-0", "loop3");
    sysfs.Mount("dm-0", "/dev/mapper/vault", "/vault");
    sysfs.Loop("loop4", 4, "/dev/loop3");
    sysfs.Loop("loop5", 5, idle);
    sysfs.Loop("loop6", 6, twice).Loop("loop7", 7, twice).Held("loop7");
    sysfs.Swap(swap);
    StorageUse uses(sysfs.Sources());

    const struct {
        std::string file;
        std::string refusal;
    } cases[] = {
        {mounted, "in use: backs /dev/loop2, mounted on /srv/data"},
        {stacked,
         "in use: backs /dev/loop3, held by dm-0 (vault); backs /dev/loop3, the backing device of /dev/loop4; "
         "backs /dev/loop3, beneath /dev/mapper/vault mounted on /vault"},
        {idle, "attached to /dev/loop5: detach it first"},
        {twice, "in use: backs /dev/loop7, held open exclusively by another program"},
        {swap, "holds the running system: an active swap file"},
        {free, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Identity file = IdentityOf(c.file);
        EXPECT_EQ(uses.RegularFileInUse(file.device, file.inode), c.refusal);
    }
}

TEST(StorageUse, ADeviceIsRefusedForTheUseOfItsAliasAndUnknownOnesAreLeftToTheOpen) {
    MadeUpSysfs sysfs;
    const std::string image = sysfs.File("d.img");
    sysfs.Loop("loop1", 1, image).Mount("loop1", "/dev/loop1", "/m").Loop("loop2", 2, image);
    sysfs.Loop("loop3", 3, sysfs.File("swap.img")).Swap("/dev/loop3").Loop("loop4", 4, sysfs.File("swap.img"));
    sysfs.Device("sdb", 8, 16).Partition("sdb", "sdb1", 8, 17).Partition("sdb", "sdb2", 8, 18).Mount("sdb2", "/dev/sdb2", "/");
    StorageUse uses(sysfs.Sources());

    EXPECT_EQ(uses.BlockDeviceInUse(sysfs.Number("loop2")),
              "in use: /dev/loop1 mounted on /m (/dev/loop1 is over the same file as /dev/loop2)");
    EXPECT_EQ(uses.BlockDeviceInUse(sysfs.Number("loop4")),
              "holds the running system: active swap on /dev/loop3 (/dev/loop3 is over the same file as /dev/loop4)");
    EXPECT_EQ(uses.BlockDeviceInUse(sysfs.Number("sdb")), "holds the running system: /dev/sdb2 mounted on /");
    EXPECT_EQ(uses.BlockDeviceInUse(sysfs.Number("sdb1")), "");
    EXPECT_EQ(uses.BlockDeviceInUse(makedev(250, 9)), "");
}

// One reading serves a whole walk; Refresh makes the next question read again.
TEST(StorageUse, TheFactsAreReadOnceUntilRefreshed) {
    MadeUpSysfs sysfs;
    const std::string file = sysfs.File("later-swap.img");
    StorageUse uses(sysfs.Sources());
    const Identity identity = IdentityOf(file);
    ASSERT_EQ(uses.RegularFileInUse(identity.device, identity.inode), "");

    sysfs.Swap(file).Sources();  // the swap table on disk now names the file
    EXPECT_EQ(uses.RegularFileInUse(identity.device, identity.inode), "");
    uses.Refresh();
    EXPECT_EQ(uses.RegularFileInUse(identity.device, identity.inode), "holds the running system: an active swap file");
}

}  // namespace
}  // namespace vantor
