/*
 * Checks that the main window can be built and shown, and that its title reads Vantor.
 */
#include <gtest/gtest.h>

#include "gui/main_window.h"

TEST(MainWindowSmoke, OpensTitledVantor) {
    vantor::TForm1 window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantor"));
}
