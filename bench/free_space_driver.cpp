// The free-space wipe from the command line, for the free-space benchmark and outside checks:
//   vantor-bench-free-space FOLDER [PASSES [NAME_BOUND]]
// wipes the free space of FOLDER's file system with PASSES pseudorandom passes (1) and prints
// what the wipe reports: bytes, rate, time of each phase, how long the file system was full.
// NAME_BOUND 0 (the default) keeps the bound the wipe works out for itself. With
// VANTOR_BENCH_PUSH_JOURNAL=1 in the environment the journal is pushed round, never checkpointed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/free_space.h"

int main(int argc, char** argv) {
    using namespace vantor;
    using Clock = std::chrono::steady_clock;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [PASSES [NAME_BOUND]]\n", argv[0]);
        return 2;
    }
    TShredder shredder;
    shredder.IntMethod = smPseudorandom;
    shredder.IntPasses = argc > 2 ? std::atoi(argv[2]) : 1;
    FreeSpaceProgress progress;
    progress.NameBound = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const char* push = std::getenv("VANTOR_BENCH_PUSH_JOURNAL");
    progress.CheckpointJournal = !(push && std::string(push) == "1");

    const Clock::time_point start = Clock::now();
    Clock::time_point namesStart = start, deletingStart = start;
    FreeSpaceStatus last;
    progress.OnStatus = [&](const FreeSpaceStatus& status) {
        if (status.Phase == FreeSpacePhase::Names && last.Phase != FreeSpacePhase::Names) namesStart = Clock::now();
        if (status.Phase == FreeSpacePhase::Deleting && last.Phase == FreeSpacePhase::Names)
            deletingStart = Clock::now();
        last = status;
    };
    TShredReport report;
    shredder.OnItemReport = [&](TShredder&, const TShredReport& item) { report = item; };
    const TShredOutcome outcome = WipeFreeSpace(shredder, argv[1], progress);
    const Clock::time_point end = Clock::now();
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };

    std::printf("outcome %s step %s %s\n", outcome == soDone ? "done" : "not-done", ShredStepName(report.Step),
                report.Reason.c_str());
    std::printf("free_at_start_bytes %llu\n", static_cast<unsigned long long>(report.Size));
    std::printf("bytes_written %llu\n", static_cast<unsigned long long>(last.BytesWritten));
    std::printf("fill_seconds %.3f\n", seconds(start, namesStart));
    std::printf("fill_mb_per_s %.1f\n", last.BytesWritten / 1e6 / seconds(start, namesStart));
    std::printf("seconds_full %.3f\n", last.SecondsFull);
    std::printf("names_created %llu of bound %llu\n", static_cast<unsigned long long>(last.NamesCreated),
                static_cast<unsigned long long>(last.NamesBound));
    std::printf("journal_rounds %llu\n", static_cast<unsigned long long>(last.JournalRoundsDone));
    std::printf("names_seconds %.3f\n", seconds(namesStart, deletingStart));
    std::printf("delete_seconds %.3f\n", seconds(deletingStart, end));
    std::printf("total_seconds %.3f\n", seconds(start, end));
    if (report.Storage == svCopiesMayRemain) std::printf("note %s\n", report.StorageReason.c_str());
    return outcome == soDone ? 0 : 1;
}
