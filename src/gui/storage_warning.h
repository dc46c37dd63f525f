#pragma once
// What the window tells about the storage before and after an erase: whether overwriting in
// place can reach the data of the items named, and, when it cannot be sure, why and what helps.

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/report.h"
#include "engine/shredder.h"
#include "engine/storage.h"

namespace vantor {

class StorageWarning {
    Q_DECLARE_TR_FUNCTIONS(StorageWarning)
public:
    // Takes the verdict an item's report carries (after the erase).
    void Add(const TShredReport& report);
    // Keeps the reason of a verdict other than "in place"; one that could not be judged adds nothing.
    void Add(TStorageVerdict verdict, const std::string& reason);
    // Takes the reasons of another item's warning.
    void Add(const StorageWarning& other);

    bool InPlace() const { return reasons_.empty(); }
    // What the question before the erase of `item` adds: the reasons, and what helps.
    QString Question(const QString& item) const;
    // The same for several items.
    QString Verdict() const;
    // What the result line after an erase that went through adds: which verdict, and why.
    QString Summary() const;

private:
    QString Reasons() const;
    static QString WhatHelps();

    bool notReachable_ = false;
    std::set<std::string> reasons_;  // each once, however many items share it
};

}  // namespace vantor
