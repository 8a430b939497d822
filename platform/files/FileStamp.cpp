/*
 * Turns a file's status into a stamp, and reads the realtime clock in the same unit, nanoseconds
 * since the epoch.
 */
#include "platform/files/FileStamp.h"

#include <time.h>

namespace platform {

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.Device = std::uint64_t(info.st_dev);
    stamp.Inode = std::uint64_t(info.st_ino);
    stamp.SizeBytes = std::uint64_t(info.st_size);
    // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.ChangedNs = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

std::int64_t FileClockNowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace platform
