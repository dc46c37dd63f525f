#pragma once
// Extended attributes hold what users and programs add to a file (where a download came from,
// tags, comments). Their values are overwritten in place and then removed; where that cannot
// reach the old bytes, the item says that they may remain, and why.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "engine/names.h"
#include "engine/pass_data.h"
#include "engine/report.h"
#include "platform/platform.h"

namespace vantor {

// How a file system keeps a value that is replaced by one of the same length.
struct AttributesVerdict {
    bool inPlace = false;  // the new bytes provably land on the old ones
    // ext4 with a journal: in place only once the journal is checkpointed (written home), before
    // the value is removed and its block freed.
    bool needsCheckpoint = false;
    std::string reason;  // why values may remain, for the user
};

// The verdict for the file system of `fd`, asked now.
// `helper` checkpoints for a caller without the right to (see TJournalHelper).
AttributesVerdict JudgeAttributes(int fd, TJournalHelper* helper = nullptr);

// One verdict per file system, asked once; safe to call from the files in flight.
class AttributeCheck {
public:
    AttributesVerdict Of(int fd, std::uint64_t device, TJournalHelper* helper);

private:
    std::mutex mutex_;
    std::map<std::uint64_t, AttributesVerdict> verdicts_;
};

// The values of the file's own attributes (user.*, trusted.*) overwritten in place with random
// bytes of the same length, put on the device, then removed; counted in report.AttributesDestroyed.
// What may remain (values the file system keeps elsewhere, security labels and ACLs, which the
// kernel checks and which are never overwritten) goes into AttributesMayRemain and
// AttributesReason. `device` is the file system's, for `check`.
StepResult DestroyAttributes(platform::File& file, AttributeCheck& check, std::uint64_t device, TJournalHelper* helper,
                             TShredReport& report);

}  // namespace vantor
