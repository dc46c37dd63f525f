#pragma once
// The shredding engine: one component, TShredder, that overwrites files (or a whole block
// device) in place with the data of a chosen method, scrubs their names and times, and deletes
// them; and whole folder trees the same way. Plain C++: the host (the GUI, the benchmarks, the
// tests) reaches it through the progress seam and the message pump below.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/report.h"

namespace vantor {

enum TShredMethod : std::uint8_t { smZeros, smOnes, smPseudorandom, smRCMP, smUSDOD_E, smUSDOD_ECE, smGutmann };

// Callers compare an outcome with soDone only.
enum TShredOutcome : std::int8_t { soDone = 1, soFailed = -1, soInterrupted = -2 };

using TShredBlock = std::vector<std::uint8_t>;

// Passes of each method, by ordinal; a negative entry means "IntPasses decides".
extern const std::array<std::int32_t, 7> ShredMethodPasses;

// String ids of the method titles, consecutive in the order of TShredMethod.
constexpr int kShredMethodTitleFirstId = 65264;

// The display title of a method ("Zeros", ..., "Gutmann (35 pass)").
std::string ShredMethodTitle(TShredMethod method);

// ---- the progress seam ------------------------------------------------------------------------

// What the overwrite needs of a progress display. The GUI's TVelProgressDialog implements it.
class ProgressView {
public:
    virtual ~ProgressView() = default;

    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetEstimateShown(bool shown) = 0;
    // Modeless: returns at once.
    virtual void Show() = 0;
    virtual void SetRangeLow64(std::int64_t value) = 0;
    virtual void SetRangeHigh64(std::int64_t value) = 0;
    virtual std::int64_t RangeHigh64() const = 0;
    virtual void SetPosition64(std::int64_t value) = 0;
    virtual bool CancelRequested() const = 0;
};

// The view used when the host gives no factory: it records what it is told and is never seen.
// Tests read it back, and may set CancelFlag to cancel as a user would.
class UnseenProgressView : public ProgressView {
public:
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetEstimateShown(bool shown) override { EstimateShown = shown; }
    void Show() override { Shown = true; }
    void SetRangeLow64(std::int64_t value) override { RangeLow = value; }
    void SetRangeHigh64(std::int64_t value) override { RangeHigh = value; }
    std::int64_t RangeHigh64() const override { return RangeHigh; }
    void SetPosition64(std::int64_t value) override { Position = value; }
    bool CancelRequested() const override { return CancelFlag; }

    std::string Caption;
    bool EstimateShown = false;
    bool Shown = false;
    std::int64_t RangeLow = 0;
    std::int64_t RangeHigh = 0;
    std::int64_t Position = 0;
    bool CancelFlag = false;
};

// ---- events -----------------------------------------------------------------------------------

class TShredder;
class TJournalHelper;

using TGenerateOverwriteDataEvent = std::function<void(TShredder& Sender, std::int32_t passNumber,
    std::uint32_t bytesRequired, bool& generatedOK, TShredBlock& outputBlock)>;
using TNotifyStartingFileOverwritePass = std::function<void(TShredder& Sender,
    const std::string& itemName, std::int32_t passNumber, std::int32_t totalPasses)>;
using TCheckForUserCancel = std::function<void(TShredder& Sender, bool& userCancelled)>;
// One call per item acted on or refused, as soon as it is finished. Calls never overlap, but with
// more than one file in flight they may come from any of the engine's threads.
using TItemReportEvent = std::function<void(TShredder& Sender, const TShredReport& report)>;

// A local date and time broken into its fields (month and day from 1).
struct TLocalDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// ---- the component ----------------------------------------------------------------------------

class TShredder {
public:
    // Settings, in their published order, with their defaults.
    bool FileDirUseInt = true;
    bool FreeUseInt = true;  // held for stored layouts; nothing reads it
    std::string ExtFileExe;
    std::string ExtDirExe;
    std::string ExtFreeSpaceExe;  // held for stored layouts; nothing reads it
    bool ExtShredFilesThenDir = false;
    std::uint64_t IntSegmentOffset = 0;
    std::uint64_t IntSegmentLength = 1048576;
    TShredMethod IntMethod = smPseudorandom;
    std::int32_t IntPasses = 1;
    TGenerateOverwriteDataEvent OnOverwriteDataReq;
    TNotifyStartingFileOverwritePass OnStartingFileOverwritePass;
    TCheckForUserCancel OnCheckForUserCancel;
    std::int32_t IntFreeSpcFileSize = 52428800;          // held; nothing reads it
    bool IntFreeSpcSmartFileSize = true;                 // held; nothing reads it
    std::int32_t IntFreeSpcFileCreationBlkSize = 1048576;  // held; nothing reads it
    std::int32_t IntFileBufferSize = 1048576;

