// The main window: its state after start-up, the method choice, the menu, the pickers, drops onto
// the path boxes, the web address; and the application's error box.

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/drives_page.h"
#include "gui/item_list.h"
#include "gui/main_window.h"
#include "gui/progress_dialog.h"
#include "gui/relayed_progress.h"
#include "gui_support.h"
#include "vantor/version.h"

namespace vantor {
namespace {

using testing::DropOn;
using testing::LocalUrls;
using testing::ScriptedDialogs;

using Calls = std::vector<std::string>;

// Object names of the six method check boxes; CheckedMethods reports which of them are checked,
// and the method-choice test resets all six from this list before each of its cases.
const char* const kMethodBoxes[] = {"CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"};

// Each test gets a new temporary folder holding "dir/inside", "a", "b" and "c", plus a shown
// window. The dialogs member is declared before the window, so it is built before the window and
// destroyed after it, and its scripted answers exist for the window's whole lifetime.
class MainWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before its body runs. "dir" is made first because
    // "dir/inside" is created within it.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("dir")));
        for (const char* name : {"dir/inside", "a", "b", "c"}) {
            QFile file(Path(name));
            // Opening a QFile write-only creates the file empty, and the QFile destructor closes
            // it when each loop turn ends.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        window.show();
    }

    // Looks up a child of the window by object name and type. A missing or wrongly typed child
    // adds a non-fatal failure naming the object and returns null.
    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }

    // Joins a relative name to the temporary folder. For example, "dir/inside" becomes
    // "<temp>/dir/inside".
    QString Path(const char* name) const { return temp.filePath(QString::fromLatin1(name)); }

    // The names of the checked method boxes.
    std::set<std::string> CheckedMethods() {
        // The result is a set, so a comparison with an expected set ignores the order in which the
        // boxes are checked.
        std::set<std::string> checked;
        for (const char* name : kMethodBoxes) {
            if (Find<QCheckBox>(name)->isChecked()) checked.insert(name);
        }
        return checked;
    }

    ScriptedDialogs dialogs;
    QTemporaryDir temp;
    TForm1 window;
};

