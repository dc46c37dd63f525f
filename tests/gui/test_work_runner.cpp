// The runner that every slow piece of the window's work goes through: the work runs off the GUI
// thread, what it posts arrives in order and before its end, an exception ends up in `done`,
// one piece runs at a time, and a runner destroyed meanwhile waits for its work.

#include <QThread>
#include <QtTest/QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/work_runner.h"
#include "gui_support.h"

namespace vantor {
namespace {

using testing::Gate;

TEST(WorkRunnerTest, PostsArriveInOrderBeforeDoneAndTheWorkRunsOffTheGuiThread) {
    WorkRunner runner;
    std::vector<int> seen;
    std::atomic<bool> offGuiThread = false;
    bool done = false;
    QThread* const gui = QThread::currentThread();
    ASSERT_TRUE(runner.Start(
        [&] {
            offGuiThread = QThread::currentThread() != gui;
            for (int i = 0; i < 1000; ++i) runner.Post([&seen, i] { seen.push_back(i); });
        },
        [&](std::exception_ptr error) {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(seen.size(), 1000u) << "done came before the work's posts";
            EXPECT_FALSE(runner.Running());
            done = true;
        }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_TRUE(offGuiThread);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(WorkRunnerTest, OnePieceAtATimeCancelIsAFlagAndAnExceptionReachesDone) {
    WorkRunner runner;
    Gate gate;
    std::exception_ptr caught;
    bool done = false;
    ASSERT_TRUE(runner.Start(
        [&] {
            gate.Wait();
            if (runner.CancelRequested()) throw std::runtime_error("stopped as asked");
        },
        [&](std::exception_ptr error) {
            caught = error;
            done = true;
        }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting(); }, 10000));
    EXPECT_TRUE(runner.Running());
    EXPECT_FALSE(runner.Start([] { ADD_FAILURE() << "a second piece ran"; }, [](std::exception_ptr) {}));
    runner.Cancel();
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    ASSERT_NE(caught, nullptr);
    try {
        std::rethrow_exception(caught);
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "stopped as asked");
    }
    // The next piece starts with the flag cleared.
    bool cleared = false;
    done = false;
    ASSERT_TRUE(runner.Start([&] { cleared = !runner.CancelRequested(); }, [&](std::exception_ptr) { done = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_TRUE(cleared);
}

// A runner destroyed while its work runs asks it to stop and waits: the work never outlives
// what it uses, and its `done` and posts no longer run.
TEST(WorkRunnerTest, DestroyedDuringItsWorkItCancelsAndWaits) {
    auto alive = std::make_shared<std::atomic<bool>>(true);
    bool doneRan = false;
    bool postRan = false;
    {
        WorkRunner runner;
        std::atomic<bool> started = false;
        ASSERT_TRUE(runner.Start(
            [&, alive] {
                started = true;
                while (!runner.CancelRequested()) QThread::msleep(1);
                runner.Post([&] { postRan = true; });
                QThread::msleep(50);
                EXPECT_TRUE(alive->load()) << "the work outlived its runner";
            },
            [&](std::exception_ptr) { doneRan = true; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    }
    alive->store(false);
    QTest::qWait(50);
    EXPECT_FALSE(doneRan);
    EXPECT_FALSE(postRan);
}

}  // namespace
}  // namespace vantor