    // Beyond the published settings.
    TItemReportEvent OnItemReport;
    TVerifyMode IntVerify = vmNone;      // read back the last pass, or every pass, after its sync
    // Files of a folder erase in flight at once (at most 64). Above 1 the events, the progress
    // factory and OnItemReport are called from the engine's worker threads, several at a time
    // (OnItemReport calls never overlap, and come in the walk's order): the host's handlers must
    // be safe for that.
    std::int32_t FilesInFlight = 1;
    // What the window and the command line use: the journal commits the syncs of the files that
    // wait together, and a tree of small files erases about twice as fast with 64 as with 4.
    static constexpr std::int32_t kUsualFilesInFlight = 64;
    bool IntCheckStorage = true;         // judge, per item, whether the overwrite reaches the data
    bool IntTrimAfterErase = false;      // FITRIM a discard-capable file system after deleting from it
    // Before a folder is removed, its emptied blocks are written home (ext4: a journal checkpoint),
    // since a freed folder block keeps what it last held there: the names of its old entries.
    // Off only to measure what the step costs; the reports then say that names may remain.
    bool IntClearNames = true;
    // Checkpoints journals for a caller without the right to (a normal user): the privileged
    // helper. Empty: only the caller's own right counts, and the reports say what may remain.
    std::shared_ptr<TJournalHelper> JournalHelper;
    // A verified pass is about to be read back (after its sync): hosts show it as its own phase.
    std::function<void(TShredder& Sender, const std::string& itemName, std::int32_t passNumber,
                       std::int32_t totalPasses)> OnStartingVerify;
    // A folder walk that meets a file it cannot erase goes on with the rest (as rm -r does): every
    // file it can reach is erased, and only the folders that hold what stayed are left, under their
    // own names. False stops at the first failure; the items not reached are reported as not
    // started.
    bool ContinueAfterFailure = false;
    // What concerns no single item (a trim done or refused), as a line for the user.
    std::function<void(TShredder& Sender, const std::string& notice)> OnNotice;

    // Seams filled by the host; empty ones fall back as described.
    std::function<std::unique_ptr<ProgressView>()> ProgressFactory;  // empty: an UnseenProgressView
    std::function<void()> ProcessMessages;                           // empty: nothing is run
    std::function<TLocalDateTime()> LocalNow;                        // empty: the system clock, local time
    std::function<char()> DecimalSeparator;                          // empty: the C library's locale

    // The public entry: a file is overwritten (or handed to ExtFileExe), a folder goes to
    // ShredFolder. Throws CommandTemplateError for a malformed external-command template.
    TShredOutcome ShredItem(const std::string& Item, bool SegmentOnly, bool Silent, bool OverwriteOnly);

    // Overwrites one file or block device in place, pass after pass, then scrubs and deletes it
    // unless OverwriteOnly. OuterProgress, when given, can cancel as well.
    TShredOutcome OverwriteItem(const std::string& Item, bool SegmentOnly, bool Silent,
                                ProgressView* OuterProgress, bool OverwriteOnly);
    // Renames, re-dates, truncates and deletes a file; a folder is emptied that way and removed.
    TShredOutcome ScrubAndDelete(const std::string& Item);
    // Every file of the tree through ShredItem, then the folders deepest first.
    TShredOutcome ShredFolder(const std::string& Item, bool Silent);
    // Keep mode for a folder: every regular file of the tree overwritten in place, on the same
    // handle walk as ShredFolder (mount points and changed entries refused); no name, link or
    // folder is renamed or removed. Goes on past a file it cannot overwrite.
    TShredOutcome OverwriteFolder(const std::string& Item, bool Silent);
    // The files (and links, FIFOs, sockets) directly in a folder shredded on the folder's handle;
    // its subfolders, what they hold and the folder itself stay.
    TShredOutcome ShredFolderFiles(const std::string& Item, bool Silent);
    // Fills `block` with the data of pass `passNumber` of IntMethod (or asks OnOverwriteDataReq).
    bool GeneratePassBlock(std::int32_t passNumber, TShredBlock& block);
    // A free name of the same length as `name` in `folderPart`, or empty after five collisions.
    std::string RandomFileName(const std::string& folderPart, const std::string& name);

    std::uint32_t ClusterSizeOfPath(const std::string& path) const;
    bool IsRawDevicePath(const std::string& path) const;
    char DeviceDriveLetter(const std::string& path) const;

    // The number of passes an overwrite makes with the current settings.
    std::int32_t PassTotal() const;
};

}  // namespace vantor
