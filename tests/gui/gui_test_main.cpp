// Test main of the GUI programs: one application object of the program's own class for the whole
// run, on the offscreen platform unless the caller chose another.

#include <cstdlib>

#include <gtest/gtest.h>

#include "gui/application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vantor::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
