#include "gui/file_erase.h"

#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "engine/quick_erase.h"
#include "gui/bar_scale.h"
#include "gui/dialogs.h"
#include "gui/erase_common.h"
#include "gui/gui_calls.h"
#include "gui/main_window.h"
#include "text/format.h"
#include "ui_main_window.h"

namespace vantor {

namespace {

// The single-file erase reports a position every 500 bytes; the bar is moved only when its
// percentage changes or some time has passed, so the window's share of the erase stays small.
class BarThrottle {
public:
    void SetHigh(std::int64_t high) {
        high_ = high;
        lastPercent_ = -1;
    }
    bool Due(std::int64_t position) {
        const int percent = high_ > 0 ? static_cast<int>(static_cast<long double>(position) * 100 / high_) : 0;
        // The clock is read only now and then: a position comes every 500 bytes.
        if (percent == lastPercent_ && (++sinceClock_ % kCallsPerClockRead != 0 ||
                                        std::chrono::steady_clock::now() - last_ < kInterval))
            return false;
        lastPercent_ = percent;
        last_ = std::chrono::steady_clock::now();
        return true;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{30};
    static constexpr unsigned kCallsPerClockRead = 256;
    std::int64_t high_ = 0;
    int lastPercent_ = -1;
    unsigned sinceClock_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

// Thrown through the single-file erase when the user cancels it: the erase stops where it is
// and leaves the file in place.
struct QuickEraseCancelled {};

}  // namespace

void FileErase::Start() {
    form_.ui->Label5->clear();
    const std::int32_t passes = form_.PassCount();
    const QString path = form_.ui->Edit1->text();
    form_.PlanThen(path, {path}, EraseScope::SingleFile,
                   [this, path, passes](const std::vector<ErasePlan>& plans) { Confirm(path, passes, plans.front()); });
}

void FileErase::Confirm(const QString& path, std::int32_t passes, const ErasePlan& plan) {
    if (plan.cancelled) return;
    // Only a file that can be erased is asked about; anything else ends in its error box.
    if (plan.kind == platform::EntryKind::Regular) {
        if (plan.namedRefused) {
            const QString why = plan.firstRefused ? ReasonOf(*plan.firstRefused) : QString();
            Dialogs::Current().Critical(&form_, TForm1::tr("The file is not erased: %1").arg(why));
            return;
        }
        const QString question = TForm1::tr("Erase the file?\n\n") + path + QStringLiteral("\n\n") +
                                 FilesAndSize(1, plan.bytes) + TForm1::tr("\nMethod: random bytes, ") +
                                 PassesText(passes) +
                                 TForm1::tr("\n\nWhat is erased cannot be brought back.");
        if (!form_.ConfirmErase(question, plan.storage, path)) return;
        quickEraseStorage_ = plan.storage;
    }
    Run(path, passes, form_.ui->ProgressBar1);
}

void FileErase::Run(const QString& Path, std::int32_t Passes, QProgressBar* Bar) {
    struct Result {
        int code = 0;
        bool cancelled = false;
    };
    auto result = std::make_shared<Result>();
    auto scale = std::make_shared<BarScale>();  // the GUI thread's
    Bar->show();
    form_.RunErase(
        form_.ShredderObj,
        [this, file = FileSystemPath(Path), Passes, Bar, result, scale] {
            BarThrottle throttle;
            QuickEraseProgress progress;
            progress.SetRange = [&](std::int64_t low, std::int64_t high) {
                throttle.SetHigh(high);
                form_.guiCalls_->Post([Bar, scale, low, high] {
                    *scale = BarScale(high);
                    // An empty range would turn the bar into a busy indicator that runs on.
                    Bar->setRange((*scale)(low), std::max((*scale)(high), 1));
                });
            };
            progress.SetPosition = [&](std::int64_t position) {
                if (form_.cancel_) throw QuickEraseCancelled();
                if (!throttle.Due(position)) return;
                form_.guiCalls_->Post([Bar, scale, position] { Bar->setValue((*scale)(position)); });
            };
            try {
                result->code = QuickEraseFileData(file, Passes, progress);
            } catch (const QuickEraseCancelled&) {
                result->cancelled = true;
            }
        },
        [this, result, Bar] {
            Bar->hide();
            const StorageWarning storage = std::exchange(quickEraseStorage_, StorageWarning());
            if (result->cancelled) {
                Dialogs::Current().Warning(&form_, TForm1::tr("The operation was cancelled. The file was not erased "
                                                              "and may still be readable."));
                return;
            }
            if (result->code != 0) {
                Dialogs::Current().Critical(&form_,
                                            QString::fromStdString(TranslateText(QuickEraseErrorText(result->code))));
                return;
            }
            form_.ui->Label5->setText(TForm1::tr("Successfuly Erased"));
            form_.ui->Label5->setStyleSheet(kErasedStyle);
            form_.ui->Label5->setToolTip(QString());
            form_.ui->ProgressBar1->setValue(0);
            // The question before named the storage's verdict; the line keeps it in sight.
            if (!storage.InPlace()) {
                form_.ui->Label5->setText(TForm1::tr("Erased, ") + storage.Summary());
                form_.ui->Label5->setStyleSheet(kMayRemainStyle);
                form_.ui->Label5->setToolTip(storage.Verdict());
            }
            if (form_.ui->CheckBox4->isChecked()) form_.close();
        });
}

}  // namespace vantor
