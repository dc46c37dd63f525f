#include "gui/folder_progress.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

#include "gui/erase_plan.h"

namespace vantor {

namespace {

QString Size(std::uint64_t bytes) { return SizeText(bytes); }

}  // namespace

// A file's view: each pass (and each read-back) runs its position from 0 up to the item's range,
// so a position lower than the last one starts a new round and counts from 0.
class FolderProgress::View : public ProgressView {
public:
    explicit View(FolderProgress& folder) : folder_(folder) {}

    void SetCaption(const std::string& caption) override { folder_.SetCaption(caption); }
    void SetEstimateShown(bool) override {}
    void Show() override {}
    void SetRangeLow64(std::int64_t) override {}
    void SetRangeHigh64(std::int64_t value) override { high_ = value; }
    std::int64_t RangeHigh64() const override { return high_; }
    void SetPosition64(std::int64_t value) override {
        folder_.Advance(value >= last_ ? value - last_ : value);
        last_ = value;
    }
    bool CancelRequested() const override { return folder_.cancel_.load(); }

private:
    FolderProgress& folder_;
    std::int64_t high_ = 0;
    std::int64_t last_ = 0;
};

FolderProgress::FolderProgress(const QString& folder, std::int64_t files, std::uint64_t bytesTotal,
                               std::atomic<bool>& cancel)
    : folder_(folder),
      files_(files),
      bytesTotal_(bytesTotal),
      cancel_(cancel),
      dialog_(std::make_unique<WorkProgressDialog>(tr("Erasing a folder"), [this] { return Snapshot(); })) {
    QObject::connect(dialog_.get(), &WorkProgressDialog::CancelPressed, [this] { cancel_ = true; });
}

FolderProgress::~FolderProgress() = default;

std::unique_ptr<ProgressView> FolderProgress::MakeView() { return std::make_unique<View>(*this); }

void FolderProgress::ItemDone(const TShredReport& report) {
    if (report.Kind != platform::EntryKind::Directory) ++filesDone_;
}

void FolderProgress::Show() {
    dialog_->Refresh();
    dialog_->show();
}

void FolderProgress::SetCaption(const std::string& caption) {
    std::lock_guard lock(captionMutex_);
    caption_ = caption;
}

WorkSnapshot FolderProgress::Snapshot() const {
    WorkSnapshot now;
    {
        std::lock_guard lock(captionMutex_);
        now.heading = caption_.empty() ? folder_ : QFile::decodeName(QByteArray::fromStdString(caption_));
    }
    const std::int64_t files = filesDone_.load();
    const auto done = static_cast<std::uint64_t>(std::max<std::int64_t>(done_.load(), 0));
    // Files past the count taken before (made meanwhile) and the rounding up to whole clusters
    // may run past the totals: the counts then say so, the bar stays full.
    now.details = tr("Files: %1 of %2").arg(files).arg(std::max(files, files_)) + QLatin1Char('\n') +
                  tr("Bytes: %1 of %2").arg(Size(done), Size(std::max(done, bytesTotal_)));
    if (bytesTotal_ > 0) {
        now.fraction = static_cast<double>(done) / static_cast<double>(bytesTotal_);
    } else if (files_ > 0) {
        now.fraction = static_cast<double>(files) / static_cast<double>(files_);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (now.fraction > 0 && now.fraction < 1) now.secondsLeft = elapsed * (1 - now.fraction) / now.fraction;
    return now;
}

}  // namespace vantor
