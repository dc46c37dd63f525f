#pragma once
// The program's application object: an error that ends an event handler is shown in an error box
// with its message, and the program goes on.

#include <QApplication>

#include <functional>

namespace vantor {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Nothing escapes into Qt: an exception that ends the delivery of an event is shown here.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one event handler; an exception that ends it is shown in the error box (through
// Dialogs::Current) with its message. Handlers run this way never throw into Qt's own frames,
// which are not built to pass exceptions on.
void RunHandler(const std::function<void()>& handler);

// Makes the pictures compiled into the program available under ":/vantor/". Safe to call twice.
void LoadResources();

}  // namespace vantor
