// What the window learns before an erase, and how: the count and the storage sample come from the
// engine's plan on the worker (the window answers while a big tree is counted, and a close stops
// the count), the plan's mount rule holds for the count as for the erase, the top-files-only
// erase works on the folder's handle, and the free-space result line tells the wipe's verdict.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/walk_test_support.h"
#include "gui/erase_plan.h"
#include "gui/main_window.h"
#include "gui/work_progress.h"
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Fingerprint;
using testing::PrivateMountNamespace;
using testing::ScopedMount;
using testing::ListNames;
using testing::LoopImage;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteFileText;

using Calls = std::vector<std::string>;

const QString kErasedStyle = QStringLiteral("color: #008000;");
const QString kMayRemainStyle = QStringLiteral("color: #b35900;");

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Runs `hook` as the question before an erase is answered: after the count, before the erase.
class HookedDialogs : public ScriptedDialogs {
public:
    bool ConfirmErase(QWidget* parent, const QString& text) override {
        if (hook) hook();
        return ScriptedDialogs::ConfirmErase(parent, text);
    }
    std::function<void()> hook;
};

class ErasePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        window.ShredderObj.IntCheckStorage = false;
    }

    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }
    void SetBox(const char* box, const std::string& path) { Find<QLineEdit>(box)->setText(QFile::decodeName(path.c_str())); }
    void WaitForErase() { ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000)); }
    void Erase(const char* button) {
        Find<QPushButton>(button)->click();
        WaitForErase();
    }
    std::string MakeTree(const std::string& root, const std::vector<std::string>& files) {
        MakeDirs(root);
        for (const std::string& file : files) WriteFileText(root + "/" + file, "contents of " + file);
        return root;
    }
    // `folders` folders of `each` empty files under `root`, made quickly.
    static void MakeWideTree(const std::string& root, int folders, int each) {
        MakeDirs(root);
        for (int f = 0; f < folders; ++f) {
            const std::string folder = root + "/d" + std::to_string(f);
            MakeDirs(folder);
            for (int i = 0; i < each; ++i) {
                const int fd = ::open((folder + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                ASSERT_GE(fd, 0);
                ::close(fd);
            }
        }
    }

    HookedDialogs dialogs;
    TempDir temp;
    TForm1 window;
};

// ---- the count runs on the worker ---------------------------------------------------------------

// A click on Erase returns at once while the tree is counted: the window's event loop keeps
// turning (a timer fires again and again during the count) and the erase controls are locked.
// The question then gives the count; answered No, nothing is touched.
TEST_F(ErasePlanTest, TheCountRunsOffTheGuiThreadAndTheQuestionGivesIt) {
    constexpr int kFolders = 40;
    constexpr int kEach = 1000;
    const std::string root = temp / "wide";
    MakeWideTree(root, kFolders, kEach);
    dialogs.confirmAnswer = false;
    SetBox("Edit2", root);
    int ticksWhileCounting = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileCounting += window.Counting(); });
    tick.start(1);

    Find<QPushButton>("Button5")->click();
    EXPECT_TRUE(window.Counting()) << "the click waited for the count";
    EXPECT_FALSE(Find<QPushButton>("Button5")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("CheckBox3")->isEnabled());
    WaitForErase();

    EXPECT_GT(ticksWhileCounting, 1) << "the event loop stood still during the count";
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(StartsWith(dialogs.calls[0], "ConfirmErase:")) << dialogs.calls[0];
    EXPECT_NE(dialogs.calls[0].find(std::to_string(kFolders * kEach) + " files"), std::string::npos) << dialogs.calls[0];
    EXPECT_EQ(ListNames(root).size(), static_cast<std::size_t>(kFolders));
    EXPECT_TRUE(Find<QPushButton>("Button5")->isEnabled());
}

// Closing the window while it counts stops the count without a question (nothing was touched),
// asks nothing about the erase, erases nothing and closes once the worker has stopped.
TEST_F(ErasePlanTest, ClosingDuringTheCountErasesNothingAndCloses) {
    const std::string root = temp / "wide";
    MakeWideTree(root, 20, 1000);
    SetBox("Edit2", root);

    Find<QPushButton>("Button5")->click();
    ASSERT_TRUE(window.Counting());
    window.close();
    WaitForErase();

    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ListNames(root).size(), 20u);
    EXPECT_EQ(ListNames(root + "/d0").size(), 1000u);
}

