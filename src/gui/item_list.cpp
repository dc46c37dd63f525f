/*
 * The list keeps its rows in a QTreeWidget. Each row holds its path as UserRole data in the path
 * column and, in the kind column, whether the item existed when it was listed. Paths() reads the
 * path back for duplicate checks and for the erase. ForgetGone uses the existence flag to decide
 * which rows to drop. Every change of the rows resets the buttons through UpdateButtons and emits
 * Changed. Question folds all plans into one ErasePlan to give the totals.
 */
#include "gui/item_list.h"

#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <sys/stat.h>

#include "platform/platform.h"

namespace vantor {

namespace {

// These follow the order given to setHeaderLabels and index both the header's sections and each
// row's data.
enum Column { kKindColumn, kSizeColumn, kPathColumn };

// QFile::encodeName gives the bytes the file system uses for the name, which is the form lstat and
// KindOf take.
std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString KindText(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::Directory: return ItemList::tr("Folder");
        case platform::EntryKind::Regular: return ItemList::tr("File");
        case platform::EntryKind::Missing: return ItemList::tr("Not found");
        // Every kind other than folder, regular file and missing is shown as Other.
        default: return ItemList::tr("Other");
    }
}

// A folder's size is what the count before the erase finds; only a file's is known at a glance.
QString SizeOf(const QString& path, platform::EntryKind kind) {
    struct stat status {};
    // Only a regular file gets a size. A failed lstat or any other kind leaves the Size cell
    // empty.
    if (kind != platform::EntryKind::Regular || ::lstat(FileSystemPath(path).c_str(), &status) != 0) return {};
    return SizeText(static_cast<std::uint64_t>(status.st_size));
}

// The tests run in order, so a refused folder says only "refused". Any kind that is neither
// missing nor a folder shows just its byte count.
QString What(const ErasePlan& plan) {
    if (plan.kind == platform::EntryKind::Missing) return ItemList::tr("not found");
    if (plan.namedRefused) return ItemList::tr("refused");
    if (plan.kind == platform::EntryKind::Directory)
        return (plan.topFilesOnly ? ItemList::tr("folder, only the files directly in it: ") : ItemList::tr("folder: ")) +
               FilesAndSize(plan.items, plan.bytes);
    return SizeText(plan.bytes);
}

}  // namespace

ItemList::ItemList(QWidget* parent)
    : QGroupBox(tr("Items to Erase"), parent),
      rows_(new QTreeWidget(this)),
      remove_(new QPushButton(tr("Re&move"), this)),
      erase_(new QPushButton(tr("Erase &All"), this)),
      result_(new QLabel(this)),
      layout_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("GroupBoxItems"));
    rows_->setObjectName(QStringLiteral("ItemList"));
    remove_->setObjectName(QStringLiteral("ItemRemove"));
    erase_->setObjectName(QStringLiteral("ItemErase"));
    result_->setObjectName(QStringLiteral("ItemResult"));
    setAccessibleName(title());
    rows_->setAccessibleName(tr("Items to erase"));
    remove_->setAccessibleName(tr("Remove the selected items from the list"));
    erase_->setAccessibleName(tr("Erase all items of the list"));
    result_->setAccessibleName(tr("Result of the last erase of the list"));

    rows_->setHeaderLabels({tr("Kind"), tr("Size"), tr("Path")});
    rows_->setRootIsDecorated(false);
    rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows_->setUniformRowHeights(true);
    rows_->header()->setStretchLastSection(true);
    rows_->header()->setSectionResizeMode(kKindColumn, QHeaderView::ResizeToContents);
    rows_->header()->setSectionResizeMode(kSizeColumn, QHeaderView::ResizeToContents);
    // A long path is cut in its middle, where it says least.
    rows_->setTextElideMode(Qt::ElideMiddle);
    // The list is at least six text lines tall, even when empty.
    rows_->setMinimumHeight(rows_->fontMetrics().height() * 6);

    QSizePolicy keep = result_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    // A long result wraps within the list's width (a path without blanks is cut): it never widens
    // the window.
    keep.setHorizontalPolicy(QSizePolicy::Ignored);
    result_->setSizePolicy(keep);
    result_->setMinimumHeight(result_->fontMetrics().height());
    result_->setWordWrap(true);

    // Column 1 stretches, which pushes Erase to column 2. The result spans columns 0 and 1, so
    // column 2 of its row stays free for AddBesideResult.
    layout_->addWidget(rows_, 0, 0, 1, 3);
    layout_->addWidget(remove_, 1, 0);
    layout_->setColumnStretch(1, 1);
    layout_->addWidget(erase_, 1, 2);
    layout_->addWidget(result_, 2, 0, 1, 2);

    connect(remove_, &QPushButton::clicked, this, [this] {
        // Deleting an item takes it out of the tree. The buttons are then reset from the new
        // selection and count.
        qDeleteAll(rows_->selectedItems());
        UpdateButtons();
        emit Changed();
    });
    connect(rows_, &QTreeWidget::itemSelectionChanged, this, &ItemList::UpdateButtons);
    // The group starts hidden; Add shows it.
    hide();
    UpdateButtons();
}

