// The folder picker: where the browser opens, and the real browser reached from the window's "..."
// button, answered by a timer the way a user would.

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "gui/folder_picker.h"
#include "gui/main_window.h"
#include "gui_support.h"
#include "support/fixtures.h"

// Failures show a point as its coordinates.
void PrintTo(const QPoint& point, std::ostream* out) { *out << "(" << point.x() << ", " << point.y() << ")"; }

namespace vantor {
namespace {

TEST(FolderPickerTest, TheBrowserIsCentredInARectangleOfTheWorkAreasSizeAtTheOrigin) {
    struct Case {
        const char* name;
        QRect workArea;
        QSize browser;
        QPoint expected;
    };
    const Case cases[] = {
        // 1920 x 1080 with a 60-pixel taskbar at the left: 60 pixels left of the work area's centre.
        {"taskbar left", QRect(60, 0, 1860, 1080), QSize(400, 300), QPoint(730, 390)},
        {"taskbar bottom", QRect(0, 0, 1920, 1040), QSize(400, 300), QPoint(760, 370)},
        {"taskbar top", QRect(0, 40, 1920, 1040), QSize(400, 300), QPoint(760, 370)},
        {"odd sizes truncate", QRect(0, 0, 1025, 769), QSize(401, 301), QPoint(312, 234)},
        {"browser larger than the screen", QRect(0, 0, 640, 480), QSize(1001, 800), QPoint(-180, -160)},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseFolderPosition(c.workArea, c.browser), c.expected) << c.name;
}

// What the open browser looked like.
struct Seen {
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    bool parentless = false;
    QPoint position;
    QPoint expected;
};

// Answers the next folder browser that opens: with `folder`, or cancels when it is empty.
std::optional<Seen> AnswerBrowser(const std::function<void()>& open, const QString& folder) {
    std::optional<Seen> seen;
    int ticks = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // A browser that never shows itself must not hang the test.
        if (++ticks > 1000) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* browser = qobject_cast<QFileDialog*>(top);
            if (!browser || !browser->isVisible()) continue;
            const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
            seen = Seen{browser->windowTitle(),
                        browser->fileMode(),
                        browser->testOption(QFileDialog::ShowDirsOnly),
                        browser->parentWidget() == nullptr,
                        browser->pos(),
                        BrowseFolderPosition(workArea, browser->frameGeometry().size())};
            if (folder.isEmpty()) {
                browser->reject();
            } else {
                browser->setDirectory(folder);
                static_cast<QDialog*>(browser)->accept();  // as the OK button does
            }
        }
    });
    answer.start(10);
    open();
    return seen;
}

TEST(FolderPickerTest, TheButtonOpensAFoldersOnlyBrowserPlacedAsItOpens) {
    testing::TempDir temp;
    const QString chosen = QFile::decodeName((temp / "chosen").c_str());
    testing::MakeDirs(temp / "chosen");
    TForm1 window;
    window.show();
    auto* folderBox = window.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* result = window.findChild<QLabel*>(QStringLiteral("Label2"));
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        folderBox->setText(QStringLiteral("before"));
        result->show();

        const std::optional<Seen> seen = AnswerBrowser(
            [&] { window.findChild<QPushButton*>(QStringLiteral("Button4"))->click(); }, choose ? chosen : QString());

        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->title, QStringLiteral("Select a folder"));
        EXPECT_EQ(seen->mode, QFileDialog::Directory);
        EXPECT_TRUE(seen->dirsOnly);
        EXPECT_TRUE(seen->parentless);
        EXPECT_EQ(seen->position, seen->expected);
        EXPECT_EQ(folderBox->text(), choose ? chosen : QStringLiteral("before"));
        EXPECT_TRUE(result->isHidden());
    }
}

// Qt would centre a browser over its parent; the browser goes where the formula says all the same.
TEST(FolderPickerTest, TheBrowserIsPlacedByTheFormulaWhateverItsParent) {
    QWidget corner;
    corner.setGeometry(0, 0, 120, 80);
    corner.show();
    QString answer = QStringLiteral("not asked");
    const std::optional<Seen> seen =
        AnswerBrowser([&] { answer = ShowFolderBrowser(&corner, QStringLiteral("Title")); }, QString());
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->position, seen->expected);
    EXPECT_TRUE(answer.isEmpty());
}

}  // namespace
}  // namespace vantor