// Checks the state right after construction and show: the page shown, empty boxes, hidden and
// shown labels, the option defaults, and how the shredder, the file counter and the drop targets
// are set up.
TEST_F(MainWindowTest, StartsOnTheEraserPageWithItsStoredSettings) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantor"));
    auto* pages = Find<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->currentWidget(), Find<QWidget>("TabSheet1"));
    EXPECT_EQ(pages->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(Find<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("Edit2")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>("Label2")->isHidden());
    EXPECT_FALSE(Find<QLabel>("Label5")->isHidden());
    EXPECT_TRUE(Find<QLabel>("Label5")->text().isEmpty());

    // Only the pseudorandom box starts checked, which agrees with the shredder's smPseudorandom
    // method checked below.
    EXPECT_EQ(CheckedMethods(), std::set<std::string>{"CheckBox10"});
    const std::pair<const char*, bool> options[] = {
        {"CheckBox2", true}, {"CheckBox3", true}, {"ckSilentDestroyFileDir", false}, {"CheckBox4", false}};
    for (const auto& [name, checked] : options) EXPECT_EQ(Find<QCheckBox>(name)->isChecked(), checked) << name;
    auto* passes = Find<QSpinBox>("sePasses");
    // The pass count starts at 1 and is held within the range 1 to 9999.
    EXPECT_EQ(passes->value(), 1);
    EXPECT_EQ(passes->minimum(), 1);
    EXPECT_EQ(passes->maximum(), 9999);
    auto* progress = Find<QProgressBar>("ProgressBar1");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);

    // 1048576 bytes is 1 MiB, the shredder's default segment length.
    EXPECT_EQ(window.ShredderObj.IntSegmentLength, 1048576u);
    EXPECT_EQ(window.ShredderObj.IntMethod, smPseudorandom);
    EXPECT_EQ(window.ShredderObj.IntPasses, 1);
    ASSERT_TRUE(window.ShredderObj.ProgressFactory);
    // Views made on the worker that forward to dialogs on the GUI thread; nothing pumps events
    // from inside the engine, and Cancel is read through the engine's cancel check.
    EXPECT_NE(dynamic_cast<RelayedProgressView*>(window.ShredderObj.ProgressFactory().get()), nullptr);
    EXPECT_FALSE(window.ShredderObj.ProcessMessages);
    EXPECT_TRUE(window.ShredderObj.OnCheckForUserCancel);
    EXPECT_TRUE(Find<QCheckBox>("ckConfirmErase")->isChecked());
    // The file counter's defaults: it starts at the current folder, matches every name, does not
    // sort, recurses into subfolders, keeps the start folder's prefix on paths, and leaves out
    // folder names.
    const TVelFileIterator& counter = window.VelFileIterator1;
    EXPECT_EQ(counter.Directory(), ".");
    EXPECT_EQ(counter.FileMask(), "*.*");
    EXPECT_FALSE(counter.Sorted());
    EXPECT_TRUE(counter.RecurseSubDirs);
    EXPECT_FALSE(counter.OmitStartDirPrefix);
    EXPECT_FALSE(counter.IncludeDirNames);
    // Three drop handlers are active: one on the folder box, one on the whole window and one on
    // the item list.
    EXPECT_TRUE(window.VelDropFiles3.Active());
    EXPECT_EQ(window.VelDropFiles3.DropControl(), Find<QLineEdit>("Edit2"));
    EXPECT_TRUE(window.VelDropFiles1.Active());
    EXPECT_EQ(window.VelDropFiles1.DropControl(), &window);
    EXPECT_TRUE(window.VelDropFiles2.Active());
    EXPECT_EQ(window.VelDropFiles2.DropControl(), Find<QTreeWidget>("ItemList"));
    // The registry of drop targets must list the three handlers in exactly this order: folder box,
    // window, list.
    EXPECT_EQ(TVelDropFiles::DropTargets(),
              (std::vector<TVelDropFiles*>{&window.VelDropFiles3, &window.VelDropFiles1, &window.VelDropFiles2}));
}

// The texts as the user reads them; "&&" shows one "&", a single "&" marks the accelerator.
TEST_F(MainWindowTest, ShowsEveryCaptionAsItStands) {
    // Pairs each object name with its caption as stored, including any '&' marks. Label3 is built
    // from kVersion, so this check follows the version number.
    const std::pair<const char*, std::string> captions[] = {
        {"GroupBox1", "Folder Delete"},
        {"Label8", "Select a Folder:"},
        {"Button4", "..."},
        {"Button5", "&Erase"},
        {"GroupBox2", "Single File Delete"},
        {"Label1", "Select a File:"},
        {"Button1", "..."},
        {"Button3", "E&rase"},
        {"GroupBox3", "Eraser"},
        {"CheckBox5", "Gutmann 35 - Passes"},
        {"CheckBox6", "US DoD E, C && E  - 7 Passes"},
        {"CheckBox7", "RCMP - 3 Passes"},
        {"CheckBox8", "Ones - 1 Passes"},
        {"CheckBox9", "US DoD E - 3 Passes"},
        {"CheckBox10", "Pseudorandom - 1 Passes"},
        {"Label10", "&Number of passes per file:"},
        {"GroupBox4", "General"},
        {"CheckBox2", "Reduce memory usage"},
        {"CheckBox3", "Delete Subfolder"},
        {"ckSilentDestroyFileDir", "Silent Mode"},
        {"CheckBox4", "Exit when finished"},
        {"ckConfirmErase", "Ask before erasing"},
        {"Label3", std::string("Vantor v ") + kVersion},
        {"Label6", "Copyright (c) 2026 Vantor contributors"},
        {"Label7", kMakerWebAddress},
        {"Files1", "&File"},
        {"DeleteFolder1", "&Delete Folder"},
        {"DeleteFile1", "Delete F&ile"},
        {"Exit1", "&Exit"},
        {"Help1", "&Help"},
        {"About1", "&About"},
    };
    // Reads the caption through whichever type the object turns out to be. If no type matches, the
    // text stays empty and the comparison below fails with the object's name.
    for (const auto& [name, caption] : captions) {
        QObject* object = window.findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(object, nullptr) << name;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(object)) text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(object)) text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(object)) text = group->title();
        else if (auto* menu = qobject_cast<QMenu*>(object)) text = menu->title();
        else if (auto* action = qobject_cast<QAction*>(object)) text = action->text();
        EXPECT_EQ(text.toStdString(), caption) << name;
    }
    auto* pages = Find<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Eraser"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Drives"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Settings"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("About"));
    // The Drives page must contain the ReportFields group box.
    EXPECT_NE(Find<QWidget>("TabSheet2")->findChild<QGroupBox*>(QStringLiteral("ReportFields")), nullptr);
    // The label's "&N" access key moves focus to its buddy, the pass-count spin box.
    EXPECT_EQ(Find<QLabel>("Label10")->buddy(), Find<QSpinBox>("sePasses"));
}

