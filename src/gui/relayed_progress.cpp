#include "gui/relayed_progress.h"

#include <QObject>

#include <utility>

#include "gui/gui_calls.h"
#include "gui/progress_dialog.h"

namespace vantor {

// Touched on the GUI thread only, apart from the two atomics of the newest position.
struct RelayedProgressView::Shared {
    std::unique_ptr<TVelProgressDialog> dialog;
    std::atomic<std::int64_t> position{0};
    std::atomic<bool> positionPosted{false};
};

template <typename Call>
void RelayedProgressView::Post(Call&& call) {
    // The calls reach the GUI thread in the order they were posted; each holds the shared state,
    // so the dialog is made, driven and destroyed there whatever the view's lifetime.
    gui_->Post([shared = shared_, call = std::forward<Call>(call)] { call(*shared); });
}

RelayedProgressView::RelayedProgressView(GuiCalls* gui, std::atomic<bool>& cancel)
    : gui_(gui), cancel_(cancel), shared_(std::make_shared<Shared>()) {
    Post([&cancel](Shared& shared) {
        shared.dialog = std::make_unique<TVelProgressDialog>();
        // The GUI thread is free: nothing needs to pump its events from inside the bar.
        shared.dialog->ProcessesMessages = false;
        QObject::connect(shared.dialog.get(), &TVelProgressDialog::CancelPressed, [&cancel] { cancel = true; });
    });
}

RelayedProgressView::~RelayedProgressView() {
    Post([](Shared& shared) { shared.dialog.reset(); });
}

void RelayedProgressView::SetCaption(const std::string& caption) {
    Post([caption](Shared& shared) { shared.dialog->SetCaption(caption); });
}

void RelayedProgressView::SetEstimateShown(bool shown) {
    Post([shown](Shared& shared) { shared.dialog->SetEstimateShown(shown); });
}

void RelayedProgressView::Show() {
    Post([](Shared& shared) { shared.dialog->Show(); });
}

void RelayedProgressView::SetRangeLow64(std::int64_t value) {
    Post([value](Shared& shared) { shared.dialog->SetRangeLow64(value); });
}

void RelayedProgressView::SetRangeHigh64(std::int64_t value) {
    rangeHigh_ = value;
    Post([value](Shared& shared) { shared.dialog->SetRangeHigh64(value); });
}

void RelayedProgressView::SetPosition64(std::int64_t value) {
    shared_->position = value;
    if (shared_->positionPosted.exchange(true)) return;
    Post([](Shared& shared) {
        shared.positionPosted = false;
        shared.dialog->SetPosition64(shared.position);
    });
}

}  // namespace vantor
