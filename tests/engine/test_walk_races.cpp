// Another process racing the folder walk: while a tree is erased, a thread keeps exchanging one of
// its entries with a symbolic link to a folder or file outside the tree that holds same-named
// data. Whatever the walk then meets and whatever its outcome, nothing outside the tree may
// change: not a byte, a name, a mode, a time or a link count.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shredder.h"
#include "support/fixtures.h"
#include "walk_test_support.h"

namespace vantor {
namespace {

using testing::AsBytes;
using testing::Fingerprint;
using testing::MakeDirs;
using testing::PathExists;
using testing::Repeated;
using testing::TempDir;
using testing::WriteFileBytes;

using Swaps = std::vector<std::pair<std::string, std::string>>;

std::string Name(const char* prefix, int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d", prefix, i);
    return buffer;
}

// The entries that differ between two fingerprints, a few of them, for the failure message.
std::string Differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string text;
    int shown = 0;
    auto note = [&](const std::string& line) {
        if (shown++ < 8) text += "\n  " + line;
    };
    for (const auto& [key, value] : before) {
        const auto found = after.find(key);
        if (found == after.end()) note(key + " is gone (was " + value + ")");
        else if (found->second != value) note(key + ": " + value + " -> " + found->second);
    }
    for (const auto& [key, value] : after)
        if (before.count(key) == 0) note(key + " is new");
    if (shown > 8) text += "\n  ... " + std::to_string(shown - 8) + " more";
    return text;
}

// Builds one round's tree and the victim beside it; returns the pairs of names to exchange.
using Layout = std::function<Swaps(const std::string& tree, const std::string& victim)>;

struct RaceCase {
    const char* name;
    Layout layout;
    std::int32_t passes;
};

void PrintTo(const RaceCase& testCase, std::ostream* out) { *out << testCase.name; }

// Files in the tree that the walk meets before, between and after the raced entry, so that the
// race runs through the whole erase.
void Filler(const std::string& tree, int count) {
    for (int i = 0; i < count; ++i) testing::WriteFilled(tree + "/" + Name("a", i), 4096, 'a');
}

const std::string kVictimMarker = "<victim-must-survive-7w3q>";

const std::vector<RaceCase> kCases{
    {"FolderSwappedWithLinkToOutsideFolder",
     [](const std::string& tree, const std::string& victim) {
         MakeDirs(tree + "/sub");
         MakeDirs(victim);
         Filler(tree, 60);
         for (int i = 0; i < 150; ++i) {
             testing::WriteFilled(tree + "/sub/" + Name("f", i), 4096, 's');
             WriteFileBytes(victim + "/" + Name("f", i), Repeated(kVictimMarker, 4096));
         }
         EXPECT_EQ(symlink(victim.c_str(), (tree + "/swap").c_str()), 0);
         return Swaps{{tree + "/sub", tree + "/swap"}};
     },
     1},
    {"FileSwappedWithLinkToOutsideFile",
     [](const std::string& tree, const std::string& victim) {
         MakeDirs(tree);
         MakeDirs(victim);
         Swaps swaps;
         for (int i = 0; i < 60; ++i) {
             testing::WriteFilled(tree + "/" + Name("f", i), 65536, 's');
             WriteFileBytes(victim + "/" + Name("f", i), Repeated(kVictimMarker, 65536));
             EXPECT_EQ(symlink((victim + "/" + Name("f", i)).c_str(), (tree + "/" + Name("l", i)).c_str()), 0);
             swaps.emplace_back(tree + "/" + Name("f", i), tree + "/" + Name("l", i));
         }
         return swaps;
     },
     3},
};

class WalkRaceTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(WalkRaceTest, NothingOutsideTheTreeChanges) {
    // Many fresh rounds, each a new chance to land a swap between a look and an act; bounded in
    // time so that a slow machine runs fewer rounds rather than a longer test.
    constexpr int kMaxRounds = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    TempDir tmp;
    long exchanges = 0;
    int rounds = 0;
    for (int round = 0; round < kMaxRounds && (round < 2 || std::chrono::steady_clock::now() < deadline); ++round) {
        ++rounds;
        const std::string base = tmp / ("round" + std::to_string(round));
        const std::string tree = base + "/tree";
        const std::string victim = base + "/victim";
        MakeDirs(base);
        const Swaps swaps = GetParam().layout(tree, victim);
        const auto before = Fingerprint(victim);

        std::atomic<bool> stop{false};
        std::atomic<long> done{0};
        std::thread swapper([&] {
            while (!stop.load(std::memory_order_relaxed))
                for (const auto& [one, other] : swaps)
                    if (renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) ++done;
        });
        TShredder shredder;
        shredder.IntPasses = GetParam().passes;
        testing::ReportLog reports(shredder);
        const TShredOutcome outcome = shredder.ShredItem(tree, false, true, false);
        stop = true;
        swapper.join();
        exchanges += done;

        const auto after = Fingerprint(victim);
        EXPECT_TRUE(before == after) << "round " << round << " (outcome " << static_cast<int>(outcome)
                                     << ", " << done << " exchanges) changed the outside folder:" << Differences(before, after);
        if (before != after) break;  // one proof is enough; the next rounds would only repeat it
    }
    // Without a single exchange the rounds proved nothing about the race.
    EXPECT_GT(exchanges, 0) << "no exchange landed in " << rounds << " rounds";
    std::printf("%d rounds, %ld exchanges\n", rounds, exchanges);
}

INSTANTIATE_TEST_SUITE_P(Swaps, WalkRaceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RaceCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace vantor
