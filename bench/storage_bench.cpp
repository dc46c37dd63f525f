// vantor-bench-storage TREE: the cost of the storage check next to the erase it guards. Times the
// check of every file of TREE twice, once by path and once on a descriptor held open (as the
// engine holds its file), each through one StorageCheck as the engine keeps it for a run; then
// erases TREE with one pseudorandom pass through ShredItem and prints both times and the ratio.
// TREE is gone afterwards. Exit status 0 when the erase succeeded, 1 otherwise, 2 for usage.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/shredder.h"
#include "engine/storage.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

std::vector<std::string> FilesOf(const std::string& tree) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
}

// Every file by path; the verdicts counted so that a check that found nothing shows.
Clock::duration CheckByPath(const std::vector<std::string>& files, std::map<std::string, int>& verdicts) {
    vantor::StorageCheck check;
    const auto start = Clock::now();
    for (const std::string& file : files) ++verdicts[vantor::StorageVerdictName(check.AssessPath(file).Verdict)];
    return Clock::now() - start;
}

// Every file on a descriptor opened outside the clock: the engine has its file open already.
Clock::duration CheckOpenFiles(const std::vector<std::string>& files) {
    vantor::StorageCheck check;
    Clock::duration spent{};
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const auto start = Clock::now();
        check.AssessOpenFile(fd);
        spent += Clock::now() - start;
        close(fd);
    }
    return spent;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantor-bench-storage TREE\n");
        return 2;
    }
    const std::string tree = argv[1];
    const std::vector<std::string> files = FilesOf(tree);
    std::map<std::string, int> verdicts;
    const double byPath = Seconds(CheckByPath(files, verdicts));
    const double onOpen = Seconds(CheckOpenFiles(files));

    vantor::TShredder shredder;
    shredder.IntMethod = vantor::smPseudorandom;
    shredder.IntPasses = 1;
    const auto start = Clock::now();
    const bool erased = shredder.ShredItem(tree, false, true, false) == vantor::soDone;
    const double erase = Seconds(Clock::now() - start);

    std::printf("files: %zu; verdicts:", files.size());
    for (const auto& [name, count] : verdicts) std::printf(" %s %d", name.c_str(), count);
    std::printf("\ncheck by path:        %8.1f ms (%.1f us per file)\n", byPath * 1e3, byPath * 1e6 / files.size());
    std::printf("check on descriptors: %8.1f ms (%.1f us per file)\n", onOpen * 1e3, onOpen * 1e6 / files.size());
    std::printf("erase, one pass:      %8.1f ms%s\n", erase * 1e3, erased ? "" : " (FAILED)");
    std::printf("check / erase: %.3f %% by path, %.3f %% on descriptors (target < 1 %%)\n",
                100 * byPath / erase, 100 * onOpen / erase);
    return erased ? 0 : 1;
}
