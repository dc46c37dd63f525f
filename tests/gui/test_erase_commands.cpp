// The window's erase commands end to end: the folder erase through the shredder, the single-file
// erase with its progress bar, what each tells the user, and the bar's scaling of 64-bit counts.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Bytes;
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

const char kCompleted[] = "Information:The operation completed.";
const char kErasedStyle[] = "color: #008000;";
const char kNotErasedStyle[] = "color: #c00000;";

bool Contains(const Bytes& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class EraseCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }

    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }

    void Click(const char* button) { Find<QPushButton>(button)->click(); }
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
    TForm1 window;
};

// ---- folder erase -----------------------------------------------------------------------------

// Files inside dot-folders are overwritten by the shredder, so the count includes them.
TEST_F(EraseCommandsTest, FolderEraseCountsTheFilesAndRemovesTheTree) {
    const std::string root = MakeTree("tree", {"a", "b", ".c", "sub/d", "sub/.git/e"});
    SetFolderBox(root);

    Click("Button5");

    EXPECT_EQ(dialogs.calls, Calls{kCompleted});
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
        {"empty box", "", {kCompleted}, QStringLiteral("Successfuly Erased....    (0) Files Deleted"), kErasedStyle},
        {"missing folder", temp / "missing", {"Warning:The folder was not found. Nothing was erased."},
         QStringLiteral("Not Erased....    Folder not found"), kNotErasedStyle},
    };
    WriteFileText(temp / "kept", "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        SetFolderBox(c.box);
        Click("Button5");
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

    Click("Button5");

    EXPECT_EQ(seen, std::vector<std::string>{"covered"});
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(dialogs.calls, Calls{kCompleted});
    EXPECT_EQ(FolderResult()->text(), QStringLiteral("Successfuly Erased....    (0) Files Deleted"));
}

// The method is copied from the first checked box in a fixed order; only the pseudorandom one
// takes the pass count, which the others then keep.
TEST_F(EraseCommandsTest, TheMethodAndPassCountCarryFromErase) {
    struct Step {
        std::vector<const char*> checked;
        const char* passes;
        TShredMethod method;
        std::int32_t intPasses;
        std::int32_t passesWritten;
    };
    const std::vector<Step> steps = {
        {{"CheckBox5"}, "5", smGutmann, 1, 35},
        {{"CheckBox10"}, "5", smPseudorandom, 5, 5},
        {{"CheckBox8"}, "7", smOnes, 5, 5},
        {{}, "9", smOnes, 5, 5},
        {{"CheckBox9"}, "9", smUSDOD_E, 5, 3},
        {{"CheckBox7"}, "9", smRCMP, 5, 3},
        {{"CheckBox6"}, "9", smUSDOD_ECE, 5, 7},
        {{"CheckBox5", "CheckBox8"}, "9", smOnes, 5, 5},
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

        Click("Button5");

        EXPECT_EQ(window.ShredderObj.IntMethod, step.method);
        EXPECT_EQ(window.ShredderObj.IntPasses, step.intPasses);
        EXPECT_EQ(written, step.passesWritten);
        EXPECT_FALSE(PathExists(root));
    }
    EXPECT_EQ(dialogs.calls, Calls(steps.size(), kCompleted));
}

TEST_F(EraseCommandsTest, SilentModeShowsNoProgressDialog) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        const std::string root = MakeTree(silent ? "silent" : "shown", {"a", "b"});
        Find<QCheckBox>("ckSilentDestroyFileDir")->setChecked(silent);
        SetFolderBox(root);
        dialogs.calls.clear();
        bool shown = false;
        window.ProcessMessages = [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<TVelProgressDialog*>(top) && top->isVisible()) shown = true;
            QCoreApplication::processEvents();
        };

        Click("Button5");

        EXPECT_EQ(shown, !silent);
        EXPECT_EQ(dialogs.calls, Calls{kCompleted});
        EXPECT_FALSE(PathExists(root));
    }
}

