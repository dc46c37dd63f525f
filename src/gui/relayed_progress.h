#pragma once
// The progress views of an erase that runs on a worker thread. The engine makes and drives its
// views on its own thread; each view here forwards what it is told to a real progress dialog
// that lives on the GUI thread, through queued calls, so the worker never waits for the window
// and the window never waits for the worker. Cancel is one atomic flag for the whole erase.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/shredder.h"

namespace vantor {

class GuiCalls;
class TVelProgressDialog;

class RelayedProgressView : public ProgressView {
public:
    // `gui` lives on the GUI thread and outlives the view: the dialog's calls run in its queue.
    // A press of the dialog's Cancel sets `cancel`.
    RelayedProgressView(GuiCalls* gui, std::atomic<bool>& cancel);
    ~RelayedProgressView() override;
    RelayedProgressView(const RelayedProgressView&) = delete;
    RelayedProgressView& operator=(const RelayedProgressView&) = delete;

    void SetCaption(const std::string& caption) override;
    void SetEstimateShown(bool shown) override;
    void Show() override;
    void SetRangeLow64(std::int64_t value) override;
    void SetRangeHigh64(std::int64_t value) override;
    std::int64_t RangeHigh64() const override { return rangeHigh_; }
    // Positions come faster than a window can draw them: only the newest waiting one is drawn.
    void SetPosition64(std::int64_t value) override;
    bool CancelRequested() const override { return cancel_.load(); }

private:
    struct Shared;
    template <typename Call>
    void Post(Call&& call);

    GuiCalls* gui_;
    std::atomic<bool>& cancel_;
    std::shared_ptr<Shared> shared_;
    std::int64_t rangeHigh_ = 0;
};

}  // namespace vantor
