#include "gui/storage_warning.h"

#include <QStringList>

namespace vantor {

namespace {

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(QByteArray::fromStdString(bytes)); }

}  // namespace

void StorageWarning::Add(const TShredReport& report) {
    // Only what was overwritten tells about its storage; a folder's or a link's verdict is its
    // file system's, which a file of it carries too.
    if (report.Outcome == soDone) Add(report.Storage, report.StorageReason);
    // A name the file system keeps out of the erase's reach is readable like a copy the storage
    // keeps: said once, with its reason.
    if (report.Outcome == soDone && report.NamesMayRemain)
        Add(svCopiesMayRemain, "names may remain: " + report.NamesReason);
    if (report.Outcome == soDone && report.AttributesMayRemain)
        Add(svCopiesMayRemain, "attribute values may remain: " + report.AttributesReason);
}

void StorageWarning::Add(TStorageVerdict verdict, const std::string& reason) {
    if (verdict != svCopiesMayRemain && verdict != svNotReachable) return;
    notReachable_ = notReachable_ || verdict == svNotReachable;
    reasons_.insert(reason.empty() ? std::string(StorageVerdictName(verdict)) : reason);
}

void StorageWarning::Add(const StorageWarning& other) {
    notReachable_ = notReachable_ || other.notReachable_;
    reasons_.insert(other.reasons_.begin(), other.reasons_.end());
}

QString StorageWarning::Reasons() const {
    QString text;
    for (const std::string& reason : reasons_) text += QStringLiteral("\n- ") + Text(reason);
    return text;
}

QString StorageWarning::WhatHelps() {
    return tr("What helps: full-disk encryption (the device then holds only ciphertext), the device's own secure "
              "erase, and wiping the free space (the \"Free Space\" group) after the erase.");
}

QString StorageWarning::Question(const QString& item) const {
    const QString lead = notReachable_
                             ? tr("Overwriting cannot reach the old data of %1 on this storage:").arg(item)
                             : tr("Copies of the data of %1 may remain on this storage after it is overwritten:").arg(item);
    return lead + Reasons() + QStringLiteral("\n\n") + WhatHelps();
}

QString StorageWarning::Verdict() const {
    const QString lead = notReachable_ ? tr("Overwriting cannot reach the old data on this storage:")
                                       : tr("Copies of the data may remain on this storage after it is overwritten:");
    return lead + Reasons() + QStringLiteral("\n\n") + WhatHelps();
}

QString StorageWarning::Summary() const {
    QStringList reasons;
    for (const std::string& reason : reasons_) reasons << Text(reason);
    const QString verdict = notReachable_ ? tr("but overwriting could not reach the old data") : tr("but copies may remain");
    return verdict + QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
}

}  // namespace vantor
