#pragma once
// Ctrl-C and SIGTERM ask the engine to stop at its next block; a second Ctrl-C ends the program
// at once. The handlers only set a flag: the engine reads it through its cancel event.

namespace vantor::cli {

void InstallCancelHandlers();
// The signal that asked to stop (SIGINT or SIGTERM), 0 while none did.
int CancelSignal();

}  // namespace vantor::cli
