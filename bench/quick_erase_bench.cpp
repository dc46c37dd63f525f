// The single-file erase next to the engine's overwrite of the same file with one pseudorandom pass,
// in the same run, each erasing (and deleting) a freshly written file; best of a few rounds.
// A writer with one write call per byte, as the command once had, is timed on a small sample and
// scaled up, for comparison.
//
//   vantor-bench-quick-erase [--size-mib N] [--passes N] [--rounds N] [--dir FOLDER]
//
// Without --dir: as root, on an ext4 image loop-mounted with direct I/O (so the figures are the
// disk's, not the host's page cache); otherwise in /tmp. The first line says which.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "engine/quick_erase.h"
#include "engine/random.h"
#include "engine/shredder.h"

namespace {

using vantor::bench::kMiB;
using vantor::bench::ParseNumber;
using vantor::bench::WriteFile;

struct Options {
    std::uint64_t sizeMiB = 100;
    std::int32_t passes = 1;
    int rounds = 3;
    std::string dir;
    std::uint64_t byteSampleKiB = 512;  // the one-byte-per-call writer's sample
};

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (arg == "--size-mib") {
            if (!ParseNumber(value, options.sizeMiB)) return false;
        } else if (arg == "--passes") {
            if (!ParseNumber(value, options.passes)) return false;
        } else if (arg == "--rounds") {
            if (!ParseNumber(value, options.rounds)) return false;
        } else if (arg == "--dir") {
            options.dir = value;
        } else {
            return false;
        }
    }
    return true;
}

