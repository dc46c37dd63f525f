// The window's erase commands end to end: the folder erase through the shredder, the single-file
// erase with its progress bar, what each tells the user, the erase on its worker thread (one at a
// time, cancelled, closed during), and the bar's scaling of 64-bit counts.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/bar_scale.h"
#include "gui/main_window.h"
#include "gui/progress_dialog.h"
#include "gui/work_progress.h"
#include "gui/drop_files.h"
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
using testing::Contains;
using testing::Gate;
using testing::SpyOnViews;
using testing::SpyView;
using testing::ListNames;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteFileBytes;
using testing::WriteFileText;
using testing::WriteFilled;

using Calls = std::vector<std::string>;

const char kErasedStyle[] = "color: #008000;";
const char kNotErasedStyle[] = "color: #c00000;";

// The progress dialogs on screen now: an item's, or a whole folder's.
std::vector<QDialog*> VisibleProgressDialogs() {
    std::vector<QDialog*> shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && (qobject_cast<TVelProgressDialog*>(top) || qobject_cast<WorkProgressDialog*>(top)))
            shown.push_back(dialog);
    }
    return shown;
}

class EraseCommandsTest : public ::testing::Test {
protected:
    // The question before an erase and the storage check have tests of their own; here they are
    // turned off (the temporary folder may well be on a device that can discard).
    void SetUp() override {
        window.show();
        Find<QCheckBox>("ckConfirmErase")->setChecked(false);
        window.ShredderObj.IntCheckStorage = false;
    }
    void TearDown() override { gate.Open(); }

    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }

    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    // Clicks an Erase button and waits until the erase has run and its results are shown.
    void Erase(const char* button) {
        Click(button);
        WaitForErase();
    }
    void WaitForErase() { ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000)); }
    // Starts a folder erase of `root` and holds the worker at the first block of its first file.
    void StartHeldFolderErase(const std::string& root) {
        SpyOnViews(window.ShredderObj, [this](SpyView& view, int number) {
            if (number == 1) view.OnPosition = [this](std::int64_t) { gate.Wait(); };
        });
        SetFolderBox(root);
        Click("Button5");
        ASSERT_TRUE(window.Erasing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting(); }, 30000));
    }
    // As the user leaves it while typing: the spin box has not corrected it yet.
    void TypePasses(const QString& text) {
        auto* passes = Find<QSpinBox>("sePasses");
        passes->findChild<QLineEdit*>()->setText(text);
        ASSERT_EQ(passes->text(), text);
    }
    void SetFolderBox(const std::string& path) { Find<QLineEdit>("Edit2")->setText(QFile::decodeName(path.c_str())); }
    void SetFileBox(const std::string& path) { Find<QLineEdit>("Edit1")->setText(QFile::decodeName(path.c_str())); }
    void CheckOnly(const std::vector<const char*>& methods) {
        for (const char* name : {"CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"}) {
            const bool checked = std::find_if(methods.begin(), methods.end(), [&](const char* m) {
                                     return std::string(m) == name;
                                 }) != methods.end();
            Find<QCheckBox>(name)->setChecked(checked);
        }
    }
    QLabel* FolderResult() { return Find<QLabel>("Label2"); }
    QLabel* FileResult() { return Find<QLabel>("Label5"); }
    QProgressBar* Bar() { return Find<QProgressBar>("ProgressBar1"); }

    // A folder `name` in the temporary folder holding the given files, each with a little text.
    std::string MakeTree(const std::string& name, const std::vector<std::string>& files) {
        const std::string root = temp / name;
        MakeDirs(root);
        for (const std::string& file : files) {
            const std::size_t slash = file.rfind('/');
            if (slash != std::string::npos) MakeDirs(root + "/" + file.substr(0, slash));
            WriteFileText(root + "/" + file, "contents of " + file);
        }
        return root;
    }

    ScriptedDialogs dialogs;
    TempDir temp;
    Gate gate;  // declared before the window: a held worker is let go before the window waits for it
    TForm1 window;
};

// ---- folder erase -----------------------------------------------------------------------------

