#pragma once
// The list of items to erase on the Eraser page: shown once more than one path arrives at a time
// (a file manager's multi-selection on the command line, a drop of several items), so that every
// item handed over is in sight before one Erase takes them all. Each row gives the item's kind,
// its size (a file's; a folder's is counted before the erase) and its path; rows can be removed,
// and drops onto the list add more.

#include <QCoreApplication>
#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "gui/erase_plan.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantor {

class ItemList : public QGroupBox {
    Q_OBJECT
public:
    explicit ItemList(QWidget* parent = nullptr);

    // Adds the paths not in the list yet (absolute, as given), each with what it is now; a path
    // that names nothing is listed as not found, never left out. Shows the list.
    void Add(const QStringList& paths);
    // Drops the rows whose item was there when listed and is gone now (after an erase); the list
    // hides when none is left.
    void ForgetGone();
    void Clear();
    QStringList Paths() const;
    int Count() const;

    QTreeWidget* Rows() const { return rows_; }
    QPushButton* Remove() const { return remove_; }
    QPushButton* Erase() const { return erase_; }
    QLabel* Result() const { return result_; }
    // Puts `widget` beside the result line (the "Save report..." button).
    void AddBesideResult(QWidget* widget);

    // The question before an erase of `paths`, whose plans are `plans` (same order): every item
    // with its kind and what the erase would take of it, the sums, the method, what would be
    // refused, and the storage verdict with its reasons when the storage warns.
    static QString Question(const QStringList& paths, const std::vector<ErasePlan>& plans, const QString& method);

signals:
    void Changed();

private:
    void UpdateButtons();

    QTreeWidget* rows_;
    QPushButton* remove_;
    QPushButton* erase_;
    QLabel* result_;
    QGridLayout* layout_;
};

}  // namespace vantor