// Every command can be reached from the keyboard: no two items of a menu share an access key,
// the two Erase buttons differ, and Exit has its shortcut.
TEST_F(MainWindowTest, AccessKeysAreUniqueAndExitHasCtrlQ) {
    // Returns the lowercased character after the first '&', or a null QChar when there is no '&'
    // or it is the last character. For example, "E&rase" gives 'r' and "&Erase" gives 'e'.
    const auto key = [](const QString& text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (const char* menuName : {"Files1", "Help1"}) {
        std::set<QChar> keys;
        for (QAction* action : Find<QMenu>(menuName)->actions()) {
            // Separators have no text, so they are skipped rather than reported as having no
            // access key.
            if (action->isSeparator()) continue;
            const QChar k = key(action->text());
            EXPECT_FALSE(k.isNull()) << action->text().toStdString();
            // insert reports false when the key is already in the set, which means two items of
            // the same menu share that key.
            EXPECT_TRUE(keys.insert(k).second) << "shared key in " << action->text().toStdString();
        }
    }
    const QChar folderErase = key(Find<QPushButton>("Button5")->text());
    const QChar fileErase = key(Find<QPushButton>("Button3")->text());
    EXPECT_FALSE(folderErase.isNull());
    EXPECT_FALSE(fileErase.isNull());
    // Button5 reads "&Erase" and Button3 reads "E&rase", so their keys are 'e' and 'r'.
    EXPECT_NE(folderErase, fileErase);
    EXPECT_EQ(Find<QAction>("Exit1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInTheirOrder) {
    const std::vector<std::string> order = {"PageControl1", "Edit2", "Button4", "Button5", "Edit1", "Button1",
                                            "Button3", "sePasses", "CheckBox5", "CheckBox6", "CheckBox7",
                                            "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox2", "CheckBox3",
                                            "CheckBox4", "ckSilentDestroyFileDir", "ckConfirmErase"};
    const std::set<std::string> named(order.begin(), order.end());
    std::vector<std::string> seen;
    QWidget* start = Find<QWidget>("PageControl1");
    QWidget* widget = start;
    // Walks the focus chain, which is circular, once around from the tab widget back to it. Only
    // widgets named in the order list that accept Tab focus are collected, so Qt's internal
    // widgets and click-only widgets do not disturb the comparison.
    do {
        const std::string name = widget->objectName().toStdString();
        if (named.count(name) && (widget->focusPolicy() & Qt::TabFocus)) seen.push_back(name);
        widget = widget->nextInFocusChain();
    } while (widget != start);
    EXPECT_EQ(seen, order);
}

// The boxes act like radio buttons, with one difference: clicking the checked box clears it. For
// example, starting from CheckBox10 alone, a click on CheckBox10 leaves nothing checked, and a
// click on CheckBox8 and then on CheckBox9 leaves only CheckBox9.
TEST_F(MainWindowTest, TheMethodBoxesActAsOneChoiceThatMayBeEmpty) {
    struct Case {
        std::vector<const char*> clicks;
        std::set<std::string> checked;
    };
    const std::vector<Case> cases = {
        {{"CheckBox5"}, {"CheckBox5"}},
        {{"CheckBox5", "CheckBox5"}, {}},
        {{"CheckBox10"}, {}},
        {{"CheckBox10", "CheckBox10"}, {"CheckBox10"}},
        {{"CheckBox8", "CheckBox9"}, {"CheckBox9"}},
        {{"CheckBox6", "CheckBox7", "CheckBox6"}, {"CheckBox6"}},
        {{"CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"}, {"CheckBox10"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        // Every case starts from the start-up state, with only CheckBox10 checked, set directly
        // rather than by clicking.
        for (const char* name : kMethodBoxes) Find<QCheckBox>(name)->setChecked(std::string(name) == "CheckBox10");
        for (const char* name : c.clicks) {
            // Collects the clicks in order, so a failure shows the sequence that led to it.
            trace += std::string(name) + " ";
            Find<QCheckBox>(name)->click();
        }
        EXPECT_EQ(CheckedMethods(), c.checked) << trace;
    }
    // The choice is the window's: the shredder keeps its method until a folder erase copies it.
    EXPECT_EQ(window.ShredderObj.IntMethod, smPseudorandom);
}

// Triggers About from every page in turn, the About page itself included.
TEST_F(MainWindowTest, AboutShowsTheAboutPageFromAnyPage) {
    auto* pages = Find<QTabWidget>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        Find<QAction>("About1")->trigger();
        EXPECT_EQ(pages->currentWidget(), Find<QWidget>("TabSheet3")) << "from page " << page;
    }
}

// The menu items and the "..." buttons only open the pickers: whatever is picked stays on disk,
// and no question beyond the picker's own is asked. A click into a box opens nothing: a path can
// be typed or pasted there.
TEST_F(MainWindowTest, TheMenuItemsAndButtonsOnlyOpenThePickers) {
    // Each way of opening a picker, paired with whether it picks a folder (true) or a file.
    struct Case {
        const char* source;
        std::function<void()> open;
        bool folder;
    };
    const std::vector<Case> cases = {
        {"menu Delete Folder", [&] { Find<QAction>("DeleteFolder1")->trigger(); }, true},
        {"folder ...", [&] { Find<QPushButton>("Button4")->click(); }, true},
        {"menu Delete File", [&] { Find<QAction>("DeleteFile1")->trigger(); }, false},
        {"file ...", [&] { Find<QPushButton>("Button1")->click(); }, false},
    };
    auto* folderBox = Find<QLineEdit>("Edit2");
    auto* fileBox = Find<QLineEdit>("Edit1");
    auto* folderResult = Find<QLabel>("Label2");
    for (const Case& c : cases) {
        // Each opener is run twice: once answered and once cancelled.
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(c.source) + (cancel ? ", cancelled" : ", answered"));
            folderBox->setText(QStringLiteral("before"));
            fileBox->setText(QStringLiteral("before"));
            folderResult->show();
            dialogs.calls.clear();
            // An empty answer stands for the user cancelling the picker. In that case the box must
            // keep "before".
            dialogs.folderAnswer = cancel ? QString() : Path("dir");
            dialogs.fileAnswer = cancel ? QString() : Path("a");

            c.open();

            QLineEdit* box = c.folder ? folderBox : fileBox;
            QLineEdit* other = c.folder ? fileBox : folderBox;
            // Only the box that belongs to the picker takes the picked path, and only when the
            // picker was answered. The other box stays untouched.
            EXPECT_EQ(box->text(), cancel ? QStringLiteral("before") : c.folder ? Path("dir") : Path("a"));
            EXPECT_EQ(other->text(), QStringLiteral("before"));
            // The folder picker hides the folder result line, Label2, whether or not it was
            // answered. The file picker leaves that line shown, and on cancel it adds a plain
            // message.
            if (c.folder) {
                EXPECT_EQ(dialogs.calls, Calls{"BrowseFolder:Select a folder"});
                EXPECT_TRUE(folderResult->isHidden());
            } else {
                const Calls expected = cancel ? Calls{"OpenFileName", "Plain:Open file was cancelled"}
                                              : Calls{"OpenFileName"};
                EXPECT_EQ(dialogs.calls, expected);
                EXPECT_FALSE(folderResult->isHidden());
            }
            // Neither file was erased: a picker only fills a box.
            EXPECT_TRUE(QFile::exists(Path("dir/inside")));
            EXPECT_TRUE(QFile::exists(Path("a")));
        }
    }
    // Clicking into a box and typing or pasting must record no dialog. The free-space folder box
    // is held to the same rule.
    for (const char* name : {"Edit2", "Edit1", "FreeSpaceFolder"}) {
        SCOPED_TRACE(name);
        auto* box = Find<QLineEdit>(name);
        box->clear();
        dialogs.calls.clear();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, QStringLiteral("/typed"));
        // The paste lands at the cursor, which sits after the typed text, so the two pieces join
        // into "/typed/pasted".
        QGuiApplication::clipboard()->setText(QStringLiteral("/pasted"));
        box->paste();
        EXPECT_EQ(box->text(), QStringLiteral("/typed/pasted"));
        EXPECT_EQ(dialogs.calls, Calls{});
    }
}

// One item dropped fills a box as the window always did; several dropped at once, wherever they
// land, all go to the list of items, and no box takes any of them.
TEST_F(MainWindowTest, DropsFillTheFolderBoxOrTheFileBoxOrTheList) {
    // Each case gives a drop target, the names dropped, and what the file box and the folder box
    // should then hold. An empty string means the box stays empty.
    struct Case {
        const char* target;
        QStringList dropped;
        const char* fileBox;
        const char* folderBox;
    };
    const QStringList several = {QStringLiteral("a"), QStringLiteral("dir"), QStringLiteral("b")};
    // A single file fills the file box when dropped on its label, and a single folder fills the
    // folder box when dropped on Edit2. A single folder dropped on the file box, the folder label
    // or the Erase button fills nothing.
    const std::vector<Case> cases = {
        {"Edit2", {QStringLiteral("a")}, "", "a"},
        {"Edit2", {QStringLiteral("dir")}, "", "dir"},
        {"Edit2", several, "", ""},
        {"Label1", {QStringLiteral("a")}, "a", ""},
        {"Edit1", several, "", ""},
        {"Image1", several, "", ""},
        {"Edit1", {QStringLiteral("dir")}, "", ""},
        {"Label8", {QStringLiteral("dir")}, "", ""},
        {"Button5", {QStringLiteral("dir")}, "", ""},
    };
    auto* fileBox = Find<QLineEdit>("Edit1");
    auto* folderBox = Find<QLineEdit>("Edit2");
    auto* list = window.findChild<ItemList*>();
    ASSERT_NE(list, nullptr);
    // Maps an expected name to its full path under the temporary folder. The empty string maps to
    // an empty QString.
    const auto shown = [&](const char* name) { return *name ? Path(name) : QString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + ": " + c.dropped.join(QLatin1Char(',')).toStdString());
        fileBox->clear();
        folderBox->clear();
        list->Clear();
        // Label5 is set to a known text so the test can check that no drop changes it.
        Find<QLabel>("Label5")->setText(QStringLiteral("kept"));
        QStringList paths;
        for (const QString& name : c.dropped) paths << temp.filePath(name);

        EXPECT_EQ(DropOn(Find<QWidget>(c.target), LocalUrls(paths)), Qt::CopyAction);
        // Lets any queued handling of the drop run before the boxes and the list are read.
        QCoreApplication::processEvents();

        EXPECT_EQ(fileBox->text(), shown(c.fileBox));
        EXPECT_EQ(folderBox->text(), shown(c.folderBox));
        // The list takes every path, in the order dropped, only when more than one item is
        // dropped, and it is visible only then.
        EXPECT_EQ(list->Paths(), c.dropped.size() > 1 ? paths : QStringList());
        EXPECT_EQ(list->isVisible(), c.dropped.size() > 1);
        EXPECT_EQ(Find<QLabel>("Label5")->text(), QStringLiteral("kept"));
        EXPECT_TRUE(Find<QLabel>("Label2")->isHidden());
    }
}

