// Counting the files of a tree with the file iterator (the main window's settings) next to
// `find DIR -type f | wc -l` in the same run. Each side runs in its own child process, so that
// the peak resident memory reported is that side's alone.
//
//   vantor-bench-count [DIR]      without DIR: a fresh tree of 100,000 files in 1,000 folders
//                                 is built under $TMPDIR (or /tmp) and removed afterwards
//   vantor-bench-count --count DIR   prints CountFiles of DIR (used by the run above)
//
// Environment: ROUNDS (5); the best wall and CPU time of the rounds are reported, and the peak
// memory of all of them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fsiter/file_iterator.h"

extern char** environ;

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubFoldersEach = 99;  // with the top folders themselves: 1,000 folders
constexpr int kFilesEach = 100;      // in each of the 1,000 folders: 100,000 files

struct Measured {
    std::string output;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: steadier than wall time on a busy machine
    long peakKiB = 0;
};

// Runs argv as a child with its output captured; the resource use is the child's and that of
// everything it waited for.
bool RunChild(const std::vector<std::string>& argv, Measured& result) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    result.output.clear();
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakKiB = usage.ru_maxrss;
    while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == ' '))
        result.output.pop_back();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool BuildTree(const std::string& root) {
    for (int top = 0; top < kTopFolders; ++top) {
        const std::string topFolder = root + "/d" + std::to_string(top);
        if (mkdir(topFolder.c_str(), 0755) != 0) return false;
        for (int sub = -1; sub < kSubFoldersEach; ++sub) {
            const std::string folder = sub < 0 ? topFolder : topFolder + "/s" + std::to_string(sub);
            if (sub >= 0 && mkdir(folder.c_str(), 0755) != 0) return false;
            for (int file = 0; file < kFilesEach; ++file) {
                const std::string path = folder + "/f" + std::to_string(file) + ".dat";
                const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0) return false;
                close(fd);
            }
        }
    }
    return true;
}

int CountMode(const std::string& folder) {
    vantor::TVelFileIterator it;  // the main window's settings
    it.SetFileMask("*.*");
    it.SetSorted(false);
    it.RecurseSubDirs = true;
    it.OmitStartDirPrefix = false;
    it.IncludeDirNames = false;
    it.SetDirectory(folder);
    std::printf("%d\n", it.CountFiles());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--count") return CountMode(argv[2]);

    std::string tree;
    bool ownTree = false;
    if (argc == 2) {
        tree = argv[1];
    } else {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-count-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 2;
        }
        tree = pattern;
        ownTree = true;
        std::printf("building %d files in %d folders under %s ...\n", kTopFolders * (kSubFoldersEach + 1) * kFilesEach,
                    kTopFolders * (kSubFoldersEach + 1), tree.c_str());
        std::fflush(stdout);
        if (!BuildTree(tree)) {
            std::perror("building the tree");
            return 2;
        }
    }
    const char* roundsText = std::getenv("ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);

    const std::vector<std::string> ours = {"/proc/self/exe", "--count", tree};
    const std::vector<std::string> find = {"/bin/sh", "-c", "find \"$1\" -type f | wc -l", "sh", tree};
    Measured best[2], run;
    int failures = 0;
    // One warm-up run of each, so both read the folders from the cache.
    for (int round = -1; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if (!RunChild(side == 0 ? ours : find, run)) {
                ++failures;
                continue;
            }
            if (round < 0) continue;
            if (round == 0 || run.seconds < best[side].seconds) {
                best[side].seconds = run.seconds;
                best[side].output = run.output;
            }
            if (round == 0 || run.cpuSeconds < best[side].cpuSeconds) best[side].cpuSeconds = run.cpuSeconds;
            best[side].peakKiB = std::max(best[side].peakKiB, run.peakKiB);
        }
    }
    std::printf("%-24s %8s %8s %8s %10s\n", "", "files", "best s", "cpu s", "peak KiB");
    const char* names[2] = {"CountFiles (vantor)", "find -type f | wc -l"};
    for (int side = 0; side < 2; ++side)
        std::printf("%-24s %8s %8.3f %8.3f %10ld\n", names[side], best[side].output.c_str(), best[side].seconds,
                    best[side].cpuSeconds, best[side].peakKiB);
    if (best[1].seconds > 0 && best[1].cpuSeconds > 0)
        std::printf("ratio vantor/find: time %.2f, cpu %.2f (target: at most 2.00), rounds: %d\n",
                    best[0].seconds / best[1].seconds, best[0].cpuSeconds / best[1].cpuSeconds, rounds);
    if (best[0].output != best[1].output) std::printf("the counts differ\n");

    if (ownTree) {
        if (!RunChild({"/bin/rm", "-rf", tree}, run)) std::printf("could not remove %s\n", tree.c_str());
    }
    return failures == 0 && best[0].output == best[1].output ? 0 : 1;
}
