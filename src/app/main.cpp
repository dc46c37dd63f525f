// Vantor: one window, no command line, nothing kept between runs.
#include "gui/application.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
    vantor::Application app(argc, argv);
    // Lives until exec() returns: closing it during an erase lets the erase finish first.
    vantor::TForm1 Form1;
    Form1.show();
    return app.exec();
}