// The three rows of the Eraser page sit on one grid; neither a "Save report..." button that
// appears after an erase nor the single-file bar changes the window's size.
TEST_F(MainWindowTest, TheRowsAreOnOneGridAndAReportButtonDoesNotWidenTheWindow) {
    // Lets the layout settle before edges are measured.
    QCoreApplication::processEvents();
    // The x coordinate of a widget's right edge in window coordinates. The left lambda below does
    // the same for its left edge.
    const auto right = [&](const char* name) {
        QWidget* widget = Find<QWidget>(name);
        return widget->mapTo(&window, QPoint(widget->width(), 0)).x();
    };
    const auto left = [&](const char* name) { return Find<QWidget>(name)->mapTo(&window, QPoint(0, 0)).x(); };
    EXPECT_EQ(right("Button3"), right("Button5"));
    EXPECT_EQ(right("FreeSpaceErase"), right("Button5"));
    EXPECT_EQ(left("Button3"), left("Button5"));
    EXPECT_EQ(left("Button1"), left("Button4"));
    EXPECT_EQ(left("FreeSpacePicker"), left("Button4"));
    // The single-file erase's bar shows only while that erase runs, in a row kept for it.
    EXPECT_FALSE(Find<QProgressBar>("ProgressBar1")->isVisible());
    // Shows every "Save report..." button and the progress bar, then checks that the window size
    // is unchanged.
    const QSize size = window.size();
    for (QPushButton* report : window.findChildren<QPushButton*>(QStringLiteral("SaveReport"))) report->show();
    Find<QProgressBar>("ProgressBar1")->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), size);
}

