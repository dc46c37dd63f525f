// vantor-bench-shred: shreds the paths it is given with the engine, for benchmarks and for
// checks from outside (a raw image searched for markers, a file system watched for leftovers).
//
//   vantor-bench-shred [--method zeros|ones|pseudorandom|rcmp|dod-e|dod-ece|gutmann]
//                      [--passes N] [--silent] [--keep] PATH...
//
// One line per path: "done PATH", "failed PATH" or "interrupted PATH". Exit status 0 when every
// path came back done, 1 otherwise, 2 for a command line it cannot read.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/shredder.h"

namespace {

using vantor::TShredder;
using vantor::TShredOutcome;

struct Options {
    vantor::TShredMethod method = vantor::smPseudorandom;
    std::int32_t passes = 1;
    bool silent = false;
    bool keep = false;
    std::vector<std::string> paths;
};

constexpr std::pair<std::string_view, vantor::TShredMethod> kMethods[] = {
    {"zeros", vantor::smZeros},       {"ones", vantor::smOnes},         {"pseudorandom", vantor::smPseudorandom},
    {"rcmp", vantor::smRCMP},         {"dod-e", vantor::smUSDOD_E},     {"dod-ece", vantor::smUSDOD_ECE},
    {"gutmann", vantor::smGutmann},
};

int Usage() {
    std::cerr << "usage: vantor-bench-shred [--method zeros|ones|pseudorandom|rcmp|dod-e|dod-ece|gutmann]\n"
                 "                          [--passes N] [--silent] [--keep] PATH...\n"
                 "  --passes N  passes of zeros, ones or pseudorandom data (default 1)\n"
                 "  --silent    no progress view\n"
                 "  --keep      overwrite only: the item keeps its name and stays\n";
    return 2;
}

bool ParseMethod(std::string_view name, vantor::TShredMethod& method) {
    for (const auto& [text, value] : kMethods) {
        if (text == name) {
            method = value;
            return true;
        }
    }
    return false;
}

bool ParsePasses(std::string_view text, std::int32_t& passes) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, passes);
    return error == std::errc() && rest == end && passes >= 0;
}

// False when the command line cannot be read.
bool ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg.front() != '-') {
            options.paths.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--method" && i + 1 < argc) {
            if (!ParseMethod(argv[++i], options.method)) return false;
        } else if (arg == "--passes" && i + 1 < argc) {
            if (!ParsePasses(argv[++i], options.passes)) return false;
        } else {
            return false;
        }
    }
    return !options.paths.empty();
}

// The one place where a path meets the engine.
TShredOutcome ShredPath(TShredder& shredder, const std::string& path, const Options& options) {
    return options.keep ? shredder.OverwriteItem(path, false, options.silent, nullptr, true)
                        : shredder.ShredItem(path, false, options.silent, false);
}

const char* OutcomeWord(TShredOutcome outcome) {
    switch (outcome) {
        case vantor::soDone: return "done";
        case vantor::soInterrupted: return "interrupted";
        default: return "failed";
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) return Usage();

    TShredder shredder;
    shredder.IntMethod = options.method;
    shredder.IntPasses = options.passes;
    bool allDone = true;
    for (const std::string& path : options.paths) {
        const TShredOutcome outcome = ShredPath(shredder, path, options);
        allDone = allDone && outcome == vantor::soDone;
        std::cout << OutcomeWord(outcome) << ' ' << path << '\n' << std::flush;
    }
    return allDone ? 0 : 1;
}
