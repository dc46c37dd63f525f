// The window with many items: every path handed over is shown in the list and one Erase takes
// them all after one question; the count before it runs off the GUI thread; the texts that
// follow the settings (method labels, sizes).

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/command_line.h"
#include "gui/erase_plan.h"
#include "gui/item_list.h"
#include "gui/main_window.h"
#include "gui/work_progress.h"
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Gate;
using testing::MakeDirs;
using testing::PathExists;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteFileText;
using testing::WriteFilled;

using Calls = std::vector<std::string>;

class ItemListTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        window.ShredderObj.IntCheckStorage = false;
    }
    void TearDown() override { gate.Open(); }

    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }
    QString Path(const std::string& name) { return QFile::decodeName((temp / name).c_str()); }
    QTreeWidget* Rows() { return Find<QTreeWidget>("ItemList"); }
    // What each row tells a screen reader: the item's path.
    QStringList RowPaths() {
        QStringList paths;
        for (int row = 0; row < Rows()->topLevelItemCount(); ++row)
            paths << Rows()->topLevelItem(row)->data(0, Qt::AccessibleTextRole).toString();
        return paths;
    }
    void EraseList() {
        Find<QPushButton>("ItemErase")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000));
    }
    // What a file manager's "Shred with Vantor" hands over for five selected items.
    QStringList MakeFiveItems() {
        MakeDirs(temp / "multi/dA");
        MakeDirs(temp / "multi/dB/deeper");
        for (const char* file : {"multi/f1.txt", "multi/f2.txt", "multi/f3.txt", "multi/dA/x", "multi/dB/deeper/y"})
            WriteFileText(temp / file, std::string("contents of ") + file);
        return {Path("multi/f1.txt"), Path("multi/f2.txt"), Path("multi/f3.txt"), Path("multi/dA"), Path("multi/dB")};
    }

    ScriptedDialogs dialogs;
    Gate gate;
    TempDir temp;
    TForm1 window;
};