// Files inside dot-folders are overwritten by the shredder, so the count includes them.
TEST_F(EraseCommandsTest, FolderEraseCountsTheFilesAndRemovesTheTree) {
    const std::string root = MakeTree("tree", {"a", "b", ".c", "sub/d", "sub/.git/e"});
    SetFolderBox(root);

    Erase("Button5");

    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_FALSE(FolderResult()->isHidden());
    EXPECT_EQ(FolderResult()->text(), QStringLiteral("Successfuly Erased....    (5) Files Deleted"));
    EXPECT_EQ(FolderResult()->styleSheet(), QString::fromLatin1(kErasedStyle));
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(EraseCommandsTest, AnEmptyBoxCompletesAndAMissingFolderIsReported) {
    struct Case {
        const char* name;
        std::string box;
        Calls calls;
        QString result;
        const char* style;
    };
    const std::vector<Case> cases = {
        {"empty box", "", {}, QStringLiteral("Successfuly Erased....    (0) Files Deleted"), kErasedStyle},
        {"missing folder", temp / "missing", {"Warning:The folder was not found. Nothing was erased."},
         QStringLiteral("Not Erased....    Folder not found"), kNotErasedStyle},
    };
    WriteFileText(temp / "kept", "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        SetFolderBox(c.box);
        Erase("Button5");
        EXPECT_EQ(dialogs.calls, c.calls);
        EXPECT_FALSE(FolderResult()->isHidden());
        EXPECT_EQ(FolderResult()->text(), c.result);
        EXPECT_EQ(FolderResult()->styleSheet(), QString::fromLatin1(c.style));
        EXPECT_EQ(ListNames(temp.Path()), std::vector<std::string>{"kept"});
    }
}

// "Delete Subfolder" (checked) must not limit the passes to the first megabyte of a file named in
// the folder box: at the start of pass 2, pass 1 has covered the whole file.
TEST_F(EraseCommandsTest, AFileInTheFolderBoxIsOverwrittenWhole) {
    const std::string marker = "VANTOR-FOLDER-BOX-MARKER";
    const std::size_t size = 3 * 1048576 + 777;
    Bytes content(size, 0);
    for (std::size_t at : {std::size_t{0}, std::size_t{1048576 - 8}, std::size_t{2 * 1048576}, size - marker.size()})
        std::copy(marker.begin(), marker.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string file = temp / "big.bin";
    WriteFileBytes(file, content);
    ASSERT_TRUE(Find<QCheckBox>("CheckBox3")->isChecked());
    TypePasses(QStringLiteral("2"));
    SetFolderBox(file);
    std::vector<std::string> seen;
    window.ShredderObj.OnStartingFileOverwritePass = [&](TShredder&, const std::string& item, std::int32_t pass,
                                                         std::int32_t) {
        if (pass != 2) return;
        const Bytes now = ReadFileBytes(item);
        // The overwrite runs on to the end of the last cluster, so the file may have grown.
        seen.push_back(now.size() >= size && !Contains(now, marker) ? "covered" : "marker left");
    };

    Erase("Button5");

    EXPECT_EQ(seen, std::vector<std::string>{"covered"});
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_EQ(FolderResult()->text(), QStringLiteral("Successfuly Erased....    (1) Files Deleted"));
}

// The method is copied from the first checked box in a fixed order; the pass count in the box
// applies to every method whose count is not fixed, whatever ran before.
TEST_F(EraseCommandsTest, ThePassCountAppliesToEveryMethodThatTakesOne) {
    struct Step {
        std::vector<const char*> checked;
        const char* passes;
        TShredMethod method;
        std::int32_t intPasses;
        std::int32_t passesWritten;
    };
    const std::vector<Step> steps = {
        {{"CheckBox5"}, "5", smGutmann, 5, 35},
        {{"CheckBox10"}, "5", smPseudorandom, 5, 5},
        {{"CheckBox8"}, "4", smOnes, 4, 4},
        {{"CheckBox10"}, "4", smPseudorandom, 4, 4},
        {{"CheckBox8"}, "2", smOnes, 2, 2},
        {{}, "9", smOnes, 9, 9},
        {{"CheckBox9"}, "9", smUSDOD_E, 9, 3},
        {{"CheckBox7"}, "9", smRCMP, 9, 3},
        {{"CheckBox6"}, "9", smUSDOD_ECE, 9, 7},
        {{"CheckBox5", "CheckBox8"}, "3", smOnes, 3, 3},
        {{"CheckBox9", "CheckBox10"}, "2", smPseudorandom, 2, 2},
    };
    Find<QCheckBox>("ckSilentDestroyFileDir")->setChecked(true);
    std::int32_t written = 0;
    window.ShredderObj.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t,
                                                         std::int32_t total) { written = total; };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index));
        const std::string root = MakeTree("step" + std::to_string(index++), {"file"});
        CheckOnly(step.checked);
        TypePasses(QString::fromLatin1(step.passes));
        SetFolderBox(root);
        written = 0;

        Erase("Button5");

        EXPECT_EQ(window.ShredderObj.IntMethod, step.method);
        EXPECT_EQ(window.ShredderObj.IntPasses, step.intPasses);
        EXPECT_EQ(written, step.passesWritten);
        EXPECT_FALSE(PathExists(root));
    }
    EXPECT_EQ(dialogs.calls, Calls{});
}

