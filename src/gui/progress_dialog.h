#pragma once
// The window the engine shows while it overwrites an item: a caption, a percentage bar, an
// estimate of the time remaining and a Cancel button that the engine polls.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/shredder.h"

class QFrame;
class QShowEvent;

namespace Ui {
class TVelProgressDialog;
}

namespace vantor {

// A date and time as a count of days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The local date and time of the system clock.
TDateTime CurrentLocalDateTime();

// Panels only group controls: they show no caption and no frame.
void ClearPanelDecoration(QFrame* panel);

class TVelProgressDialog : public QDialog, public ProgressView {
    Q_OBJECT
public:
    explicit TVelProgressDialog(QWidget* parent = nullptr);
    ~TVelProgressDialog() override;

    // The caption is a byte string that may hold a path, decoded as the file system names are.
    // It is shown in the title and inside the dialog, elided in the middle, since window managers
    // cut long titles short at the end, where the file's name is.
    void SetCaption(const std::string& caption) override;
    QString ItemText() const;
    void SetEstimateShown(bool shown) override;
    bool EstimateShown() const { return estimateShown_; }
    // Modeless: returns at once.
    void Show() override;

    // The caller's range and position, in its own units (bytes). Each setter moves the bar,
    // unless the high end is still 0.
    void SetRangeLow64(std::int64_t value) override;
    std::int64_t RangeLow64() const { return rangeLow64_; }
    void SetRangeHigh64(std::int64_t value) override;
    std::int64_t RangeHigh64() const override { return rangeHigh64_; }
    void SetPosition64(std::int64_t value) override;
    std::int64_t Position64() const { return position64_; }

    // The bar itself. SetBarPosition clamps to the bar's range, updates the estimate when it
    // is shown, repaints and lets the application process its pending events.
    void SetBarLow(std::int32_t value);
    void SetBarHigh(std::int32_t value);
    void SetBarPosition(std::int32_t value);

    // Set for good once the user pressed Cancel.
    bool CancelRequested() const override { return cancelRequested_; }
    // When the dialog was last shown; 0 before that.
    TDateTime StartTime() const { return startTime_; }

    // Where the estimate reads "now"; empty means CurrentLocalDateTime. Tests set it.
    std::function<TDateTime()> Clock;
    // Whether a move of the bar lets the application process its pending events. Needed only
    // when the caller holds the GUI thread; a dialog driven from a worker thread turns it off.
    bool ProcessesMessages = true;

    // Esc and a request to close the window press Cancel; the dialog never hides itself.
    void reject() override;

signals:
    // The user pressed Cancel (once per dialog).
    void CancelPressed();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void pbCancelClick();

private:
    void FormCreate();
    void FormShow();
    void UpdateBar64();
    void UpdateEstimate();
    void CentreOnScreen();
    TDateTime Now() const;

    std::unique_ptr<Ui::TVelProgressDialog> ui_;
    std::int64_t rangeLow64_ = 0;
    std::int64_t rangeHigh64_ = 0;
    std::int64_t position64_ = 0;
    bool estimateShown_ = false;
    bool cancelRequested_ = false;
    TDateTime startTime_ = 0;
};

}  // namespace vantor
