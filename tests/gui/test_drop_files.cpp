// The drop component: which drops it takes, what it reports and when, and its shared list of
// active instances with the one application-wide filter.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/drop_files.h"
#include "gui_support.h"

namespace vantor {
namespace {

using testing::DropOn;
using testing::LocalUrls;
using testing::ScriptedDialogs;

// A window with two plain child widgets (which take no drops of their own), a folder "dir", a
// file "file" and a name "missing" that does not exist.
class DropFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path in these tests lies in this folder, so without it there is nothing to set up.
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("dir")));
        QFile file(Path("file"));
        // Opening for writing creates the empty "file"; it is closed when the QFile goes out of
        // scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first child's origin (20, 30) is what a point on it is shifted by in the window's
        // coordinates: (5, 6) on it is (25, 36) on the window.
        first->setGeometry(20, 30, 100, 40);
        second->setGeometry(20, 100, 100, 40);
        window.show();
    }

    QString Path(const char* name) const { return temp.filePath(QString::fromLatin1(name)); }

    // Every event of `drop` as "items:<names>", "dir:<name>", "file:<name>" (names, not paths).
    void Record(TVelDropFiles& drop) {
        // Only the last part of each path is recorded, so the expected events do not depend on
        // where the temporary folder is.
        const auto name = [](const QString& path) { return QFileInfo(path).fileName().toStdString(); };
        // Records all dropped items in one event, comma-separated, and keeps the point for the
        // tests that check it.
        drop.OnItemsDrop = [this, name](TVelDropFiles&, const QStringList& items, const QPoint& point) {
            std::string all;
            // The comma goes only between names: "dir,file", not ",dir,file".
            for (const QString& item : items) all += (all.empty() ? "" : ",") + name(item);
            events.push_back("items:" + all);
            lastPoint = point;
        };
        drop.OnDirectoryDrop = [this, name](TVelDropFiles&, const QString& item, const QPoint&) {
            events.push_back("dir:" + name(item));
        };
        drop.OnFileDrop = [this, name](TVelDropFiles&, const QString& item, const QPoint&) {
            events.push_back("file:" + name(item));
        };
    }

    // Drops local paths and runs the queued delivery; returns the action the drop was taken with.
    Qt::DropAction DropAndDeliver(QWidget* widget, const QStringList& names, QPoint at = QPoint(4, 4)) {
        QStringList paths;
        for (const QString& name : names) paths << temp.filePath(name);
        // DropOn hands back the action the drop was taken with; the handlers run only once the
        // queued delivery is processed just after.
        const Qt::DropAction action = DropOn(widget, LocalUrls(paths), at);
        QCoreApplication::processEvents();
        return action;
    }

    ScriptedDialogs dialogs;
    QTemporaryDir temp;
    QWidget window;
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);
    std::vector<std::string> events;
    QPoint lastPoint;
};

TEST_F(DropFilesTest, ReportsEveryDropAfterTheFilterHasReturned) {
    struct Case {
        QStringList dropped;
        std::vector<std::string> events;
    };
    // The items event comes first, then one event per entry in the dropped order. "missing" is
    // listed among the items but gets neither a dir nor a file event.
    const std::vector<Case> cases = {
        {{QStringLiteral("file")}, {"items:file", "file:file"}},
        {{QStringLiteral("dir"), QStringLiteral("file")}, {"items:dir,file", "dir:dir", "file:file"}},
        {{QStringLiteral("file"), QStringLiteral("dir")}, {"items:file,dir", "file:file", "dir:dir"}},
        {{QStringLiteral("missing"), QStringLiteral("file")}, {"items:missing,file", "file:file"}},
    };
    TVelDropFiles drop(&window);
    drop.SetDropControl(first);
    drop.SetActive(true);
    Record(drop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.join(QLatin1Char(',')).toStdString());
        events.clear();
        QStringList paths;
        for (const QString& name : c.dropped) paths << temp.filePath(name);
        // The drop is made on the drop control itself, so the reported point (7, 9) needs no
        // translation.
        ASSERT_EQ(DropOn(first, LocalUrls(paths), QPoint(7, 9)), Qt::CopyAction);
        // Nothing is recorded while the filter handles the drop: the events are queued for later.
        EXPECT_TRUE(events.empty()) << "raised inside the filter";
        QCoreApplication::processEvents();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(lastPoint, QPoint(7, 9));
    }
}

