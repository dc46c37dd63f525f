// Times the read back of one pass on its own: one pseudorandom pass over FILE in place with the
// last pass verified, and the seconds from the start of the verification to the end of the erase
// printed as "read-back SECONDS" (the erase deletes nothing; the file keeps its length). The
// verification benchmark runs it next to dd's direct read of the same file.
//
//   vantor-bench-verify FILE

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/shredder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantor-bench-verify FILE\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    vantor::TShredder shredder;
    shredder.IntMethod = vantor::smPseudorandom;
    shredder.IntPasses = 1;
    shredder.IntVerify = vantor::vmLastPass;
    shredder.IntCheckStorage = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point verifying = start;
    shredder.OnStartingVerify = [&](vantor::TShredder&, const std::string&, std::int32_t, std::int32_t) {
        verifying = Clock::now();
    };
    const vantor::TShredOutcome outcome = shredder.OverwriteItem(argv[1], false, true, nullptr, true);
    const Clock::time_point end = Clock::now();
    if (outcome != vantor::soDone) {
        std::fprintf(stderr, "vantor-bench-verify: the erase of %s did not succeed\n", argv[1]);
        return 1;
    }
    std::printf("write %.3f\nread-back %.3f\n", std::chrono::duration<double>(verifying - start).count(),
                std::chrono::duration<double>(end - verifying).count());
    return 0;
}
