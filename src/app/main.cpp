// Vantor: one window; the only option is --version, answered without a display.
#include <cstdio>
#include <cstring>

#include "gui/application.h"
#include "gui/main_window.h"
#include "vantor/version.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vantor %s\n", vantor::kVersion);
        return 0;
    }
    vantor::Application app(argc, argv);
    // Lives until exec() returns: closing it during an erase waits for the erase to stop first.
    vantor::TForm1 Form1;
    Form1.show();
    return app.exec();
}
