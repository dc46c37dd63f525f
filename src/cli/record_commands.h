#pragma once
// The erasure record's own commands: checking a record (its checksum, its signature and who made
// it), making the key that signs records, and choosing the key for this run's record.

#include <optional>
#include <string>

#include "cli/options.h"
#include "report/record_signature.h"

namespace vantor::cli {

// --check-report: 0 when the record is whole and, where signatures are expected (an allowed
// signers file is in effect) or the record is signed, signed by a key that file names; 1 otherwise.
int CheckReportCommand(const Options& options);

// --make-signing-key: 0 when the key was made, 1 when not.
int MakeSigningKeyCommand(const Options& options);

// The key for this run's JSON record: the one --sign-key names, else the system's where it exists
// (unless --no-sign). Nothing when the record is to be unsigned. False, with a message printed,
// when a key is named or set up but cannot be used, so that the run stops before anything is
// erased.
bool ChooseSigningKey(const Options& options, std::optional<report::SigningKey>& key);

}  // namespace vantor::cli
