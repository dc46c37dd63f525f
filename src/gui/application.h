#pragma once
// The program's application object: an error that ends an event handler is shown in an error box
// with its message, and the program goes on.

#include <QApplication>

#include <exception>
#include <utility>

namespace vantor {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Nothing escapes into Qt: an exception that ends the delivery of an event is shown here.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message of an exception that ended a handler in the error box, through
// Dialogs::Current.
void ShowHandlerError(const std::exception_ptr& error);

// Runs one event handler; an exception that ends it is shown in the error box. Handlers run this
// way never throw into Qt's own frames, which are not built to pass exceptions on.
template <typename Handler>
void RunHandler(Handler&& handler) {
    std::exception_ptr error;
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        error = std::current_exception();
    }
    // Outside the catch block: the box runs an event loop of its own.
    if (error) ShowHandlerError(error);
}

// Makes the pictures compiled into the program available under ":/vantor/". Safe to call twice.
void LoadResources();

}  // namespace vantor
