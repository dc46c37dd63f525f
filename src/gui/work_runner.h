#pragma once
// The one way the window runs slow work (an erase, the count and storage check before it, a
// wipe) off the GUI thread: QtConcurrent::run on a thread pool of the runner's own, watched by a
// QFutureWatcher whose end is delivered on the GUI thread.
//
//   WorkRunner runner;                         // GUI thread; one piece of work at a time
//   runner.Start(
//       [&runner] {                            // on the worker
//           while (more && !runner.CancelRequested()) {
//               ...;
//               runner.Post([=] { bar->setValue(n); });   // progress, queued to the GUI thread
//           }
//       },
//       [](std::exception_ptr error) { ... }); // GUI thread, after every Post of the work
//
// Cancel() only sets a flag; the work reads it (CancelFlag() can be handed to an engine seam)
// and returns early. Nothing is ever forced to stop, so a pass is never cut in the middle.

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>

namespace vantor {

class GuiCalls;

class WorkRunner : public QObject {
    Q_OBJECT
public:
    // Lives on the GUI thread; `done` handlers and posted calls run there.
    explicit WorkRunner(QObject* parent = nullptr);
    // Cancels running work and waits for it to return; its `done` is not called then.
    ~WorkRunner() override;
    WorkRunner(const WorkRunner&) = delete;
    WorkRunner& operator=(const WorkRunner&) = delete;

    // Starts `work` on a worker thread with the cancel flag cleared. Once it has returned (or
    // thrown), `done` runs on the GUI thread with the exception it threw, or null; every call the
    // work posted has run before. False, starting nothing, while other work runs. What `work`
    // captures is released on the worker before `done` runs.
    bool Start(std::function<void()> work, std::function<void(std::exception_ptr error)> done);

    // From Start until `done` is called; `done` may Start the next piece of work (a count that
    // hands over to its erase).
    bool Running() const { return running_; }

    // Asks the running work to stop; any thread.
    void Cancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_.load(); }
    // For the engine's seams that read a flag (cleared by Start).
    std::atomic<bool>& CancelFlag() { return cancel_; }

    // Any thread: runs `call` on the GUI thread after every call posted before it (progress).
    // Calls posted by work that has ended run before its `done`; none runs after this runner
    // is destroyed.
    void Post(std::function<void()> call);
    // The same queue, for progress views that post through GuiCalls themselves.
    GuiCalls* Calls() const { return calls_; }

    // Blocks the calling (GUI) thread until the running work has returned; its `done` still
    // comes through the event loop. For shutting down only.
    void WaitForWork();

signals:
    // After `done` of each piece of work has returned.
    void Finished();

private:
    void Deliver();

    GuiCalls* calls_;
    // Its own pool of one thread: work never waits for a thread of Qt's shared pool, which other
    // pages may fill, and its thread is made from the GUI thread when the work needs it, so it
    // sees the file system as the program sees it then (mounts included), not as it was when
    // some earlier pool thread was made.
    QThreadPool pool_;
    QFutureWatcher<void> watcher_;
    std::function<void(std::exception_ptr)> done_;
    std::exception_ptr error_;  // written by the worker before it ends, read after
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

}  // namespace vantor
