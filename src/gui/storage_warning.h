#pragma once
// What the window tells about the storage before and after an erase: whether overwriting in
// place can reach the data of the items named, whether their names and the values of their
// extended attributes may stay on the device, and, when something may remain, why and what helps.

#include <QCoreApplication>
#include <QString>

#include <set>
#include <string>

#include "engine/report.h"
#include "engine/shredder.h"
#include "engine/storage.h"

namespace vantor {

// Whether an administrator's consent can be asked for (the privileged helper that clears names
// and attribute values after an erase is installed). The one place the window learns it.
bool AdminConsentAvailable();

class StorageWarning {
    Q_DECLARE_TR_FUNCTIONS(StorageWarning)
public:
    StorageWarning() : StorageWarning(AdminConsentAvailable()) {}
    explicit StorageWarning(bool adminConsentAvailable) : adminConsent_(adminConsentAvailable) {}

    // Takes the verdicts an item's report carries (after the erase).
    void Add(const TShredReport& report);
    // Keeps the reason of a verdict other than "in place"; one that could not be judged adds nothing.
    void Add(TStorageVerdict verdict, const std::string& reason);
    // Names, or values of extended attributes, that the erase may leave on the device, and why.
    void AddNames(const std::string& reason);
    void AddAttributes(const std::string& reason);
    // Takes the reasons of another item's warning.
    void Add(const StorageWarning& other);

    // Nothing of the items may remain: their data is reached in place, their names and
    // attribute values are gone.
    bool InPlace() const { return reasons_.empty() && names_.empty() && attributes_.empty(); }
    // What the question before the erase of `item` adds: the reasons, and what helps.
    QString Question(const QString& item) const;
    // The same for several items.
    QString Verdict() const;
    // What the result line after an erase that went through adds, after "Erased, ": in plain
    // words what may remain, and what would remove it.
    QString Summary() const;

    // The one sentence on what would remove names and attribute values that only an
    // administrator may clear (ext4 keeps them in its journal until root checkpoints it).
    static QString WhatRemovesThem(bool adminConsentAvailable);
    // Whether `reason` (an engine reason for names or attribute values that may remain; several
    // joined by "; ") names one that an administrator's checkpoint of the journal would clear.
    static bool ClearedByAdministrator(const std::string& reason);

private:
    QString Reasons() const;
    QString Leftovers() const;
    // `dataLead` and the reasons about the data (when there are any), what may remain of names
    // and attribute values, and what helps.
    QString Described(const QString& dataLead) const;
    static QString WhatHelps();

    bool adminConsent_;
    bool notReachable_ = false;
    std::set<std::string> reasons_;  // each once, however many items share it
    std::set<std::string> names_;
    std::set<std::string> attributes_;
};

// What an erase of `item` would leave of names and attribute values on its file system, judged
// now by the engine's own verdicts (the erase judges the same). `clearNames`: the shredder's
// step that clears deleted names is on. Any thread; a path that cannot be opened adds nothing.
StorageWarning JudgeLeftovers(const std::string& item, bool clearNames);

}  // namespace vantor