TEST_F(EraseCommandsTest, SilentModeShowsNoProgressDialog) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        const std::string root = MakeTree(silent ? "silent" : "shown", {"a", "b"});
        Find<QCheckBox>("ckSilentDestroyFileDir")->setChecked(silent);
        SetFolderBox(root);
        dialogs.calls.clear();
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || !VisibleProgressDialogs().empty(); });
        watch.start(0);
        // Each file is held at its first block, so a dialog has time to be seen.
        SpyOnViews(window.ShredderObj, [&](SpyView& view, int) {
            view.OnPosition = [&](std::int64_t) { QThread::msleep(50); };
        });

        Erase("Button5");

        EXPECT_EQ(shown, !silent);
        EXPECT_EQ(dialogs.calls, Calls{});
        EXPECT_FALSE(PathExists(root));
    }
}

// Cancel is pressed in the folder's progress dialog while every file in flight is held before its
// first block: each worker stops at its next block, and no file is started after the cancel.
TEST_F(EraseCommandsTest, CancelStopsTheWorkerAtItsNextBlockAndEndsWithAWarning) {
    window.ShredderObj.FilesInFlight = 4;  // fewer workers than files: some are not started yet
    const std::string root = temp / "tree";
    MakeDirs(root);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) WriteFilled(root + "/" + name, 4 * 65536, 0x55);
    Find<QCheckBox>("CheckBox4")->setChecked(true);
    SetFolderBox(root);
    std::atomic<int> madeAfterCancel = 0;
    std::atomic<int> blocksAfterCancel = 0;
    std::atomic<bool> cancelled = false;
    SpyOnViews(window.ShredderObj, [&](SpyView& view, int) {
        if (cancelled) ++madeAfterCancel;
        // The engine tells a position, then looks for a cancel, then writes the block: one
        // position after the cancel is the one that stops the file, a second one followed a write.
        auto positionsAfterCancel = std::make_shared<int>(0);
        view.OnPosition = [&, positionsAfterCancel](std::int64_t) {
            if (!cancelled) gate.Wait();
            else if ((*positionsAfterCancel)++ > 0) ++blocksAfterCancel;
        };
    });

    Click("Button5");
    // Every worker holds a file: one still on its way to its first block would be made after the
    // cancel without having been started after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiters() == window.ShredderObj.FilesInFlight && VisibleProgressDialogs().size() == 1; }, 30000));
    QPushButton* cancel = VisibleProgressDialogs().front()->findChild<QPushButton*>(QStringLiteral("pbCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    cancelled = true;
    gate.Open();
    WaitForErase();

    EXPECT_EQ(madeAfterCancel, 0) << "a file was started after the cancel";
    EXPECT_EQ(blocksAfterCancel, 0) << "a block was written after the cancel";
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].rfind(
                  "Warning:The operation was cancelled. Some items were not erased and may still be readable.", 0),
              0u)
        << dialogs.calls[0];
    EXPECT_FALSE(FolderResult()->isHidden());
    EXPECT_TRUE(FolderResult()->text().startsWith(QStringLiteral("Cancelled....    "))) << FolderResult()->text().toStdString();
    EXPECT_EQ(FolderResult()->styleSheet(), QString::fromLatin1(kNotErasedStyle));
    EXPECT_TRUE(PathExists(root));
    EXPECT_FALSE(ListNames(root).empty());
    EXPECT_TRUE(window.isVisible()) << "\"Exit when finished\" acted after a warning";
    EXPECT_TRUE(QTest::qWaitFor([] { return VisibleProgressDialogs().empty(); }, 5000));
}

