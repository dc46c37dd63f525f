// The single-file erase started from the window, looked at on the raw device afterwards: nothing of
// the file's contents may be left there. Needs root and a loop device; skipped otherwise.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <string>

#include <gtest/gtest.h>

#include "gui/main_window.h"
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;

TEST(QuickEraseFileRawImageTest, LeavesNoMarkerOfTheFileOnTheDevice) {
    testing::LoopImage image(32);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string text = "VANTOR-QUICK-ERASE-WINDOW-MARKER";
    const Bytes marker = testing::AsBytes(text);
    const std::string path = image.MountPoint() + "/secret.bin";
    // Several blocks and an odd tail, so that every block and the partial last one must be rewritten.
    testing::WriteFileBytes(path, testing::Repeated(text, 300 * 1024 + 123));
    ASSERT_TRUE(image.Sync());
    ASSERT_TRUE(image.ImageContains(marker)) << "the marker never reached the device";

    testing::ScriptedDialogs dialogs;
    TForm1 window;
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QFile::decodeName(path.c_str()));
    window.findChild<QCheckBox*>(QStringLiteral("ckConfirmErase"))->setChecked(false);
    // A loop device takes the storage verdict of its backing file, wherever that lies; the warning
    // has tests of its own.
    window.ShredderObj.IntCheckStorage = false;
    window.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 60000));

    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label5"))->text(), QStringLiteral("Successfuly Erased"));
    EXPECT_FALSE(testing::PathExists(path));
    image.Unmount();
    EXPECT_FALSE(image.ImageContains(marker));
}

}  // namespace
}  // namespace vantor
