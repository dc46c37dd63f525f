/*
 * Post wraps each call in a CallEvent, whose event type is registered once for the whole program,
 * and queues it to this object. event() runs the wrapped call when that type arrives and passes
 * every other event to QObject.
 */
#include "gui/gui_calls.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vantor {

namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), Call(std::move(call)) {}
    std::function<void()> Call;
};

// Everything written before a hand-over is seen by the thread that takes the event over.
void HandOver([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
}

void TakeOver([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
}

}  // namespace

GuiCalls::GuiCalls(QObject* parent) : QObject(parent) {}

void GuiCalls::Post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
    HandOver(event);
    QCoreApplication::postEvent(this, event);
}

bool GuiCalls::event(QEvent* event) {
    TakeOver(event);
    // TakeOver runs before the type test, so every event delivered here is marked as acquired, not
    // only the calls.
    if (event->type() != kCallEvent) return QObject::event(event);
    static_cast<CallEvent*>(event)->Call();
    return true;
}

}  // namespace vantor
