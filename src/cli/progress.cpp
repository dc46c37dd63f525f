#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/output.h"

namespace vantor::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::size_t TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
    return 80;
}

std::string Duration(double seconds) {
    const auto total = static_cast<long long>(seconds + 0.5);
    char buffer[32];
    if (total >= 3600) std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
    return buffer;
}

// Keeps the end of a name, where the file's own name is, when the line is too narrow for all.
std::string Tail(const std::string& text, std::size_t room) {
    if (text.size() <= room) return text;
    if (room <= 3) return {};
    std::size_t from = text.size() - (room - 3);
    // Never start inside a UTF-8 sequence.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    return "..." + text.substr(from);
}

}  // namespace

// One item's overwrite, as the engine reports it: positions within a pass, passes one after the
// other. Each move is handed on as the bytes it adds.
class ProgressLineView : public ProgressView {
public:
    ProgressLineView(ProgressLine& line, std::int32_t phases) : line_(line), phases_(phases) {}
    ~ProgressLineView() override {
        // The engine sets no final position: the last chunk of a finished last phase is counted
        // here. A failed item may be counted a chunk too far; the line is an estimate.
        const std::int64_t rest = completedPhases_ + 1 >= phases_ ? range_ - position_ : 0;
        line_.Advance(rest > 0 ? rest : 0, true);
    }

    void SetCaption(const std::string&) override {}
    void SetEstimateShown(bool) override {}
    void Show() override {}
    void SetRangeLow64(std::int64_t) override {}
    void SetRangeHigh64(std::int64_t value) override { range_ = value; }
    std::int64_t RangeHigh64() const override { return range_; }
    void SetPosition64(std::int64_t value) override {
        std::int64_t added = value - position_;
        if (value < position_) {  // a new pass or its read-back began: the one before ran to its end
            added = (range_ - position_) + value;
            ++completedPhases_;
        }
        position_ = value;
        line_.Advance(added, false);
    }
    bool CancelRequested() const override { return false; }

private:
    ProgressLine& line_;
    const std::int32_t phases_;
    std::int64_t range_ = 0;
    std::int64_t position_ = 0;
    std::int32_t completedPhases_ = 0;
};

ProgressLine::ProgressLine(Output& output, std::uint64_t totalFiles, std::uint64_t totalBytes)
    : output_(output), totalFiles_(totalFiles), totalBytes_(totalBytes) {}

std::unique_ptr<ProgressView> ProgressLine::MakeView(std::int32_t phasesPerItem) {
    return std::make_unique<ProgressLineView>(*this, phasesPerItem);
}

void ProgressLine::StartPass(const std::string& item, std::int32_t pass, std::int32_t total, bool verifying) {
    std::lock_guard lock(mutex_);
    current_ = item;
    pass_ = pass;
    passes_ = total;
    verifying_ = verifying;
    DrawLocked(pass == 1 || verifying);
}

void ProgressLine::Advance(std::int64_t bytes, bool itemFinished) {
    std::lock_guard lock(mutex_);
    bytesDone_ += static_cast<std::uint64_t>(bytes);
    if (itemFinished) ++filesDone_;
    DrawLocked(false);
}

void ProgressLine::DrawLocked(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0 ? static_cast<double>(bytesDone_) / elapsed : 0;
    const std::uint64_t done = std::min(bytesDone_, totalBytes_);
    std::string left = "--:--";
    if (rate > 0) left = Duration(static_cast<double>(totalBytes_ - done) / rate);

    char head[160];
    std::snprintf(head, sizeof head, "%llu/%llu files  %s/%s  %s/s  %s left  ",
                  static_cast<unsigned long long>(filesDone_), static_cast<unsigned long long>(totalFiles_),
                  HumanBytes(done).c_str(), HumanBytes(totalBytes_).c_str(),
                  HumanBytes(static_cast<std::uint64_t>(rate)).c_str(), left.c_str());
    std::string line = head;
    // The phase before the name, so that a narrow line cuts the folders and keeps both.
    if (verifying_) line += "verifying " + std::to_string(pass_) + "/" + std::to_string(passes_) + " ";
    else if (passes_ > 1) line += "pass " + std::to_string(pass_) + "/" + std::to_string(passes_) + " ";
    const std::string item = DisplayPath(current_);
    const std::size_t width = TerminalWidth() - 1;
    if (line.size() < width) line += Tail(item, width - line.size());
    else line.resize(width);  // a wrapped line could not be redrawn in place
    output_.Progress(line);
}

void ProgressLine::Finish() { output_.Progress(std::string()); }

}  // namespace vantor::cli
