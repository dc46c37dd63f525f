#include "report/erasure_report.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "report/item_json.h"
#include "vantor/version.h"

namespace vantor::report {

namespace {

// ISO 8601 with the local offset written as +hh:mm.
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[40];
    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string text(buffer, length);
    if (text.size() >= 5 && (text[text.size() - 5] == '+' || text[text.size() - 5] == '-'))
        text.insert(text.size() - 2, ":");
    return text;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The account the erase ran as: the effective user, since that is whose rights did the work.
std::string UserName() {
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

}  // namespace

ErasureRecord BeginRecord(const TShredder& shredder) {
    ErasureRecord record;
    record.StartTime = LocalTimeNow();
    record.Host = HostName();
    record.User = UserName();
    record.ProgramVersion = kVersion;
    record.Method = shredder.OnOverwriteDataReq ? "Custom" : ShredMethodTitle(shredder.IntMethod);
    record.Passes = shredder.PassTotal();
    record.Verify = shredder.IntVerify;
    return record;
}

void EndRecord(ErasureRecord& record) { record.EndTime = LocalTimeNow(); }

RecordTotals Totals(const ErasureRecord& record) {
    RecordTotals totals;
    for (const TShredReport& item : record.Items) {
        ++totals.Items;
        switch (item.Outcome) {
            case soDone: ++totals.Done; break;
            case soInterrupted: ++totals.Interrupted; break;
            default: ++totals.Failed; break;
        }
        totals.Bytes += item.Size;
        totals.BytesOverwritten += item.BytesOverwritten;
        switch (item.Storage) {
            case svInPlace: ++totals.InPlace; break;
            case svCopiesMayRemain: ++totals.CopiesMayRemain; break;
            case svNotReachable: ++totals.NotReachable; break;
            case svUnknown: ++totals.StorageUnknown; break;
        }
        if (item.Verify != vmNone) ++(item.Verified ? totals.Verified : totals.VerifyFailed);
    }
    return totals;
}

std::string VerificationResult(const ErasureRecord& record) {
    if (record.Verify == vmNone) return "not verified";
    bool incomplete = false;
    for (const TShredReport& item : record.Items) {
        if (item.Verify != vmNone && !item.Verified) return "failed";
        // Only what was overwritten is read back: a file that was never reached was not verified.
        if (item.Verify == vmNone && item.Kind == platform::EntryKind::Regular) incomplete = true;
    }
    return incomplete ? "incomplete" : "verified";
}

nlohmann::ordered_json RecordJson(const ErasureRecord& record) {
    const RecordTotals totals = Totals(record);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const TShredReport& item : record.Items) {
        nlohmann::ordered_json object = ItemJson(item, record.IncludePaths);
        object.erase("type");
        items.push_back(std::move(object));
    }
    nlohmann::ordered_json notices = nlohmann::ordered_json::array();
    for (const std::string& notice : record.Notices) notices.push_back(record.IncludePaths ? notice : WithoutPaths(notice));
    return {
        {"type", "erasure-record"},
        {"format", 1},
        {"operation", record.Operation},
        {"start_time", record.StartTime},
        {"end_time", record.EndTime},
        {"host", record.Host},
        {"user", record.User},
        {"program", "Vantor"},
        {"program_version", record.ProgramVersion},
        {"method", record.Method},
        {"passes", record.Passes},
        {"verify", VerifyModeName(record.Verify)},
        {"verification_result", VerificationResult(record)},
        {"paths_included", record.IncludePaths},
        {"items", std::move(items)},
        {"notices", std::move(notices)},
        {"totals",
         {{"items", totals.Items},
          {"done", totals.Done},
          {"failed", totals.Failed},
          {"interrupted", totals.Interrupted},
          {"bytes", totals.Bytes},
          {"bytes_overwritten", totals.BytesOverwritten},
          {"storage_in_place", totals.InPlace},
          {"storage_copies_may_remain", totals.CopiesMayRemain},
          {"storage_not_reachable", totals.NotReachable},
          {"storage_unknown", totals.StorageUnknown},
          {"verified", totals.Verified},
          {"verify_failed", totals.VerifyFailed}}},
    };
}

bool WriteJson(const ErasureRecord& record, const std::string& path, std::string& error) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (out.is_open()) {
        out << RecordJson(record).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        out.close();
        if (!out.fail()) return true;
    }
    error = SystemErrorText(errno != 0 ? errno : EIO);
    return false;
}

}  // namespace vantor::report
