#include "gui/storage_warning.h"

#include <QStringList>

#include <unistd.h>

#include <array>
#include <string_view>

#include "engine/attributes.h"
#include "engine/names.h"
#include "gui/engine_texts.h"
#include "platform/platform.h"
#include "privileged/helper_client.h"

namespace vantor {

namespace {

// The engine's reasons for names and attribute values that stay only because the journal was not
// checkpointed, which needs root: an administrator's checkpoint (or a free-space wipe as root)
// clears them. A test asks the engine for them as a normal user, so a new wording fails there.
constexpr std::array<std::string_view, 2> kClearedByAdministrator = {
    "ext4 keeps deleted names in its journal and in the freed blocks of removed folders until the journal is "
    "checkpointed, which needs root",
    "ext4 keeps older copies of the inode and of its attribute block in its journal until the journal is "
    "checkpointed, which needs root",
};

QString List(const std::set<std::string>& reasons) {
    QString text;
    for (const std::string& reason : reasons) text += QStringLiteral("\n- ") + EngineText(reason);
    return text;
}

bool AnyClearedByAdministrator(const std::set<std::string>& reasons) {
    for (const std::string& reason : reasons)
        if (StorageWarning::ClearedByAdministrator(reason)) return true;
    return false;
}

}  // namespace

bool AdminConsentAvailable() {
    // Root needs no consent; anyone else has the privileged helper where it and pkexec are installed.
    return geteuid() != 0 && privileged::HelperUnavailable().empty();
}

void StorageWarning::Add(const TShredReport& report) {
    // Only what was overwritten tells about its storage; a folder's or a link's verdict is its
    // file system's, which a file of it carries too.
    if (report.Outcome != soDone) return;
    Add(report.Storage, report.StorageReason);
    if (report.NamesMayRemain) AddNames(report.NamesReason);
    if (report.AttributesMayRemain) AddAttributes(report.AttributesReason);
}

void StorageWarning::Add(TStorageVerdict verdict, const std::string& reason) {
    if (verdict != svCopiesMayRemain && verdict != svNotReachable) return;
    notReachable_ = notReachable_ || verdict == svNotReachable;
    reasons_.insert(reason.empty() ? std::string(StorageVerdictName(verdict)) : reason);
}

void StorageWarning::AddNames(const std::string& reason) { names_.insert(reason); }

void StorageWarning::AddAttributes(const std::string& reason) { attributes_.insert(reason); }

void StorageWarning::Add(const StorageWarning& other) {
    notReachable_ = notReachable_ || other.notReachable_;
    reasons_.insert(other.reasons_.begin(), other.reasons_.end());
    names_.insert(other.names_.begin(), other.names_.end());
    attributes_.insert(other.attributes_.begin(), other.attributes_.end());
}

bool StorageWarning::ClearedByAdministrator(const std::string& reason) {
    for (std::string_view rest = reason; !rest.empty();) {
        const std::size_t end = rest.find("; ");
        const std::string_view part = rest.substr(0, end);
        // A reason may go on with why the privileged helper could not checkpoint either.
        for (const std::string_view cleared : kClearedByAdministrator)
            if (part.substr(0, cleared.size()) == cleared) return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    return false;
}

QString StorageWarning::WhatRemovesThem(bool adminConsentAvailable) {
    return adminConsentAvailable
               ? tr("Vantor will ask for an administrator's consent to clear them after the erase.")
               : tr("A free-space wipe of this drive as administrator would remove them.");
}

QString StorageWarning::WhatHelps() {
    return tr("What helps: full-disk encryption (the device then holds only ciphertext), the device's own secure "
              "erase, and wiping the free space (the \"Free Space\" group) after the erase.");
}

QString StorageWarning::Reasons() const { return List(reasons_); }

QString StorageWarning::Leftovers() const {
    if (names_.empty() && attributes_.empty()) return {};
    const QString lead = attributes_.empty() ? tr("The names of the erased items may remain on this storage:")
                         : names_.empty()
                             ? tr("Values of the items' extended attributes may remain on this storage:")
                             : tr("The names of the erased items and values of their extended attributes may remain "
                                  "on this storage:");
    QString text = lead + List(names_) + List(attributes_);
    if (AnyClearedByAdministrator(names_) || AnyClearedByAdministrator(attributes_))
        text += QLatin1Char('\n') + WhatRemovesThem(adminConsent_);
    return text;
}

QString StorageWarning::Question(const QString& item) const {
    return Described(notReachable_
                         ? tr("Overwriting cannot reach the old data of %1 on this storage:").arg(item)
                         : tr("Copies of the data of %1 may remain on this storage after it is overwritten:").arg(item));
}

QString StorageWarning::Verdict() const {
    return Described(notReachable_ ? tr("Overwriting cannot reach the old data on this storage:")
                                   : tr("Copies of the data may remain on this storage after it is overwritten:"));
}

QString StorageWarning::Described(const QString& dataLead) const {
    QStringList parts;
    if (!reasons_.empty()) parts << dataLead + Reasons();
    if (const QString leftovers = Leftovers(); !leftovers.isEmpty()) parts << leftovers;
    parts << WhatHelps();
    return parts.join(QStringLiteral("\n\n"));
}

QString StorageWarning::Summary() const {
    QStringList reasons;
    for (const std::string& reason : reasons_) reasons << EngineText(reason);
    const QString data = reasons_.empty() ? QString()
                         : notReachable_  ? tr("but overwriting could not reach the old data: %1").arg(reasons.join(QStringLiteral("; ")))
                                          : tr("but copies may remain: %1").arg(reasons.join(QStringLiteral("; ")));
    if (names_.empty() && attributes_.empty()) return data;
    // The reasons of the names and values are the tool tip's; the line says what and what next.
    const QString what = attributes_.empty() ? tr("their names may remain on this drive")
                         : names_.empty()    ? tr("values of their extended attributes may remain on this drive")
                                             : tr("their names and values of their extended attributes may remain "
                                                  "on this drive");
    QString line = data.isEmpty() ? tr("but %1.").arg(what) : tr("%1; %2.").arg(data, what);
    // After the erase the helper has done what consent allowed: what is left needs the wipe.
    if (AnyClearedByAdministrator(names_) || AnyClearedByAdministrator(attributes_))
        line += QLatin1Char(' ') + WhatRemovesThem(false);
    return line;
}

StorageWarning JudgeLeftovers(const std::string& item, bool clearNames) {
    StorageWarning leftovers;
    // The names an erase deletes are entries of the named folder and of the folders below it,
    // which the walk keeps on the folder's file system; a file's name is its folder's.
    const std::string folderPath =
        platform::KindOf(item) == platform::EntryKind::Directory ? item : platform::FolderPart(item);
    platform::Folder folder;
    if (!platform::OpenFolderPath(folderPath, folder).ok()) return leftovers;
    const NamesVerdict names = JudgeNames(folder.Descriptor(), clearNames);
    if (names.mayRemain) leftovers.AddNames(names.reason);
    const AttributesVerdict attributes = JudgeAttributes(folder.Descriptor());
    if (!attributes.inPlace) leftovers.AddAttributes(attributes.reason);
    return leftovers;
}

}  // namespace vantor
