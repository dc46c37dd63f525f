#pragma once
// The progress line on a terminal: files done/total, bytes done/total, rate, time left for the
// whole job and the current item, redrawn in place a few times a second. The engine feeds it
// through its progress views (one per overwritten item) and its pass event.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/shredder.h"

namespace vantor::cli {

class Output;

class ProgressLine {
public:
    ProgressLine(Output& output, std::uint64_t totalFiles, std::uint64_t totalBytes);

    // The view handed to the engine for one item; `phasesPerItem` counts the passes and the
    // verifications, each of which runs over the item once.
    std::unique_ptr<ProgressView> MakeView(std::int32_t phasesPerItem);
    // A pass begins to be written, or (`verifying`) read back.
    void StartPass(const std::string& item, std::int32_t pass, std::int32_t total, bool verifying);
    // Removes the line, so that the summary takes its place.
    void Finish();

private:
    friend class ProgressLineView;
    void Advance(std::int64_t bytes, bool itemFinished);
    void DrawLocked(bool force);

    Output& output_;
    const std::uint64_t totalFiles_;
    const std::uint64_t totalBytes_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
    std::mutex mutex_;
    std::uint64_t filesDone_ = 0;
    std::uint64_t bytesDone_ = 0;
    std::string current_;
    std::int32_t pass_ = 0;
    std::int32_t passes_ = 0;
    bool verifying_ = false;
};

}  // namespace vantor::cli
