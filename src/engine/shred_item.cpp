// The public entry of the shredder: a folder goes to the folder shredder, a file to the engine's
// own overwrite or to the external file command.

#include "engine/external_command.h"
#include "engine/general.h"
#include "engine/shredder.h"
#include "platform/platform.h"

namespace vantor {

namespace {

constexpr std::uint32_t kProtectiveAttributes =
    platform::faReadOnly | platform::faHidden | platform::faSystem;

}  // namespace

TShredOutcome ShredItemCollectingCommands(TShredder& shredder, const std::string& Item, bool SegmentOnly,
                                          bool Silent, bool OverwriteOnly,
                                          std::vector<platform::StartedCommand>* fileCommands) {
    // Cleared before anything else, so that a read-only file can be opened and deleted. A path
    // that cannot be queried reads as all bits set, folder bit included: it goes to the folder
    // shredder, which reports it as failed.
    const std::uint32_t attributes = platform::GetAttributes(Item);
    platform::SetAttributes(Item, attributes & ~kProtectiveAttributes);
    if ((attributes & platform::faDirectory) != 0) return shredder.ShredFolder(Item, Silent);

    const std::string item = ShortPathIfExists(Item);
    // A device node named here, or met inside a tree, is refused: overwriting a disk because a
    // folder happened to hold its node is never what the user asked for. A raw device is
    // reached through OverwriteItem alone.
    if (platform::IsDeviceNode(platform::KindOf(item))) return soFailed;

    if (shredder.FileDirUseInt) return shredder.OverwriteItem(item, SegmentOnly, Silent, nullptr, OverwriteOnly);

    // The file is left to the command.
    platform::StartedCommand started;
    const TShredOutcome outcome = StartExternalCommand(shredder.ExtFileExe, item, &started);
    if (outcome == soDone && fileCommands != nullptr) fileCommands->push_back(started);
    return outcome;
}

TShredOutcome TShredder::ShredItem(const std::string& Item, bool SegmentOnly, bool Silent,
                                   bool OverwriteOnly) {
    return ShredItemCollectingCommands(*this, Item, SegmentOnly, Silent, OverwriteOnly, nullptr);
}

}  // namespace vantor
