// Where a pass writes: the stretches of an item that hold its data, as the file system maps them.

#include <algorithm>
#include <cerrno>
#include <limits>

#include "engine/pass_data.h"

namespace vantor {

namespace {

constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Rounds the item up to whole clusters (each pass also covers the slack behind the end of the
// file, which therefore grows to its last cluster's end) and cuts out the segment when asked.
// False when the size does not fit a signed 64-bit count.
bool PlanSpan(std::uint64_t size, std::uint32_t cluster, bool segmentOnly, std::uint64_t segmentOffset,
              std::uint64_t segmentLength, PassRange& span) {
    if (cluster > 1 && size % cluster != 0) {
        const std::uint64_t slack = cluster - size % cluster;
        if (size > kMaxCount - slack) return false;
        size += slack;
    }
    if (size > kMaxCount) return false;
    span = {0, size};
    if (segmentOnly) {
        span.start = segmentOffset;
        const std::uint64_t rest = segmentOffset >= size ? 0 : size - segmentOffset;
        // Compared unsigned: a huge segment length means "to the end", never "nothing".
        span.length = std::min(rest, segmentLength);
    }
    return true;
}

// Whether a failed FIEMAP only says that the file system has none: then SEEK_DATA's map is all
// there is, and such file systems (tmpfs, network ones) keep no unwritten extents to miss.
bool NoExtentMap(int error) { return error == EOPNOTSUPP || error == ENOTTY; }

// The stretches of the file's first `size` bytes that hold its data, or false where the file's
// map cannot be read (and all of it must be taken for data).
bool DataOf(int fd, std::uint64_t size, std::vector<PassRange>& found) {
    if (!platform::DataStretches(fd, 0, size, found).ok()) return false;
    const platform::Status allocated = platform::AllocatedStretches(fd, 0, size, found);
    return allocated.ok() || NoExtentMap(allocated.error);
}

}  // namespace

std::vector<PassRange> MergedRanges(std::vector<PassRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const PassRange& a, const PassRange& b) { return a.start < b.start; });
    std::vector<PassRange> merged;
    for (const PassRange& range : ranges) {
        if (range.length == 0) continue;
        if (!merged.empty() && range.start <= merged.back().start + merged.back().length) {
            const std::uint64_t end = std::max(merged.back().start + merged.back().length, range.start + range.length);
            merged.back().length = end - merged.back().start;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

std::uint64_t PassPlan::Bytes() const {
    std::uint64_t bytes = 0;
    for (const PassRange& range : ranges) bytes += range.length;
    return bytes;
}

std::uint64_t PassPlan::Largest() const {
    std::uint64_t largest = 0;
    for (const PassRange& range : ranges) largest = std::max(largest, range.length);
    return largest;
}

bool PlanPass(int fd, bool blockDevice, std::uint64_t size, std::uint32_t cluster, bool segmentOnly,
              std::uint64_t segmentOffset, std::uint64_t segmentLength, PassPlan& plan) {
    plan = PassPlan{};
    if (!PlanSpan(size, cluster, segmentOnly, segmentOffset, segmentLength, plan.span)) return false;
    const std::uint64_t spanEnd = plan.span.start + plan.span.length;
    std::vector<PassRange> found;
    if (blockDevice || plan.span.length == 0 || !DataOf(fd, size, found)) {
        if (plan.span.length != 0) plan.ranges.push_back(plan.span);
        return true;
    }
    const std::uint64_t unit = std::max<std::uint32_t>(cluster, 1);
    for (PassRange& range : found) {
        // Whole clusters: the file system keeps a block whole, slack and all. The span ends on a
        // cluster's end (or the segment's), so rounding up stays inside it.
        const std::uint64_t start = std::max(range.start / unit * unit, plan.span.start);
        const std::uint64_t end = std::min((range.start + range.length + unit - 1) / unit * unit, spanEnd);
        range = start < end ? PassRange{start, end - start} : PassRange{};
    }
    plan.ranges = MergedRanges(std::move(found));
    return true;
}

std::uint32_t PassCluster(int fd, const platform::EntryInfo& info) {
    return info.links > 1 ? 1 : platform::ClusterSizeOf(fd);
}

std::uint64_t DataBytesToWrite(int fd, std::uint64_t size, std::uint32_t cluster, bool segmentOnly,
                               std::uint64_t segmentOffset, std::uint64_t segmentLength) {
    platform::EntryInfo info;
    const bool blockDevice = platform::StatOf(fd, info).ok() && info.kind == platform::EntryKind::BlockDevice;
    PassPlan plan;
    if (!PlanPass(fd, blockDevice, size, cluster, segmentOnly, segmentOffset, segmentLength, plan)) return size;
    return plan.Bytes();
}

}  // namespace vantor