// ---- single-file erase ------------------------------------------------------------------------

// Every position the bar shows is recorded, down to 0 at the end: each change of its percentage
// reaches it. A hard link in a sibling folder keeps the rewritten bytes readable after the file
// is deleted.
TEST_F(EraseCommandsTest, SingleFileEraseRewritesInPlaceShowingProgressAndDeletes) {
    struct Case {
        std::size_t size;
        const char* passes;
        std::vector<int> positions;
        int barMaximum;
    };
    const std::vector<Case> cases = {
        {1200, "2", {500, 1000, 2000, 0}, 2400},
        {1000, "1", {500, 1000, 0}, 1000},
        {499, "3", {}, 1497},
        {0, "2", {}, 1},
    };
    MakeDirs(temp / "links");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + c.passes + " passes");
        const std::string file = temp / "file.bin";
        const std::string link = temp / "links/file.bin";
        WriteFilled(file, c.size, 0);
        ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        SetFileBox(file);
        TypePasses(QString::fromLatin1(c.passes));
        FileResult()->setText(QStringLiteral("before"));
        std::vector<int> positions;
        const QMetaObject::Connection watch =
            QObject::connect(Bar(), &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });

        Erase("Button3");
        QObject::disconnect(watch);

        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(Bar()->minimum(), 0);
        EXPECT_EQ(Bar()->maximum(), c.barMaximum);
        EXPECT_EQ(Bar()->value(), 0);
        EXPECT_EQ(FileResult()->text(), QStringLiteral("Successfuly Erased"));
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_FALSE(PathExists(file));
        const Bytes left = ReadFileBytes(link);
        EXPECT_EQ(left.size(), c.size);
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](std::uint8_t b) { return b >= 10 && b <= 129; }));
        ASSERT_EQ(::unlink(link.c_str()), 0);
    }
}

// A failing step ends the command with the file's error in the error box; nothing is deleted or
// reported as erased, and the bar keeps what it showed.
TEST_F(EraseCommandsTest, SingleFileEraseFailuresAreShownAndLeaveTheFile) {
    const std::string readOnly = temp / "read-only";
    WriteFileText(readOnly, "read-only contents");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string locked = temp / "locked";
    WriteFileText(locked, "locked contents");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    MakeDirs(temp / "folder");

    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"read-only file", readOnly, "File access denied"},
        {"missing file", temp / "missing", "File not found"},
        {"folder", temp / "folder", "File access denied"},
        {"empty box", "", "Invalid filename"},
        {"file locked by another program", locked, "I/O error 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isFile = std::filesystem::is_regular_file(c.path);
        const Bytes before = isFile ? ReadFileBytes(c.path) : Bytes{};
        dialogs.calls.clear();
        SetFileBox(c.path);
        TypePasses(QStringLiteral("3"));
        FileResult()->setText(QStringLiteral("before"));
        Bar()->setRange(0, 100);
        Bar()->setValue(37);

        Erase("Button3");

        EXPECT_EQ(dialogs.calls, Calls{std::string("Critical:") + c.message});
        EXPECT_TRUE(FileResult()->text().isEmpty());
        EXPECT_EQ(Bar()->value(), 37);
        if (isFile) {
            EXPECT_EQ(ReadFileBytes(c.path), before);
        }
    }
    ::close(holder);
}

// ---- both commands ----------------------------------------------------------------------------