// Five paths on the command line are five rows (none left out, none in the boxes); one question
// names every item and, when the storage warns, the verdict with its reason, answered by
// "Erase anyway". "Cancel" leaves all five; the erase then takes all five, and no box follows.
TEST_F(ItemListTest, FivePathsOnTheCommandLineAreFiveRowsAndOneEraseTakesThemAll) {
    const QStringList five = MakeFiveItems();
    ApplyStartPaths(window, five);
    EXPECT_EQ(RowPaths(), five);
    EXPECT_TRUE(Find<QLineEdit>("Edit2")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_EQ(Rows()->topLevelItem(0)->text(0), QStringLiteral("File"));
    EXPECT_EQ(Rows()->topLevelItem(0)->text(1), QStringLiteral("24 B"));
    EXPECT_EQ(Rows()->topLevelItem(3)->text(0), QStringLiteral("Folder"));

    // The storage of one folder warns (as a copy-on-write file system would).
    window.PlanSeam = [](const std::string& item, EraseScope scope, bool judge,
                         const std::atomic<bool>& cancel, PlanCounters* counters) {
        ErasePlan plan = PlanWindowErase(item, scope, judge, cancel, counters);
        if (item.ends_with("/dB")) plan.storage.Add(svCopiesMayRemain, "injected reason");
        return plan;
    };
    dialogs.eraseAnywayAnswer = false;
    EraseList();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const std::string& question = dialogs.calls[0];
    EXPECT_EQ(question.rfind("EraseAnyway:Erase these 5 items?", 0), 0u) << question;
    for (const QString& item : five) EXPECT_NE(question.find(item.toStdString()), std::string::npos) << question;
    EXPECT_NE(question.find("In all: 5 files"), std::string::npos) << question;
    EXPECT_NE(question.find("injected reason"), std::string::npos) << question;
    for (const QString& item : five) EXPECT_TRUE(PathExists(item.toStdString())) << item.toStdString();
    EXPECT_EQ(RowPaths(), five);

    dialogs.calls.clear();
    dialogs.eraseAnywayAnswer = true;
    EraseList();
    EXPECT_EQ(dialogs.calls.size(), 1u) << "a box after the erase";
    for (const QString& item : five) EXPECT_FALSE(PathExists(item.toStdString())) << item.toStdString();
    EXPECT_TRUE(PathExists(temp / "multi"));
    EXPECT_EQ(Find<QLabel>("ItemResult")->text(), QStringLiteral("Successfuly Erased....    (5) Files Deleted"));
    // Every row's item is gone: the list with it, and the window is as it was.
    EXPECT_EQ(RowPaths(), QStringList());
    EXPECT_FALSE(Find<QWidget>("GroupBoxItems")->isVisible());
}

// Some items go and some cannot: the erase goes on past those that cannot, what was not erased
// stays listed, and the result is a partial one, never a failure. The orange line and the box both
// start with the erase job's counts, then name the first item not erased and why. A folder in the
// list loses every file but a locked one, and stays with it.
TEST_F(ItemListTest, APartialEraseSaysItsCountsAndNamesWhatStayed) {
    Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    struct Case {
        const char* name;
        int files;        // erasable files listed before the odd one
        bool lockedInFolder;  // the odd one: a folder holding a locked file (else a missing path)
        QString counts;
    };
    const std::vector<Case> cases = {
        {"7 of 8, one missing", 7, false, QStringLiteral("7 of 8 erased; 1 not found")},
        {"a folder with a locked file", 1, true, QStringLiteral("1 of 2 erased; 1 failed")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        const std::string dir = "case" + std::to_string(index++);
        MakeDirs(temp / dir);
        QStringList items;
        for (int i = 0; i < c.files; ++i) {
            WriteFileText(temp / (dir + "/f" + std::to_string(i)), "contents");
            items << Path(dir + "/f" + std::to_string(i));
        }
        std::string odd = dir + "/missing";
        int holder = -1;
        if (c.lockedInFolder) {
            odd = dir + "/folder";
            MakeDirs(temp / odd);
            for (const char* name : {"a", "locked", "b"}) WriteFileText(temp / (odd + "/" + name), "contents");
            holder = ::open((temp / (odd + "/locked")).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        // The odd one in the middle: what comes after it is erased too.
        items.insert(items.size() / 2, Path(odd));
        window.TakePaths(items);

        EraseList();
        if (holder >= 0) ::close(holder);

        for (const QString& item : items) {
            if (item != Path(odd)) {
                EXPECT_FALSE(PathExists(item.toStdString())) << item.toStdString();
            }
        }
        if (c.lockedInFolder) {
            EXPECT_EQ(testing::ListNames(temp / odd), std::vector<std::string>{"locked"});
        }
        EXPECT_EQ(RowPaths(), QStringList{Path(odd)});
        auto* result = Find<QLabel>("ItemResult");
        EXPECT_TRUE(result->text().startsWith(QStringLiteral("Incomplete....    ") + c.counts + QStringLiteral("    ") +
                                              Path(c.lockedInFolder ? odd + "/locked" : odd) + QStringLiteral(": ")))
            << result->text().toStdString();
        EXPECT_EQ(result->styleSheet(), QStringLiteral("color: #b35900;"));
        ASSERT_EQ(dialogs.calls.size(), 1u);
        const std::string& warning = dialogs.calls[0];
        EXPECT_EQ(warning.rfind("Warning:" + c.counts.toStdString() + ".", 0), 0u) << warning;
        EXPECT_EQ(warning.find("could not be erased"), std::string::npos) << warning;
        EXPECT_NE(warning.find("First item not erased:\n" + (temp / (c.lockedInFolder ? odd + "/locked" : odd))),
                  std::string::npos)
            << warning;
        window.findChild<ItemList*>()->Clear();
    }
}

// A file listed after the folder that holds it goes with the folder: it is not reported as not
// found, and the erase is a success.
TEST_F(ItemListTest, AnItemInsideAFolderListedBeforeItGoesWithTheFolder) {
    Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    const QStringList five = MakeFiveItems();
    window.TakePaths({five[3], Path("multi/dA/x"), five[0]});
    EraseList();
    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_FALSE(PathExists(five[3].toStdString()));
    EXPECT_FALSE(PathExists(five[0].toStdString()));
    EXPECT_EQ(Find<QLabel>("ItemResult")->text(), QStringLiteral("Successfuly Erased....    (2) Files Deleted"));
    EXPECT_EQ(RowPaths(), QStringList());
}

// Drops onto the list add what they carry, once each; Remove takes rows out and leaves the items.
TEST_F(ItemListTest, ADropOfThreeFilesOntoTheListAddsThreeAndRemoveTakesRowsOut) {
    const QStringList five = MakeFiveItems();
    window.TakePaths({five[3], five[4]});
    ASSERT_EQ(RowPaths().size(), 2);

    EXPECT_EQ(testing::DropOn(Rows()->viewport(), testing::LocalUrls({five[0], five[1], five[2]})), Qt::CopyAction);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowPaths(), (QStringList{five[3], five[4], five[0], five[1], five[2]}));
    // One item dropped onto the shown list goes there too, and one already listed is not doubled.
    testing::DropOn(Rows()->viewport(), testing::LocalUrls({five[0]}));
    QCoreApplication::processEvents();
    EXPECT_EQ(RowPaths().size(), 5);
    EXPECT_TRUE(Find<QLineEdit>("Edit1")->text().isEmpty());

    Rows()->topLevelItem(0)->setSelected(true);
    Rows()->topLevelItem(2)->setSelected(true);
    Find<QPushButton>("ItemRemove")->click();
    EXPECT_EQ(RowPaths(), (QStringList{five[4], five[1], five[2]}));
    for (const QString& item : five) EXPECT_TRUE(PathExists(item.toStdString()));
}

// While a count is held on the worker (a stand-in for the walk of a huge tree), the window shows
// "Counting...", its event loop turns and its pages can be used; Cancel in the count's dialog
// ends it, and nothing is asked or erased.
TEST_F(ItemListTest, TheGuiThreadAnswersWhileTheCountIsHeld) {
    const QStringList five = MakeFiveItems();
    window.TakePaths({five[0], five[1]});
    window.PlanSeam = [this](const std::string& item, EraseScope scope, bool judge,
                             const std::atomic<bool>& cancel, PlanCounters* counters) {
        gate.Wait();
        return PlanWindowErase(item, scope, judge, cancel, counters);
    };
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);

    Find<QPushButton>("ItemErase")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting(); }, 10000));
    EXPECT_TRUE(window.Counting());
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Counting..."));
    auto* pages = Find<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    WorkProgressDialog* counting = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<WorkProgressDialog*>(top); dialog && dialog->isVisible()) counting = dialog;
            return counting != nullptr;
        },
        10000));
    // Counted in turns of the loop, not in time: a loaded machine may turn it only a few times
    // in the dialog's delay, but it must go on turning while the count is still held.
    const int ticksAtTheDialog = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > ticksAtTheDialog + 10; }, 10000))
        << "the event loop stood still while the count was held";
    EXPECT_TRUE(gate.Waiting());
    auto* cancel = counting->findChild<QPushButton*>(QStringLiteral("pbCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 30000));

    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Cancelled; nothing was erased."));
    EXPECT_TRUE(PathExists(five[0].toStdString()));
    EXPECT_TRUE(PathExists(five[1].toStdString()));
}

// The methods whose passes come from the pass count say that count; the fixed ones keep theirs.
TEST_F(ItemListTest, MethodLabelsFollowThePassCount) {
    struct Case {
        int passes;
        const char* ones;
        const char* pseudorandom;
    };
    const Case cases[] = {{3, "Ones - 3 Passes", "Pseudorandom - 3 Passes"},
                          {1, "Ones - 1 Passes", "Pseudorandom - 1 Passes"},
                          {12, "Ones - 12 Passes", "Pseudorandom - 12 Passes"}};
    for (const Case& c : cases) {
        Find<QSpinBox>("sePasses")->setValue(c.passes);
        EXPECT_EQ(Find<QCheckBox>("CheckBox8")->text(), QString::fromLatin1(c.ones));
        EXPECT_EQ(Find<QCheckBox>("CheckBox10")->text(), QString::fromLatin1(c.pseudorandom));
        EXPECT_EQ(Find<QCheckBox>("CheckBox5")->text(), QStringLiteral("Gutmann 35 - Passes"));
        EXPECT_EQ(Find<QCheckBox>("CheckBox7")->text(), QStringLiteral("RCMP - 3 Passes"));
    }
}

// Sizes in binary units, as the command line and the record give them; counts read right in
// English for one and for many.
TEST(SizeTextTest, SizesAreInBinaryUnitsAndCountsInTheirPluralForm) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {105042, "102.6 KiB"},
        {51435ULL * 1024, "50.2 MiB"},
        {3ULL << 30, "3.0 GiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), QString::fromLatin1(text)) << bytes;
    EXPECT_EQ(FilesAndSize(1, 105042), QStringLiteral("1 file, 102.6 KiB"));
    EXPECT_EQ(FilesAndSize(2, 2048), QStringLiteral("2 files, 2.0 KiB"));
    EXPECT_EQ(PassesText(1), QStringLiteral("1 pass"));
    EXPECT_EQ(PassesText(35), QStringLiteral("35 passes"));
}

}  // namespace
}  // namespace vantor