// Every control a user can reach has a name a screen reader says, and the "..." buttons say
// what they pick rather than their dots.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Only interactive kinds of widget are counted as controls. Labels and group boxes are
        // not.
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QProgressBar*>(widget) ||
                             qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QTabWidget*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        // A view's headers and a table's corner button are Qt's own parts of the view.
        if (qobject_cast<QHeaderView*>(widget) ||
            (qobject_cast<QAbstractButton*>(widget) && qobject_cast<QAbstractItemView*>(widget->parentWidget())))
            continue;
        // The spin box's own line edit is named through its box; Qt's own parts ("qt_...") by Qt.
        if (control && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) &&
            !widget->objectName().startsWith(QStringLiteral("qt_")) && widget->accessibleName().isEmpty())
            unnamed << widget->objectName() + QLatin1Char(':') + QLatin1String(widget->metaObject()->className());
    }
    // Each unnamed control is listed as "objectName:ClassName", so the failure message names every
    // offender.
    EXPECT_EQ(unnamed, QStringList());
    EXPECT_EQ(Find<QPushButton>("Button4")->accessibleName(), QStringLiteral("Choose the folder to erase"));
    EXPECT_EQ(Find<QCheckBox>("CheckBox3")->accessibleName(), QStringLiteral("Delete Subfolder"));
}