TEST_F(EraseCommandsTest, APassCountThatIsNotANumberStopsEitherCommand) {
    const std::string root = MakeTree("tree", {"a"});
    const std::string file = temp / "file";
    WriteFileText(file, "contents");
    SetFolderBox(root);
    SetFileBox(file);
    for (const char* text : {"", "-", "1.5", "12a", "99999999999"}) {
        for (const char* button : {"Button5", "Button3"}) {
            SCOPED_TRACE(std::string(button) + " with '" + text + "'");
            dialogs.calls.clear();
            window.ShredderObj.IntMethod = smGutmann;
            window.ShredderObj.IntPasses = 3;
            FolderResult()->show();
            FileResult()->setText(QStringLiteral("before"));
            TypePasses(QString::fromLatin1(text));

            Click(button);

            EXPECT_EQ(dialogs.calls, Calls{"Critical:'" + std::string(text) + "' is not a valid integer value"});
            EXPECT_TRUE(PathExists(root + "/a"));
            EXPECT_TRUE(PathExists(file));
            if (std::string(button) == "Button5") {
                EXPECT_TRUE(FolderResult()->isHidden());
                EXPECT_EQ(window.ShredderObj.IntMethod, smGutmann);
                EXPECT_EQ(window.ShredderObj.IntPasses, 3);
            } else {
                EXPECT_TRUE(FileResult()->text().isEmpty());
            }
        }
    }
}

TEST_F(EraseCommandsTest, ExitWhenFinishedClosesTheWindowOnlyAfterSuccess) {
    struct Case {
        const char* name;
        const char* button;
        std::string box;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"folder erased", "Button5", MakeTree("tree", {"a"}), true},
        {"folder missing", "Button5", temp / "missing", false},
        {"file erased", "Button3", MakeTree("file", {"a"}) + "/a", true},
        {"file missing", "Button3", temp / "missing", false},
    };
    Find<QCheckBox>("CheckBox4")->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.show();
        SetFolderBox(c.box);
        SetFileBox(c.box);
        Erase(c.button);
        EXPECT_EQ(window.isVisible(), !c.closes);
    }
}

// ---- while an erase runs ----------------------------------------------------------------------

// Nothing that starts an erase or changes its settings can be reached while one runs: not the
// buttons, the boxes, the menu or a drop. The erase then finishes with the settings it began with.
TEST_F(EraseCommandsTest, AnEraseInProgressCannotBeStartedAgainNorItsMethodChanged) {
    const std::string root = MakeTree("tree", {"a", "b"});
    const std::string other = MakeTree("other", {"c"});
    Find<QCheckBox>("CheckBox5")->setChecked(true);  // Gutmann
    Find<QCheckBox>("CheckBox10")->setChecked(false);
    std::atomic<std::int32_t> passesOfLastFile = 0;
    window.ShredderObj.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t,
                                                         std::int32_t total) { passesOfLastFile = total; };
    StartHeldFolderErase(root);

    std::vector<std::string> enabled;
    for (const char* name : {"Edit2", "Button4", "Button5", "Edit1", "Button1", "Button3", "sePasses", "CheckBox5",
                             "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox2",
                             "CheckBox3", "ckSilentDestroyFileDir", "CheckBox4", "ckConfirmErase", "ckVerifyLastPass",
                             "FreeSpaceFolder", "FreeSpacePicker", "FreeSpaceErase"})
        if (Find<QWidget>(name)->isEnabled()) enabled.push_back(name);
    for (const char* name : {"DeleteFolder1", "DeleteFile1"})
        if (Find<QAction>(name)->isEnabled()) enabled.push_back(name);
    EXPECT_EQ(enabled, std::vector<std::string>{});
    EXPECT_TRUE(Find<QWidget>("PageControl1")->isEnabled());
    EXPECT_TRUE(Find<QAction>("Exit1")->isEnabled());

    // As the user would try: a click on a method box and on Erase, and a folder dropped on the box.
    QTest::mouseClick(Find<QCheckBox>("CheckBox8"), Qt::LeftButton);
    SetFolderBox(other);
    Click("Button5");
    Find<QLineEdit>("Edit2")->clear();
    EXPECT_EQ(testing::DropOn(Find<QLineEdit>("Edit2"), testing::LocalUrls({QFile::decodeName(other.c_str())})),
              Qt::IgnoreAction);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Find<QLineEdit>("Edit2")->text().isEmpty());
    EXPECT_FALSE(Find<QCheckBox>("CheckBox8")->isChecked());

    gate.Open();
    WaitForErase();
    EXPECT_EQ(passesOfLastFile, 35) << "the method changed under the running erase";
    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(other + "/c")) << "a second erase started";
    // Once it is over, everything is back.
    EXPECT_TRUE(Find<QPushButton>("Button5")->isEnabled());
    EXPECT_TRUE(Find<QAction>("DeleteFolder1")->isEnabled());
    EXPECT_EQ(TVelDropFiles::DropTargets(),
              (std::vector<TVelDropFiles*>{&window.VelDropFiles3, &window.VelDropFiles1, &window.VelDropFiles2}));
}

