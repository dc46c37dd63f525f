#pragma once
// Calls handed to the GUI thread by other threads (the erase's worker), run there in the order
// they were handed over. Each call travels in an event of its own, and the hand-over is marked
// for ThreadSanitizer, which cannot see the locks inside Qt's event queue.

#include <QObject>

#include <functional>

class QEvent;

namespace vantor {

class GuiCalls : public QObject {
public:
    // Lives on the thread that makes it; the calls run there.
    explicit GuiCalls(QObject* parent = nullptr);

    // Any thread. `call` runs on this object's thread after every call posted before it, or never
    // when this object is destroyed first.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;
};

}  // namespace vantor
