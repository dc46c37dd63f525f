/*
 * Turns the parts of a shred report into printed text: each step an item stopped at becomes its
 * short name, and a system error code becomes the system's message.
 */
#include "engine/report.h"

#include <cstring>

namespace vantor {

const char* ShredStepName(TShredStep step) {
    switch (step) {
        // An item that stopped at no step was finished, so it prints as "done".
        case ssNone: return "done";
        case ssOpen: return "open";
        case ssSize: return "size";
        case ssWrite: return "write";
        case ssSync: return "sync";
        case ssRename: return "rename";
        case ssTruncate: return "truncate";
        case ssTimes: return "times";
        case ssDelete: return "delete";
        case ssListFolder: return "list folder";
        case ssRemoveFolder: return "remove folder";
        case ssChanged: return "changed under the walk";
        case ssOtherFileSystem: return "other file system";
        case ssRefusedKind: return "refused";
        case ssCancelled: return "cancelled";
        case ssVerify: return "verify";
        case ssCommand: return "command";
        case ssBadInput: return "bad input";
        case ssNotStarted: return "not started";
        case ssAttributes: return "attributes";
        case ssNotSupported: return "not supported";
        case ssFirmware: return "firmware erase";
        // ssOther breaks out to the shared "other" below, and so does any value outside the listed
        // steps.
        case ssOther: break;
    }
    return "other";
}

std::string SystemErrorText(int error) {
    // Error 0 means the step had no system error, so no text is looked up and the result is empty.
    if (error == 0) return {};
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer; thread-safe
    // either way, unlike strerror.
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace vantor