// A progress view that blocks the worker stands in for a sync that takes its time: the GUI
// thread still handles its events and paints the window meanwhile.
TEST_F(EraseCommandsTest, TheWindowAnswersWhileTheWorkerIsHeld) {
    StartHeldFolderErase(MakeTree("tree", {"a"}));

    bool timerRan = false;
    QTimer::singleShot(10, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 5000));
    Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    EXPECT_FALSE(window.grab().isNull());
    EXPECT_EQ(VisibleProgressDialogs().size(), 1u) << "the item's progress dialog is not on screen";
    EXPECT_TRUE(window.Erasing());

    gate.Open();
    WaitForErase();
    EXPECT_EQ(dialogs.calls, Calls{});
}

// Closing asks first, and so does Ctrl+Q, pressed where the user is while an erase runs: in its
// progress dialog. "Yes" cancels the erase, and the window closes once the worker has stopped,
// with no box after it; "No" lets the erase run on, the window open.
TEST_F(EraseCommandsTest, ClosingDuringAnEraseAsksAndThenWaitsForTheWorker) {
    const char kQuestion[] = "Question:An erase is running. Cancel it and close Vantor once it has stopped?";
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Case> ways = {
        {"close button", [&] { window.close(); }},
        {"Ctrl+Q in the progress dialog",
         [&] {
             ASSERT_TRUE(QTest::qWaitFor([] { return !VisibleProgressDialogs().empty(); }, 30000));
             QDialog* progress = VisibleProgressDialogs().front();
             QApplication::setActiveWindow(progress);
             QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
         }},
    };
    for (const Case& way : ways) {
        for (const bool cancelIt : {true, false}) {
            SCOPED_TRACE(std::string(way.how) + (cancelIt ? ": cancel and close" : ": keep erasing"));
            window.show();
            dialogs.calls.clear();
            dialogs.questionAnswer = cancelIt;
            const std::string root = temp / (std::string(cancelIt ? "cancelled " : "kept ") + way.how);
            MakeDirs(root);
            WriteFilled(root + "/big", 4 * 65536, 0x55);
            gate.Reset();
            StartHeldFolderErase(root);

            way.close();
            ASSERT_FALSE(dialogs.calls.empty());
            EXPECT_EQ(dialogs.calls[0].rfind(kQuestion, 0), 0u) << dialogs.calls[0];
            QCoreApplication::processEvents();
            EXPECT_TRUE(window.isVisible()) << "closed in the middle of a pass";
            EXPECT_TRUE(window.Erasing());

            gate.Open();
            WaitForErase();
            EXPECT_EQ(window.isVisible(), !cancelIt);
            EXPECT_EQ(dialogs.calls, (Calls{dialogs.calls[0]})) << "a box after the question";
            EXPECT_EQ(PathExists(root + "/big"), cancelIt);
        }
    }
}

// ---- the settings -----------------------------------------------------------------------------

