#include "cli/signals.h"

#include <atomic>
#include <csignal>

namespace vantor::cli {

namespace {

std::atomic<int> cancelSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

void OnSignal(int signal) {
    int none = 0;
    if (cancelSignal.compare_exchange_strong(none, signal)) return;
    // Asked twice: the user wants out now, whatever the current item is left as. The default
    // action then ends the process by the signal, so the parent sees how it ended.
    if (signal == SIGINT) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

}  // namespace

void InstallCancelHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Writes and syncs in progress finish and are not failed with EINTR: the cancel is taken at
    // the next block, where the engine asks for it.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CancelSignal() { return cancelSignal.load(); }

}  // namespace vantor::cli
