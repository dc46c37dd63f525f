#include "gui/erase_plan.h"

#include <QTimer>

#include <algorithm>

#include "engine/erase_job.h"
#include "text/format.h"

namespace vantor {

namespace {
// Files of a tree whose storage is judged before the erase is asked for.
constexpr std::uint64_t kFilesJudged = 16;
}  // namespace

namespace {

using platform::EntryKind;

// Counting a folder of a few hundred files takes less; only a count the user waits for is shown.
constexpr int kShowAfterMilliseconds = 400;

}  // namespace

ErasePlan PlanWindowErase(const std::string& item, EraseScope scope, bool judge, const std::atomic<bool>& cancel,
                          PlanCounters* counters) {
    ErasePlan plan;
    TEraseOptions options;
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
    // The erase job asked only to plan: its walk, its refusals and its counts are the erase's.
    TEraseJob job(options, {item});
    job.Cancelled = [&cancel] { return cancel.load(); };
    // The question before an erase gives the verdict of a sample: judging every file of a large
    // tree would keep the user waiting for it.
    job.JudgeFiles = kFilesJudged;
    const TPlanTotals& totals = job.PlanTotals();
    // Files, links, FIFOs and sockets: what the erase would take.
    const auto taken = [&totals] { return static_cast<std::int64_t>(totals.Files + totals.OtherNames); };
    const bool finished = job.Plan(
        [&](const TPlannedItem& planned) {
            const bool refused = planned.Action == TPlannedAction::Refuse;
            if (planned.Named) {
                plan.kind = planned.Kind;
                plan.namedRefused = refused;
            }
            if (refused && !plan.firstRefused) plan.firstRefused = planned;
            if (!refused && planned.Judged) plan.storage.Add(planned.Storage, planned.StorageReason);
            if (counters) {
                counters->items.store(taken(), std::memory_order_relaxed);
                counters->bytes.store(totals.Bytes, std::memory_order_relaxed);
            }
        },
        judge);
    plan.cancelled = !finished;
    plan.items = taken();
    plan.bytes = totals.Bytes;
    plan.bytesPerPass = totals.BytesPerPass;
    plan.refused = static_cast<std::int64_t>(totals.Refused);
    // A refusal of the named item says why; whether the item is there at all is the one thing the
    // window words itself ("Folder not found").
    if (plan.namedRefused && platform::KindOf(item) == EntryKind::Missing) plan.kind = EntryKind::Missing;
    return plan;
}

void ErasePlan::Add(const ErasePlan& other) {
    items += other.items;
    bytes += other.bytes;
    bytesPerPass += other.bytesPerPass;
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