// The busy dialog of a long count: the bar runs as a busy indicator, the found items are told,
// and Cancel sets the flag the plan polls.
TEST(PlanProgressTest, ShowsAfterAMomentCountsAndCancels) {
    std::atomic<bool> cancel = false;
    PlanProgress progress(QStringLiteral("/some/tree"), cancel);
    EXPECT_EQ(progress.Dialog(), nullptr) << "shown before the count took any time";
    progress.Counters().items = 1234;
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.Dialog() && progress.Dialog()->isVisible(); }, 5000));
    const WorkSnapshot now = progress.Snapshot();
    EXPECT_LT(now.fraction, 0);
    EXPECT_TRUE(now.details.contains(QStringLiteral("1234"))) << now.details.toStdString();
    auto* cancelButton = progress.Dialog()->findChild<QPushButton*>(QStringLiteral("pbCancel"));
    ASSERT_NE(cancelButton, nullptr);
    cancelButton->click();
    EXPECT_TRUE(cancel.load());
}

// ---- the count's walk is the erase's ------------------------------------------------------------

// A folder bind-mounted inside the tree is never entered by the count: its files are not counted,
// the question names it as refused, and the erase that follows leaves them whole.
TEST_F(ErasePlanTest, TheCountDoesNotEnterABindMountInsideTheTree) {
    if (!testing::IsRoot()) GTEST_SKIP() << "bind mounts need root";
    if (const std::string reason = PrivateMountNamespace(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string root = MakeTree(temp / "tree", {"a"});
    const std::string elsewhere = MakeTree(temp / "elsewhere", {"x", "y", "z"});
    MakeDirs(root + "/mounted");
    const ScopedMount bound = ScopedMount::Bind(elsewhere, root + "/mounted");
    ASSERT_TRUE(bound.Mounted()) << bound.Error();
    const auto before = Fingerprint(elsewhere);
    SetBox("Edit2", root);

    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "erased" : "asked only");
        dialogs.calls.clear();
        dialogs.confirmAnswer = answer;
        Erase("Button5");
        ASSERT_FALSE(dialogs.calls.empty());
        const std::string& question = dialogs.calls[0];
        EXPECT_TRUE(StartsWith(question, "ConfirmErase:")) << question;
        EXPECT_NE(question.find("\n1 file, "), std::string::npos) << question;
        EXPECT_NE(question.find("left where they are: 1."), std::string::npos) << question;
        EXPECT_NE(question.find(root + "/mounted: "), std::string::npos) << question;
    }
    EXPECT_EQ(Fingerprint(elsewhere), before);
    EXPECT_FALSE(PathExists(root + "/a"));
    EXPECT_NE(Find<QLabel>("Label2")->styleSheet(), kErasedStyle);
}

// ---- the top-files-only erase ------------------------------------------------------------------

// "Delete Subfolder" unchecked: the folder is swapped for a link to another folder after it was
// counted and before the erase starts. The erase looks at what it is given again and never
// reaches through the link: the other folder's files and the moved folder stay as they were.
TEST_F(ErasePlanTest, TheTopFilesOnlyEraseDoesNotFollowAFolderSwappedForALink) {
    const std::string root = MakeTree(temp / "tree", {"a", "b"});
    const std::string outside = MakeTree(temp / "outside", {"a", "b", "c"});
    const auto before = Fingerprint(outside);
    dialogs.hook = [&] {
        ASSERT_EQ(std::rename(root.c_str(), (temp / "moved").c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), root.c_str()), 0);
    };
    Find<QCheckBox>("ckConfirmErase")->setChecked(true);
    Find<QCheckBox>("CheckBox3")->setChecked(false);
    SetBox("Edit2", root);

    Erase("Button5");

    EXPECT_EQ(Fingerprint(outside), before);
    EXPECT_EQ(ReadFileBytes(temp / "moved/a"), AsBytes("contents of a"));
    // What the box names now is a link: it goes as a name, and no file is said to be deleted.
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("Successfuly Erased....    (0) Files Deleted"));
}

// ---- the free-space wipe's verdict --------------------------------------------------------------

