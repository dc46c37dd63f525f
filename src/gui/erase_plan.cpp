#include "gui/erase_plan.h"

#include <QTimer>

#include <algorithm>

#include "engine/storage.h"
#include "text/format.h"

namespace vantor {

namespace {

using platform::EntryKind;

// Counting a folder of a few hundred files takes less; only a count the user waits for is shown.
constexpr int kShowAfterMilliseconds = 400;

}  // namespace

ErasePlan PlanWindowErase(const std::string& item, EraseScope scope, StorageCheck* judge,
                          const std::atomic<bool>& cancel, PlanCounters* counters) {
    ErasePlan plan;
    TPlanOptions options;
    options.Judge = judge;
    options.JudgeFiles = StorageWarning::kFilesSampled;
    options.Cancelled = [&cancel] { return cancel.load(); };
    if (scope != EraseScope::Tree) {
        // What is planned follows the kind of the named entry; the plan and the erase look again
        // on their own handles and refuse an entry that was swapped meanwhile.
        const EntryKind kind = platform::KindOf(item);
        if (scope == EraseScope::SingleFile && kind != EntryKind::Regular) {
            plan.kind = kind;
            return plan;
        }
        plan.topFilesOnly = options.TopFilesOnly = scope == EraseScope::TopFiles && kind == EntryKind::Directory;
    }
    const bool finished = PlanErase(item, options, [&](const TPlannedItem& planned) {
        const bool refused = planned.Action == TPlannedAction::Refuse;
        if (planned.Named) {
            plan.kind = planned.Kind;
            plan.namedRefused = refused;
        }
        if (refused) {
            ++plan.refused;
            if (!plan.firstRefused) plan.firstRefused = planned;
        } else if (planned.Judged) {
            plan.storage.Add(planned.Storage, planned.StorageReason);
        }
        switch (planned.Action) {
            case TPlannedAction::Overwrite:
            case TPlannedAction::OverwriteDelete:
                plan.bytes += planned.Size;
                [[fallthrough]];
            case TPlannedAction::RemoveName: ++plan.items; break;
            case TPlannedAction::RemoveFolder:
            case TPlannedAction::Keep:
            case TPlannedAction::Refuse: break;
        }
        if (counters) {
            counters->items.store(plan.items, std::memory_order_relaxed);
            counters->bytes.store(plan.bytes, std::memory_order_relaxed);
        }
    });
    plan.cancelled = !finished;
    // A refusal of the named item says why; whether the item is there at all is the one thing the
    // window words itself ("Folder not found").
    if (plan.namedRefused && platform::KindOf(item) == EntryKind::Missing) plan.kind = EntryKind::Missing;
    return plan;
}

void ErasePlan::Add(const ErasePlan& other) {
    items += other.items;
    bytes += other.bytes;
    refused += other.refused;
    if (!firstRefused) firstRefused = other.firstRefused;
    storage.Add(other.storage);
}

QString SizeText(std::uint64_t bytes) { return QString::fromLocal8Bit(QByteArray::fromStdString(HumanBytes(bytes))); }

QString PassesText(std::int32_t passes) {
    return passes == 1 ? QCoreApplication::translate("vantor::TForm1", "1 pass")
                       : QCoreApplication::translate("vantor::TForm1", "%n passes", nullptr, passes);
}

QString FilesAndSize(std::int64_t files, std::uint64_t bytes) {
    return QString::number(files) +
           (files == 1 ? QCoreApplication::translate("vantor::TForm1", " file, ")
                       : QCoreApplication::translate("vantor::TForm1", " files, ")) +
           SizeText(bytes);
}

PlanProgress::PlanProgress(const QString& item, std::atomic<bool>& cancel)
    : item_(item), cancel_(cancel), delay_(std::make_unique<QTimer>()) {
    delay_->setSingleShot(true);
    QObject::connect(delay_.get(), &QTimer::timeout, [this] { Show(); });
    delay_->start(kShowAfterMilliseconds);
}

PlanProgress::~PlanProgress() = default;

void PlanProgress::Show() {
    dialog_ = std::make_unique<WorkProgressDialog>(tr("Counting"), [this] { return Snapshot(); });
    QObject::connect(dialog_.get(), &WorkProgressDialog::CancelPressed, [this] { cancel_ = true; });
    dialog_->show();
}

WorkSnapshot PlanProgress::Snapshot() const {
    WorkSnapshot now;
    now.heading = item_;
    const auto bytes = counters_.bytes.load(std::memory_order_relaxed);
    now.details = tr("Found so far: %1 to erase (%2)").arg(counters_.items.load(std::memory_order_relaxed)).arg(SizeText(bytes));
    now.fraction = -1;
    return now;
}

}  // namespace vantor
