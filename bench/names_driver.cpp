// vantor-bench-names TREE NAMES TRIM: erases TREE with one pseudorandom pass through ShredItem,
// with the step that writes emptied folders home before their removal on or off (NAMES: on|off)
// and the trim of the freed blocks on or off (TRIM: on|off), and prints the time taken (the run's
// journal checkpoint and its trim included: both happen before ShredItem returns). TREE is gone
// afterwards. Exit status 0 when the erase succeeded, 1 otherwise, 2 for usage.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/shredder.h"

int main(int argc, char** argv) {
    const auto onOff = [](const char* word, bool& value) {
        value = std::strcmp(word, "on") == 0;
        return value || std::strcmp(word, "off") == 0;
    };
    bool names = true;
    bool trim = false;
    if (argc != 4 || !onOff(argv[2], names) || !onOff(argv[3], trim)) {
        std::fprintf(stderr, "usage: vantor-bench-names TREE on|off on|off\n");
        return 2;
    }
    vantor::TShredder shredder;
    shredder.IntMethod = vantor::smPseudorandom;
    shredder.IntPasses = 1;
    shredder.IntClearNames = names;
    shredder.IntTrimAfterErase = trim;
    shredder.FilesInFlight = 8;
    bool namesMayRemain = false;
    shredder.OnItemReport = [&](vantor::TShredder&, const vantor::TShredReport& report) {
        namesMayRemain = namesMayRemain || report.NamesMayRemain;
    };
    const auto start = std::chrono::steady_clock::now();
    const bool erased = shredder.ShredItem(argv[1], false, true, false) == vantor::soDone;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f s%s%s\n", seconds, erased ? "" : " FAILED", namesMayRemain ? " names-may-remain" : "");
    return erased ? 0 : 1;
}