// A screen reader says what the boxes show, the pass count included, as it changes.
TEST_F(MainWindowTest, TheNamesOfTheMethodBoxesFollowThePassCount) {
    // Setting three passes must rename the Ones and Pseudorandom boxes for assistive technology,
    // not only on screen.
    Find<QSpinBox>("sePasses")->setValue(3);
    const std::pair<const char*, const char*> boxes[] = {{"CheckBox8", "Ones - 3 Passes"},
                                                         {"CheckBox10", "Pseudorandom - 3 Passes"}};
    for (const auto& [name, said] : boxes) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Find<QCheckBox>(name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(QAccessible::Name), QString::fromLatin1(said)) << name;
    }
}

// The window can be made as small as a 1366x768 screen allows, and a 1600x1000 one at twice the
// scale (800x500, less a title bar): the tabs, every erase's button and its result line are
// still whole; the pages scroll rather than grow the window.
TEST_F(MainWindowTest, ItsSmallestSizeFitsSmallScreensWithEveryEraseWhole) {
    // The smallest size the window can take is the larger of its size hint and its explicit
    // minimum, on each axis. 470 is the 500-pixel height less 30 pixels left for a title bar.
    const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(smallest.width(), 800);
    EXPECT_LE(smallest.height(), 470);
    // The maximum width must exceed the smallest, or the window could not be resized.
    EXPECT_GT(window.maximumWidth(), smallest.width()) << "the window cannot be resized";
    window.resize(smallest);
    QCoreApplication::processEvents();
    // True when the widget's rectangle, mapped into the coordinates of the given ancestor, lies
    // inside that ancestor's rectangle.
    const auto whole = [&](QWidget* widget, QWidget* within) {
        return within->rect().contains(QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()));
    };
    auto* pages = Find<QTabWidget>("PageControl1");
    EXPECT_TRUE(whole(pages->tabBar(), &window));
    // Controls on the Eraser page are measured against the scroll area's viewport, because the
    // page scrolls rather than growing the window.
    QWidget* eraser = Find<QScrollArea>("EraserScroll")->viewport();
    for (const char* name : {"Button5", "Label2", "Button3", "Label5", "FreeSpaceErase", "FreeSpaceResult"})
        EXPECT_TRUE(whole(Find<QWidget>(name), eraser)) << name;
    auto* drives = Find<DrivesPage>("TabSheetDrives");
    // The Drives page is made current and laid out before its button and summary are measured.
    pages->setCurrentWidget(drives);
    QCoreApplication::processEvents();
    EXPECT_TRUE(whole(drives->EraseButton(), drives));
    EXPECT_TRUE(whole(Find<QLabel>("DrivesSummary"), drives));
}

