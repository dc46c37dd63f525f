#include "gui/work_runner.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "gui/gui_calls.h"

namespace vantor {

WorkRunner::WorkRunner(QObject* parent) : QObject(parent), calls_(new GuiCalls(this)) {
    pool_.setMaxThreadCount(1);
    // The watcher's end travels as a posted event too, behind every call the work posted.
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &WorkRunner::Deliver);
}

WorkRunner::~WorkRunner() {
    disconnect(&watcher_, nullptr, this, nullptr);
    cancel_ = true;
    watcher_.waitForFinished();
}

bool WorkRunner::Start(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    if (running_) return false;
    running_ = true;
    cancel_ = false;
    error_ = nullptr;
    done_ = std::move(done);
    watcher_.setFuture(QtConcurrent::run(&pool_, [this, work = std::move(work)]() mutable {
        // Nothing may escape into the thread pool; what does is handed to `done`.
        try {
            work();
        } catch (...) {
            error_ = std::current_exception();
        }
        work = nullptr;
    }));
    return true;
}

void WorkRunner::Post(std::function<void()> call) { calls_->Post(std::move(call)); }

void WorkRunner::WaitForWork() { watcher_.waitForFinished(); }

void WorkRunner::Deliver() {
    const std::function<void(std::exception_ptr)> done = std::exchange(done_, nullptr);
    const std::exception_ptr error = std::exchange(error_, nullptr);
    running_ = false;
    if (done) done(error);
    emit Finished();
}

}  // namespace vantor