TEST_F(DropFilesTest, TakesOnlyLocalPathsAndNeverOffersAMove) {
    TVelDropFiles drop(&window);
    drop.SetDropControl(first);
    drop.SetActive(true);
    Record(drop);
    const QUrl web(QStringLiteral("https://example.org/file"));

    // A web URL alone is no local path, so the drop is refused.
    EXPECT_EQ(DropOn(first, {web}), Qt::IgnoreAction);
    // A drop proposed only as a move is refused, even for a local file.
    EXPECT_EQ(DropOn(first, LocalUrls({Path("file")}), QPoint(4, 4), Qt::MoveAction), Qt::IgnoreAction);
    // A mixed list is taken as a copy; only the local file is reported, the web URL is left out.
    EXPECT_EQ(DropOn(first, {web, QUrl::fromLocalFile(Path("file"))}), Qt::CopyAction);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"items:file", "file:file"}));

    // Unassigned events: the drop is still taken, and nothing is raised.
    TVelDropFiles silent(&window);
    silent.SetDropControl(second);
    silent.SetActive(true);
    EXPECT_EQ(DropAndDeliver(second, {QStringLiteral("file")}), Qt::CopyAction);
}

TEST_F(DropFilesTest, OneFilterForAllInstancesWhileAnyIsActive) {
    TVelDropFiles a(&window), b(&window);
    a.SetDropControl(first);
    b.SetDropControl(second);
    // No filter exists while no instance is active.
    ASSERT_EQ(TVelDropFiles::DropHook(), nullptr);

    a.SetActive(true);
    const QObject* hook = TVelDropFiles::DropHook();
    ASSERT_NE(hook, nullptr);
    b.SetActive(true);
    EXPECT_EQ(TVelDropFiles::DropHook(), hook) << "a second filter";
    // The shared list keeps the instances in the order they were made active.
    EXPECT_EQ(TVelDropFiles::DropTargets(), (std::vector<TVelDropFiles*>{&a, &b}));

    a.SetActive(false);
    EXPECT_EQ(TVelDropFiles::DropHook(), hook);
    EXPECT_EQ(TVelDropFiles::DropTargets(), (std::vector<TVelDropFiles*>{&b}));
    // The filter stays while b is active, but a's widget stops taking drops as soon as a leaves
    // the list.
    EXPECT_FALSE(first->acceptDrops());
    EXPECT_EQ(DropAndDeliver(second, {QStringLiteral("file")}), Qt::CopyAction);

    b.SetActive(false);
    // The last instance to leave removes the filter, and its widget then refuses drops.
    EXPECT_EQ(TVelDropFiles::DropHook(), nullptr);
    EXPECT_TRUE(TVelDropFiles::DropTargets().empty());
    EXPECT_EQ(DropAndDeliver(second, {QStringLiteral("file")}), Qt::IgnoreAction);
}

TEST_F(DropFilesTest, SettingActiveToItsValueChangesNothing) {
    TVelDropFiles drop(&window);
    drop.SetDropControl(first);
    drop.SetActive(true);
    // A second SetActive(true) must not add the instance to the list a second time; a second false
    // must not fail.
    drop.SetActive(true);
    EXPECT_EQ(TVelDropFiles::DropTargets(), (std::vector<TVelDropFiles*>{&drop}));
    drop.SetActive(false);
    drop.SetActive(false);
    EXPECT_TRUE(TVelDropFiles::DropTargets().empty());
    EXPECT_EQ(TVelDropFiles::DropHook(), nullptr);
}

TEST_F(DropFilesTest, WithoutAControlTheOwningWidgetTakesTheDrops) {
    TVelDropFiles drop(&window);
    Record(drop);
    drop.SetActive(true);
    // With no drop control set, the owning widget is used instead.
    EXPECT_EQ(drop.DropControl(), &window);
    EXPECT_TRUE(window.acceptDrops());
    // A drop on a child is the owner's, at the point in the owner's coordinates.
    EXPECT_EQ(DropAndDeliver(first, {QStringLiteral("file")}, QPoint(5, 6)), Qt::CopyAction);
    EXPECT_EQ(events, (std::vector<std::string>{"items:file", "file:file"}));
    // The drop was at (5, 6) on the first child, whose origin is (20, 30), so the owner sees (25,
    // 36).
    EXPECT_EQ(lastPoint, QPoint(25, 36));

    // An owner that is no widget: active, but nothing takes drops.
    QObject plainOwner;
    TVelDropFiles detached(&plainOwner);
    // The instance reports itself active, yet it is not put on the list, because there is no
    // widget to take drops.
    detached.SetActive(true);
    EXPECT_TRUE(detached.Active());
    EXPECT_EQ(TVelDropFiles::DropTargets(), (std::vector<TVelDropFiles*>{&drop}));
}