TEST_F(MainWindowTest, TheWebAddressOpensInTheBrowser) {
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet3"));
    // The click is recorded as an OpenUrl call with the address, so no real browser starts.
    QTest::mouseClick(Find<QLabel>("Label7"), Qt::LeftButton);
    EXPECT_EQ(dialogs.calls, Calls{std::string("OpenUrl:") + kMakerWebAddress});
    // The one homepage: the package's metadata names the same.
    QFile metainfo(QStringLiteral(VANTOR_METAINFO));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(metainfo.readAll().contains(QByteArray("<url type=\"homepage\">") + kMakerWebAddress + "</url>"));
}

TEST_F(MainWindowTest, ExitClosesTheWindowWithoutDeletingIt) {
    // The window is a fixture member, so the delete-on-close attribute must be off. With it on, Qt
    // would delete the window when it closes.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
    Find<QAction>("Exit1")->trigger();
    EXPECT_FALSE(window.isVisible());
}

// Stands for a handler that fails: a pass count that is not a number, a file that cannot be opened.
class FailingReceiver : public QObject {
public:
    // Throws only for User events. Every other event goes to the default handling.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("'1.5' is not a valid integer value");
        return QObject::event(event);
    }
};

// The exception is raised once through sendEvent, which delivers at once, and once through
// postEvent, which is delivered by processEvents. Each must be shown as a Critical box carrying
// its message, and the test must reach its check after both.
TEST(ApplicationTest, AnErrorThatEndsAHandlerIsShownAndTheProgramGoesOn) {
    ScriptedDialogs dialogs;
    FailingReceiver receiver;
    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &sent);
    // postEvent takes ownership of the heap-allocated event.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls, (Calls{"Critical:'1.5' is not a valid integer value",
                                    "Critical:'1.5' is not a valid integer value"}));
}

}  // namespace
}  // namespace vantor