// Runs a program with fixed arguments, no shell; its standard output goes to `output` when given.
bool Run(const std::vector<std::string>& args, std::string* output = nullptr) {
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(output ? pipeFds[1] : devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (output) {
        close(pipeFds[1]);
        char buffer[256];
        for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<std::size_t>(got));
        close(pipeFds[0]);
        while (!output->empty() && output->back() == '\n') output->pop_back();
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An ext4 image on a loop device, mounted for the run and taken down when the object goes.
class LoopMount {
public:
    LoopMount() = default;
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    ~LoopMount() {
        if (mounted_) Run({"umount", mountPoint_});
        if (!device_.empty()) Run({"losetup", "-d", device_});
        if (!work_.empty()) Run({"rm", "-rf", work_});
    }

    // False, with nothing left behind, when any step fails.
    bool SetUp(std::uint64_t megabytes) {
        char pattern[] = "/var/tmp/vantor-quick-erase-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        work_ = pattern;
        const std::string image = work_ + "/disk.img";
        mountPoint_ = work_ + "/mnt";
        if (!Run({"truncate", "-s", std::to_string(megabytes) + "M", image}) ||
            !Run({"mkfs.ext4", "-q", "-F", image}) || !Run({"mkdir", mountPoint_}) ||
            !Run({"losetup", "--find", "--show", "--direct-io=on", image}, &device_) || device_.empty())
            return false;
        mounted_ = Run({"mount", device_, mountPoint_});
        return mounted_;
    }
    const std::string& MountPoint() const { return mountPoint_; }
    const std::string& Device() const { return device_; }

private:
    std::string work_;
    std::string mountPoint_;
    std::string device_;
    bool mounted_ = false;
};

double SecondsOf(const std::function<bool()>& work, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One write call per byte, each drawn 10 + Below(120), the pass synced: the command's former way.
bool ByteByByte(const std::string& path, std::uint64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    vantor::SharedRandom& random = vantor::SharedRandom::Instance();
    bool ok = true;
    for (std::uint64_t i = 0; ok && i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(10 + random.Below(120));
        ok = write(fd, &byte, 1) == 1;
    }
    ok = ok && fdatasync(fd) == 0;
    return close(fd) == 0 && ok && unlink(path.c_str()) == 0;
}

struct Result {
    const char* name;
    double best = 0;  // seconds
    bool ok = true;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--size-mib N] [--passes N] [--rounds N] [--dir FOLDER]\n", argv[0]);
        return 2;
    }
    const std::uint64_t size = options.sizeMiB * kMiB;
    LoopMount loop;
    std::string where;
    if (options.dir.empty()) {
        // The file plus a fifth for the file system's own needs.
        if (geteuid() == 0 && loop.SetUp(options.sizeMiB * 6 / 5 + 16)) {
            options.dir = loop.MountPoint();
            where = "ext4 on " + loop.Device() + " (loop, direct I/O)";
        } else {
            options.dir = "/tmp";
            where = "/tmp (no loop image: not root, or it could not be set up)";
        }
    } else {
        where = options.dir;
    }
    const std::string path = options.dir + "/vantor-quick-erase-bench.bin";
    std::printf("quick-erase bench: %llu MiB file, %d pass(es), best of %d rounds, in %s\n",
                static_cast<unsigned long long>(options.sizeMiB), options.passes, options.rounds, where.c_str());

    // Counted and kept, so that a run over 2 GiB shows the 64-bit range and positions it reported.
    std::uint64_t positions = 0;
    std::int64_t rangeHigh = 0;
    std::int64_t lastPosition = 0;
    const vantor::QuickEraseProgress progress{[&](std::int64_t, std::int64_t high) { rangeHigh = high; },
                                              [&](std::int64_t position) {
                                                  ++positions;
                                                  lastPosition = position;
                                              },
                                              [] {}};
    vantor::TShredder shredder;
    shredder.IntMethod = vantor::smPseudorandom;
    shredder.IntPasses = options.passes;
    const std::uint64_t sample = std::min(size, options.byteSampleKiB * 1024);

    Result quick{"QuickEraseFileData"};
    Result engine{"OverwriteItem, pseudorandom"};
    Result former{"one write per byte (scaled)"};
    for (int round = 0; round < options.rounds; ++round) {
        const auto time = [&](Result& result, std::uint64_t bytes, const std::function<bool()>& work, double scale) {
            bool ok = false;
            if (!WriteFile(path, bytes)) {
                result.ok = false;
                return;
            }
            const double seconds = SecondsOf(work, ok) * scale;
            result.ok = result.ok && ok;
            if (round == 0 || seconds < result.best) result.best = seconds;
        };
        positions = 0;
        time(quick, size, [&] { return vantor::QuickEraseFileData(path, options.passes, progress) == 0; }, 1.0);
        time(engine, size, [&] { return shredder.OverwriteItem(path, false, true, nullptr, false) == vantor::soDone; }, 1.0);
        time(former, sample, [&] {
            bool ok = true;
            for (std::int32_t pass = 0; ok && pass < options.passes; ++pass) ok = ByteByByte(path, sample) && (pass + 1 == options.passes || WriteFile(path, sample));
            return ok;
        }, static_cast<double>(size) / static_cast<double>(sample));
    }

    std::printf("\n%-30s %9s %14s\n", "run", "seconds", "MB/s per pass");
    for (const Result* result : {&quick, &engine, &former}) {
        if (!result->ok) {
            std::printf("%-30s %9s\n", result->name, "failed");
            continue;
        }
        const double rate = static_cast<double>(size) * options.passes / result->best / 1e6;
        std::printf("%-30s %9.2f %14.1f\n", result->name, result->best, rate);
    }
    std::printf("\nQuickEraseFileData / OverwriteItem time: %.2f\n", quick.best / engine.best);
    std::printf("QuickEraseFileData reported the range 0..%lld and %llu positions, the last %lld\n",
                static_cast<long long>(rangeHigh), static_cast<unsigned long long>(positions),
                static_cast<long long>(lastPosition));
    std::printf("one write per byte: timed on %llu KiB, scaled to the file's size\n",
                static_cast<unsigned long long>(sample / 1024));
    return quick.ok && engine.ok && former.ok ? 0 : 1;
}