TEST_F(DropFilesTest, RetargetingMovesTheDropsAndStaysActive) {
    TVelDropFiles drop(&window);
    Record(drop);
    drop.SetDropControl(first);
    drop.SetActive(true);
    // Retargeting while active moves the drops to the new widget and keeps the instance active.
    drop.SetDropControl(second);
    EXPECT_TRUE(drop.Active());
    EXPECT_EQ(DropAndDeliver(first, {QStringLiteral("file")}), Qt::IgnoreAction);
    // The old control gives up taking drops once it is no longer the target.
    EXPECT_FALSE(first->acceptDrops());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(DropAndDeliver(second, {QStringLiteral("file")}), Qt::CopyAction);
    EXPECT_EQ(events, (std::vector<std::string>{"items:file", "file:file"}));

    // Back to none while active: the owner takes over.
    drop.SetDropControl(nullptr);
    // Set back to none, the control falls back to the owner, and the instance stays on the list.
    EXPECT_EQ(drop.DropControl(), &window);
    EXPECT_EQ(TVelDropFiles::DropTargets(), (std::vector<TVelDropFiles*>{&drop}));
}

TEST_F(DropFilesTest, OfTwoInstancesOnOneWidgetTheFirstActivatedReceives) {
    // `later` is declared first but made active second; what counts is the order of activation.
    TVelDropFiles later(&window), earlier(&window);
    std::vector<std::string> laterEvents;
    later.OnFileDrop = [&](TVelDropFiles&, const QString&, const QPoint&) { laterEvents.push_back("file"); };
    Record(earlier);
    earlier.SetDropControl(first);
    later.SetDropControl(first);
    earlier.SetActive(true);
    later.SetActive(true);
    DropAndDeliver(first, {QStringLiteral("file")});
    EXPECT_EQ(events, (std::vector<std::string>{"items:file", "file:file"}));
    EXPECT_TRUE(laterEvents.empty());

    // The widget keeps taking drops while the other instance still holds it.
    earlier.SetActive(false);
    // `later` still targets this widget, so it keeps taking drops after `earlier` leaves.
    EXPECT_TRUE(first->acceptDrops());
    DropAndDeliver(first, {QStringLiteral("file")});
    EXPECT_EQ(laterEvents, (std::vector<std::string>{"file"}));
}

TEST_F(DropFilesTest, AHandlerThatRaisesEndsOnlyThatDropSilently) {
    TVelDropFiles drop(&window);
    drop.SetDropControl(first);
    drop.SetActive(true);
    Record(drop);
    bool raise = true;
    drop.OnFileDrop = [&](TVelDropFiles&, const QString& item, const QPoint&) {
        events.push_back("file:" + QFileInfo(item).fileName().toStdString());
        // Throwing on the first file ends that drop: "other" gets no event and no dialog is shown.
        if (raise) throw std::runtime_error("handler failed");
    };
    // Opening for writing creates "other", the second file of the drop.
    QFile(Path("other")).open(QIODevice::WriteOnly);

    DropAndDeliver(first, {QStringLiteral("file"), QStringLiteral("other")});
    EXPECT_EQ(events, (std::vector<std::string>{"items:file,other", "file:file"}));
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.calls.front();

    raise = false;
    events.clear();
    DropAndDeliver(first, {QStringLiteral("file"), QStringLiteral("other")});
    // The next drop goes through whole, so the earlier throw left no lasting harm.
    EXPECT_EQ(events, (std::vector<std::string>{"items:file,other", "file:file", "file:other"}));
}

TEST_F(DropFilesTest, DestructionLeavesTheListAndDropsWhatIsStillQueued) {
    auto drop = std::make_unique<TVelDropFiles>(&window);
    Record(*drop);
    drop->SetDropControl(first);
    drop->SetActive(true);
    ASSERT_EQ(DropOn(first, LocalUrls({Path("file")})), Qt::CopyAction);
    // The instance is destroyed before its queued delivery runs, so the delivery must be dropped,
    // not sent to a dead handler.
    drop.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(TVelDropFiles::DropTargets().empty());
    EXPECT_EQ(TVelDropFiles::DropHook(), nullptr);
    // Destruction also takes the instance off the list, removes the filter, and stops the widget
    // taking drops.
    EXPECT_FALSE(first->acceptDrops());
}

TEST_F(DropFilesTest, ALineEditGetsItsOwnTextDropsBackWhenLetGo) {
    auto* edit = new QLineEdit(&window);
    // A line edit takes drops of its own before any instance is attached.
    ASSERT_TRUE(edit->acceptDrops());
    {
        TVelDropFiles drop(&window);
        drop.SetDropControl(edit);
        drop.SetActive(true);
        // The component's drop replaces nothing in the box: the text stays the box's own.
        DropAndDeliver(edit, {QStringLiteral("file")});
        // The drop goes to the component, so the box's text is not changed by it.
        EXPECT_TRUE(edit->text().isEmpty());
    }
    // Once the component is gone, the line edit takes drops again, as it did at first.
    EXPECT_TRUE(edit->acceptDrops());
}

}  // namespace
}  // namespace vantor
