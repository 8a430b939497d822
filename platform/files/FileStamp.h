// What tells one version of a file or folder from the next without reading it:
// its device, inode, size and two times to the nanosecond. A cache of what was
// read from a file keeps the stamp it had, and trusts it only once the stamp has
// settled (see StampSettled).
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace platform {

struct FileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t SizeBytes = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;  // moves with every write, rename and change of mode
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const struct stat& info);

// The time now on the clock the file system stamps files with, in nanoseconds.
std::int64_t FileClockNowNs();

// File systems stamp with a coarse clock (a tick of up to 10 ms) cut to their
// own grain (a nanosecond on most; 10 ms on exFAT; a second or two on old
// ones), so a file written again within one tick and grain of an earlier write
// keeps its stamp. A stamp read at readAtNs is trusted to show every later
// change only when both its times lie more than a tick and a grain before
// readAtNs: 50 ms for a stamp with a part of a second, 3 s for one on a whole
// second, whose grain may be that coarse. Until then the contents are checked.
constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t FineStampSettleNs = 50'000'000;
constexpr std::int64_t CoarseStampSettleNs = 3 * NsPerSecond;
inline bool TimeSettled(std::int64_t stampNs, std::int64_t readAtNs) {
    const std::int64_t margin = stampNs % NsPerSecond != 0 ? FineStampSettleNs : CoarseStampSettleNs;
    return stampNs + margin <= readAtNs;
}
inline bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs) {
    return TimeSettled(stamp.ModifiedNs, readAtNs) && TimeSettled(stamp.ChangedNs, readAtNs);
}

}  // namespace platform