// Asked before anything is destroyed, naming the path, the number of files, their size and the
// method; "Cancel" destroys nothing. The box on the Settings page turns the question off.
TEST_F(EraseCommandsTest, AnEraseIsConfirmedFirstUnlessTurnedOff) {
    Find<QCheckBox>("ckConfirmErase")->setChecked(true);
    TypePasses(QStringLiteral("2"));
    const std::string root = MakeTree("tree", {"a", "sub/b"});
    const std::string file = temp / "file";
    WriteFilled(file, 2048, 1);
    SetFolderBox(root);
    SetFileBox(file);
    struct Case {
        const char* button;
        std::string path;
        std::vector<const char*> mentions;
    };
    const std::vector<Case> cases = {
        {"Button5", root, {"2 files", "Pseudorandom", "2 passes"}},
        {"Button3", file, {"1 file", "2 passes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        dialogs.calls.clear();
        dialogs.confirmAnswer = false;
        Erase(c.button);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        const std::string& question = dialogs.calls[0];
        EXPECT_EQ(question.rfind("ConfirmErase:", 0), 0u) << question;
        EXPECT_NE(question.find(c.path), std::string::npos) << question;
        for (const char* mention : c.mentions) EXPECT_NE(question.find(mention), std::string::npos) << mention;
        EXPECT_TRUE(PathExists(c.path));

        dialogs.calls.clear();
        dialogs.confirmAnswer = true;
        Erase(c.button);
        EXPECT_FALSE(PathExists(c.path));
        EXPECT_EQ(dialogs.calls.front().rfind("ConfirmErase:", 0), 0u);
    }

    Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    const std::string unasked = MakeTree("unasked", {"a"});
    SetFolderBox(unasked);
    dialogs.calls.clear();
    Erase("Button5");
    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_FALSE(PathExists(unasked));
}

// "Delete Subfolder" unchecked erases the entries directly in the folder only: its subfolders with
// their contents and the folder itself stay; a link in it goes as a name, what it points to stays.
TEST_F(EraseCommandsTest, DeleteSubfolderUncheckedErasesOnlyTheTopFiles) {
    const std::string root = MakeTree("tree", {"a", ".b", "sub/c", "sub/deeper/d"});
    const std::string outside = temp / "outside";
    WriteFileText(outside, "outside contents");
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/link").c_str()), 0);
    Find<QCheckBox>("CheckBox3")->setChecked(false);
    SetFolderBox(root);

    Erase("Button5");

    EXPECT_EQ(ListNames(root), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(PathExists(root + "/sub/c"));
    EXPECT_TRUE(PathExists(root + "/sub/deeper/d"));
    EXPECT_EQ(ReadFileBytes(outside), testing::AsBytes("outside contents"));
    // The link went as a name: the erase job counts the files whose data it erased.
    EXPECT_EQ(FolderResult()->text(), QStringLiteral("Successfuly Erased....    (2) Files Deleted"));
    EXPECT_EQ(dialogs.calls, Calls{});

    Find<QCheckBox>("CheckBox3")->setChecked(true);
    Erase("Button5");
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(ReadFileBytes(outside), testing::AsBytes("outside contents"));
}

// "Reduce memory usage" writes through 64 KiB blocks, unchecked through 1 MiB ones: the
// positions the engine reports within one pass step by the block.
TEST_F(EraseCommandsTest, ReduceMemoryUsageWritesInSmallerBlocks) {
    struct Case {
        bool reduce;
        std::vector<std::int64_t> positions;
    };
    const std::vector<Case> cases = {
        {true, {0, 65536, 131072, 196608}},
        {false, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduce ? "reduced" : "full");
        const std::string root = temp / (c.reduce ? "reduced" : "full");
        MakeDirs(root);
        WriteFilled(root + "/file", 4 * 65536, 7);
        Find<QCheckBox>("CheckBox2")->setChecked(c.reduce);
        SetFolderBox(root);
        std::vector<std::int64_t> positions;  // the worker's until the erase is over
        SpyOnViews(window.ShredderObj, [&](SpyView& view, int) {
            view.OnPosition = [&](std::int64_t position) {
                if (position != 0 || positions.empty()) positions.push_back(position);
            };
        });

        Erase("Button5");

        EXPECT_EQ(positions, c.positions);
        EXPECT_FALSE(PathExists(root));
    }
}

// ---- what the reports tell ---------------------------------------------------------------------

// A file locked by another program stops its erase: the red line and the warning name that file
// and why, not only the folder.
TEST_F(EraseCommandsTest, TheResultNamesTheFirstItemNotErasedAndWhy) {
    const std::string root = MakeTree("tree", {"a", "b"});
    const std::string locked = root + "/locked";
    WriteFileText(locked, "locked contents");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<int> reports = 0;
    window.ShredderObj.OnItemReport = [&, real = window.ShredderObj.OnItemReport](TShredder& sender,
                                                                                 const TShredReport& report) {
        ++reports;
        real(sender, report);
    };
    SetFolderBox(root);

    Erase("Button5");
    ::close(holder);

    EXPECT_TRUE(PathExists(locked));
    EXPECT_EQ(FolderResult()->styleSheet(), QString::fromLatin1(kNotErasedStyle));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].rfind("Warning:", 0), 0u);
    if (reports == 0) {
        // An engine without reports leaves only the item the user named.
        EXPECT_EQ(FolderResult()->text(),
                  QStringLiteral("Not Erased....    ") + QFile::decodeName(root.c_str()) +
                      QStringLiteral(": Some items could not be erased"));
        GTEST_SKIP() << "needs the engine's item reports";
    }
    const QString line = FolderResult()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Not Erased....    ") + QFile::decodeName(locked.c_str()) +
                                QStringLiteral(": ")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("busy"), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_NE(dialogs.calls[0].find(locked), std::string::npos) << dialogs.calls[0];
}

// The window reads the reports however they come: here reports delivered from the worker as the
// first item's progress view is made stand in for the engine's own, with no text but the error code.
TEST_F(EraseCommandsTest, TheWarningNamesTheReportedItemAndHowManyMoreFailed) {
    const std::string root = MakeTree("tree", {"a"});
    const std::string locked = root + "/locked";
    WriteFileText(locked, "locked contents");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    TShredder& sender = window.ShredderObj;
    SpyOnViews(sender, [&](SpyView&, int number) {
        if (number != 1) return;
        for (const std::string& path : {locked, root + "/gone"}) {
            TShredReport report;
            report.Path = path;
            report.Kind = platform::EntryKind::Regular;
            report.Outcome = soFailed;
            report.Step = ssOpen;
            report.Error = EBUSY;
            sender.OnItemReport(sender, report);
        }
    });
    SetFolderBox(root);

    Erase("Button5");
    ::close(holder);

    const QString item = QFile::decodeName(locked.c_str()) + QStringLiteral(": ") +
                         QString::fromStdString(SystemErrorText(EBUSY));
    // The engine's own reports may add the items it never reached.
    EXPECT_TRUE(FolderResult()->text().startsWith(QStringLiteral("Not Erased....    ") + item))
        << FolderResult()->text().toStdString();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QString warning = QString::fromStdString(dialogs.calls[0]);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Warning:Some items could not be erased"))) << dialogs.calls[0];
    EXPECT_TRUE(warning.contains(item)) << dialogs.calls[0];
    EXPECT_TRUE(warning.contains(QStringLiteral("more not erased"))) << dialogs.calls[0];
}

// ---- the bar's scale --------------------------------------------------------------------------

TEST(BarScaleTest, CountsPastTheBarsRangeAreScaledInStep) {
    constexpr std::int64_t kIntMax = INT_MAX;
    for (const std::int64_t high : {std::int64_t{0}, std::int64_t{2400}, kIntMax, kIntMax + 1, std::int64_t{1} << 40,
                                    std::int64_t{9999} * (std::int64_t{3} << 30), INT64_MAX}) {
        SCOPED_TRACE(high);
        const BarScale scale(high);
        if (high <= kIntMax) {
            EXPECT_EQ(scale(high), high);
            EXPECT_EQ(scale(high / 3), high / 3);
        } else {
            EXPECT_LE(scale(high), kIntMax);
            EXPECT_GT(scale(high), kIntMax / 2) << "the bar's resolution is lost";
            EXPECT_NEAR(scale(high / 2), scale(high) / 2, 1);
        }
    }
}

}  // namespace
}  // namespace vantor