// The result line follows the verdict of the wipe's own report: the green "Free Space Wiped" only
// for "in place"; otherwise an orange line with the verdict and its reason (never an empty one).
// A wipe that ran shows no box after it.
TEST_F(ErasePlanTest, TheFreeSpaceResultLineTellsTheWipesVerdictAndWhy) {
    LoopImage image(24);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    Find<QCheckBox>("ckSilentDestroyFileDir")->setChecked(true);
    struct Case {
        TStorageVerdict verdict;
        std::string reason;  // in the wipe's report
        QString told;        // the verdict and why, as the line and the warning tell them
    };
    const std::vector<Case> cases = {
        {svInPlace, "", {}},
        {svCopiesMayRemain, "injected reason", QStringLiteral("copies may remain: injected reason")},
        {svNotReachable, "injected reason", QStringLiteral("not reachable: injected reason")},
        {svUnknown, "", QStringLiteral("unknown: no reason was given")},
    };
    const TItemReportEvent real = window.ShredderObj.OnItemReport;
    for (const Case& c : cases) {
        SCOPED_TRACE(StorageVerdictName(c.verdict));
        window.ShredderObj.OnItemReport = [&](TShredder& sender, const TShredReport& report) {
            TShredReport told = report;
            if (told.Kind == platform::EntryKind::Directory) {
                told.Storage = c.verdict;
                told.StorageReason = c.reason;
            }
            real(sender, told);
        };
        dialogs.calls.clear();
        SetBox("FreeSpaceFolder", image.MountPoint());
        Erase("FreeSpaceErase");

        auto* result = Find<QLabel>("FreeSpaceResult");
        EXPECT_EQ(dialogs.calls, Calls{}) << "a box after a wipe that ran";
        if (c.verdict == svInPlace) {
            EXPECT_EQ(result->text(), QStringLiteral("Free Space Wiped"));
            EXPECT_EQ(result->styleSheet(), kErasedStyle);
        } else {
            EXPECT_EQ(result->text(), QStringLiteral("Wiped....    ") + c.told);
            EXPECT_EQ(result->styleSheet(), kMayRemainStyle);
        }
    }
}

// ---- what the reports tell ----------------------------------------------------------------------

// A folder erase stops at a locked file (two are locked, so at least one is never reached): the
// entries the stopped walk never reached are neither erased nor the failure that stopped it. The
// result line and the warning give the erase job's count of them, the first item not erased is
// the real failure even when a never-reached one is reported before it, and the line is red.
TEST_F(ErasePlanTest, ItemsNeverReachedAreCountedApartFromTheFailureThatStoppedTheWalk) {
    Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    window.ShredderObj.FilesInFlight = 1;  // one file at a time: the walk stops at the first lock
    const std::string root = MakeTree(temp / "tree", {"a", "b", "c"});
    std::vector<int> holders;
    for (const char* name : {"locked1", "locked2"}) {
        WriteFileText(root + "/" + name, "locked contents");
        holders.push_back(::open((root + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(holders.back(), 0);
        ASSERT_EQ(::flock(holders.back(), LOCK_EX), 0);
    }
    const TItemReportEvent real = window.ShredderObj.OnItemReport;
    std::atomic<bool> injected = false;
    std::atomic<int> notStarted = 0;  // the engine's own
    std::string firstFailed;
    window.ShredderObj.OnItemReport = [&](TShredder& sender, const TShredReport& report) {
        if (!injected.exchange(true)) {
            TShredReport neverReached;
            neverReached.Path = root + "/never-reached";
            neverReached.Kind = platform::EntryKind::Regular;
            neverReached.LeftInPlace = true;
            neverReached.Outcome = soFailed;
            neverReached.Step = ssNotStarted;
            real(sender, neverReached);
        }
        notStarted += report.Step == ssNotStarted;
        if (report.Step != ssNotStarted && report.Outcome != soDone && firstFailed.empty()) firstFailed = report.Path;
        real(sender, report);
    };
    SetBox("Edit2", root);

    Erase("Button5");
    for (int holder : holders) ::close(holder);

    ASSERT_GE(notStarted, 1);
    ASSERT_NE(firstFailed.find("/locked"), std::string::npos) << firstFailed;
    const QString first = QFile::decodeName(firstFailed.c_str());
    const QString line = Find<QLabel>("Label2")->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Not Erased....    ") + first + QStringLiteral(": "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("    (%1 not started, left in place)").arg(notStarted.load())))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("never-reached"))) << line.toStdString();
    EXPECT_EQ(Find<QLabel>("Label2")->styleSheet(), QStringLiteral("color: #c00000;"));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const std::string& warning = dialogs.calls[0];
    EXPECT_TRUE(StartsWith(warning, "Warning:Some items could not be erased")) << warning;
    EXPECT_NE(warning.find("First item not erased:\n" + firstFailed + ": "), std::string::npos) << warning;
    EXPECT_NE(warning.find("Items never reached, left in place: " + std::to_string(notStarted) + "."), std::string::npos)
        << warning;
}

}  // namespace
}  // namespace vantor
