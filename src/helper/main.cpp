// vantor-helper: what a normal user's erase cannot do itself, done as root once polkit has the
// consent its policy asks for. pkexec starts it with one action: "journal" (write home and zero
// the journal of file systems named by device number) or "drives" (erase whole drives named by
// device number, through the engine's job). It reads JSON lines on standard input and answers on
// standard output; the end of its input stops it (a drive erase is cancelled).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "privileged/helper_actions.h"
#include "privileged/wire.h"

namespace {

using namespace vantor;

std::mutex outMutex;

void WriteLine(const std::string& line) {
    const std::lock_guard lock(outMutex);
    std::cout << line << '\n' << std::flush;
}

bool ReadLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

int Drives() {
    std::string line;
    if (!ReadLine(line)) return 0;
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object()) {
        std::cerr << "vantor-helper: the request is not JSON\n";
        return 2;
    }
    // The caller's only say after the request: stop. The end of its input says the same.
    std::atomic<bool> cancelled{false};
    std::thread listener([&] {
        std::string more;
        while (ReadLine(more)) {
            if (more.find("cancel") != std::string::npos) break;
        }
        cancelled = true;
    });
    listener.detach();
    privileged::ServeDriveErase(request, WriteLine, [&] { return cancelled.load(); });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A caller that went away must not kill the helper in the middle of a step.
    signal(SIGPIPE, SIG_IGN);
    umask(077);
    const std::string action = argc == 2 ? argv[1] : "";
    if (action != privileged::kJournalAction && action != privileged::kDrivesAction) {
        std::cerr << "usage: vantor-helper journal|drives (started by pkexec, spoken to in JSON lines)\n";
        return 2;
    }
    if (geteuid() != 0) {
        std::cerr << "vantor-helper: must be started as root, through pkexec\n";
        return 1;
    }
    WriteLine(privileged::kReady);
    if (action == privileged::kJournalAction) {
        privileged::ServeJournal(ReadLine, WriteLine);
        return 0;
    }
    return Drives();
}