void ItemList::AddBesideResult(QWidget* widget) { layout_->addWidget(widget, 2, 2); }

void ItemList::Add(const QStringList& paths) {
    const QStringList listed = Paths();
    // `seen` starts with the listed paths and grows with each new one, so duplicates within
    // `paths` are skipped too. The match is exact text: "/a/b" and "/a/b/" would both be listed.
    QSet<QString> seen(listed.begin(), listed.end());
    for (const QString& path : paths) {
        if (seen.contains(path)) continue;
        seen.insert(path);
        const platform::EntryKind kind = platform::KindOf(FileSystemPath(path));
        auto* row = new QTreeWidgetItem(rows_, {KindText(kind), SizeOf(path, kind), path});
        // A screen reader and a test read the row by its item's path.
        for (int column = 0; column < rows_->columnCount(); ++column) {
            row->setData(column, Qt::AccessibleTextRole, path);
            row->setToolTip(column, path);
        }
        row->setData(kPathColumn, Qt::UserRole, path);
        // This flag is true unless the path named nothing when it was added. ForgetGone drops only
        // rows where it is true.
        row->setData(kKindColumn, Qt::UserRole, kind != platform::EntryKind::Missing);
    }
    // A new set of rows makes the previous result stale.
    result_->clear();
    show();
    UpdateButtons();
    emit Changed();
}

void ItemList::ForgetGone() {
    // A row listed as not found stays: the erase could not have taken it, and says so.
    for (int i = rows_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = rows_->topLevelItem(i);
        const bool wasThere = row->data(kKindColumn, Qt::UserRole).toBool();
        // For example, a file listed as present and missing after the erase is dropped, while a
        // row listed as "Not found" has a false flag and stays.
        if (wasThere && platform::KindOf(FileSystemPath(row->data(kPathColumn, Qt::UserRole).toString())) ==
                            platform::EntryKind::Missing)
            delete row;
    }
    UpdateButtons();
    emit Changed();
}

void ItemList::Clear() {
    rows_->clear();
    result_->clear();
    UpdateButtons();
    emit Changed();
}

QStringList ItemList::Paths() const {
    QStringList paths;
    for (int i = 0; i < rows_->topLevelItemCount(); ++i)
        paths << rows_->topLevelItem(i)->data(kPathColumn, Qt::UserRole).toString();
    return paths;
}

int ItemList::Count() const { return rows_->topLevelItemCount(); }

void ItemList::UpdateButtons() {
    remove_->setEnabled(!rows_->selectedItems().isEmpty());
    // Erase All needs only one row, selected or not.
    erase_->setEnabled(Count() > 0);
}

QString ItemList::Question(const QStringList& paths, const std::vector<ErasePlan>& plans, const QString& method) {
    ErasePlan all;
    QString list;
    // Pairs stop at the shorter of the two lists; extra entries in either are ignored.
    for (std::size_t i = 0; i < plans.size() && i < static_cast<std::size_t>(paths.size()); ++i) {
        all.Add(plans[i]);
        list += QStringLiteral("\n") + paths[static_cast<qsizetype>(i)] + QStringLiteral("  (") + What(plans[i]) +
                QLatin1Char(')');
    }
    // The count comes from plans.size(): one plan gives the singular question, and three give
    // "Erase these 3 items?".
    QString text = (plans.size() == 1 ? tr("Erase this item?") : tr("Erase these %n items?", nullptr, static_cast<int>(plans.size()))) + QLatin1Char('\n') + list +
                   QStringLiteral("\n\n") + tr("In all: ") + FilesAndSize(all.items, all.bytes) + QLatin1Char('\n') +
                   tr("Method: ") + method;
    if (all.refused > 0)
        text += QStringLiteral("\n\n") + tr("Refused by the erase and left where they are: %1.").arg(all.refused);
    // The storage verdict is added only when the summed storage warns, that is, when InPlace() is
    // false.
    if (!all.storage.InPlace()) text += QStringLiteral("\n\n") + all.storage.Verdict();
    return text + QStringLiteral("\n\n") + tr("What is erased cannot be brought back.");
}

}  // namespace vantor