// Cancel is pressed in the progress dialog of the second file, as the user would while the
// window processes its events.
TEST_F(EraseCommandsTest, CancelDuringTheSecondFileEndsWithAWarningNotSuccess) {
    const std::string root = temp / "tree";
    MakeDirs(root);
    for (const char* name : {"a", "b", "c", "d"}) WriteFilled(root + "/" + name, 65536, 0x55);
    Find<QCheckBox>("CheckBox4")->setChecked(true);
    SetFolderBox(root);
    int made = 0;
    window.ShredderObj.ProgressFactory = [&]() -> std::unique_ptr<ProgressView> {
        auto dialog = std::make_unique<TVelProgressDialog>();
        if (++made == 2) {
            QPushButton* cancel = dialog->findChild<QPushButton*>(QStringLiteral("pbCancel"));
            QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
        }
        return dialog;
    };

    Click("Button5");

    EXPECT_EQ(made, 2) << "the erase went on after the cancel";
    EXPECT_EQ(dialogs.calls,
              Calls{"Warning:The operation was cancelled. Some items were not erased and may still be readable."});
    EXPECT_FALSE(FolderResult()->isHidden());
    EXPECT_EQ(FolderResult()->text(), QStringLiteral("Cancelled....    Some items were not erased"));
    EXPECT_EQ(FolderResult()->styleSheet(), QString::fromLatin1(kNotErasedStyle));
    EXPECT_TRUE(PathExists(root));
    EXPECT_FALSE(ListNames(root).empty());
    EXPECT_TRUE(window.isVisible()) << "\"Exit when finished\" acted after a warning";
}

// ---- single-file erase ------------------------------------------------------------------------

// The bar's position is recorded each time the erase lets the window process its events. A hard
// link in a sibling folder keeps the rewritten bytes readable after the file is deleted.
TEST_F(EraseCommandsTest, SingleFileEraseRewritesInPlaceShowingProgressAndDeletes) {
    struct Case {
        std::size_t size;
        const char* passes;
        std::vector<int> positions;
        int barMaximum;
    };
    const std::vector<Case> cases = {
        {1200, "2", {500, 1000, 1000, 2000}, 2400},
        {1000, "1", {500, 1000}, 1000},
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
        window.ProcessMessages = [&] {
            positions.push_back(Bar()->value());
            QCoreApplication::processEvents();
        };

        Click("Button3");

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

        Click("Button3");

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
                EXPECT_EQ(window.ShredderObj.IntMethod, smPseudorandom);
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
        Click(c.button);
        EXPECT_EQ(window.isVisible(), !c.closes);
    }
}

// No control is disabled while an erase runs; closing the window meanwhile lets the erase finish
// and frees nothing under it.
TEST_F(EraseCommandsTest, TheWindowStaysUsableAndMayBeClosedDuringAnErase) {
    const std::string root = MakeTree("tree", {"a", "b"});
    const std::string file = temp / "file";
    WriteFilled(file, 2000, 1);
    for (const char* button : {"Button5", "Button3"}) {
        SCOPED_TRACE(button);
        window.show();
        SetFolderBox(root);
        SetFileBox(file);
        std::vector<std::string> disabled;
        bool closed = false;
        window.ProcessMessages = [&] {
            for (const char* name : {"Edit2", "Button4", "Button5", "Edit1", "Button1", "Button3", "sePasses",
                                     "CheckBox10", "ckSilentDestroyFileDir", "CheckBox4", "PageControl1"})
                if (!Find<QWidget>(name)->isEnabled()) disabled.push_back(name);
            if (!closed) window.close();
            closed = true;
            QCoreApplication::processEvents();
        };

        Click(button);

        EXPECT_TRUE(closed);
        EXPECT_TRUE(disabled.empty());
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_FALSE(PathExists(root));
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(dialogs.calls, Calls{kCompleted});
    EXPECT_EQ(FileResult()->text(), QStringLiteral("Successfuly Erased"));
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
