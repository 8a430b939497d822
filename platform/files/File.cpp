// The framework's file object, read-only, over a POSIX descriptor.
#include "platform/files/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/files/FileStamp.h"

namespace {

void SetCause(CFileException* error, int cause) {
    if (error != nullptr) error->m_cause = cause;
}

int CauseOfErrno(int code) {
    switch (code) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return CFileException::badPath;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    default: return CFileException::genericException;
    }
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

platform::FileOpenObserver OpenObserver = nullptr;
void* OpenObserverContext = nullptr;

}  // namespace

namespace platform {

void SetFileOpenObserver(FileOpenObserver observer, void* context) {
    OpenObserver = observer;
    OpenObserverContext = observer != nullptr ? context : nullptr;
}

namespace {

// When a descriptor opened without blocking is made to block: at once, or
// before its first read (CFile), so that a file only looked at costs no call.
enum class Blocking { Now, BeforeFirstRead };

OpenedForReading OpenRegular(const std::string& path, std::uint64_t maxBytes, Blocking blocking) {
    OpenedForReading result;
    auto refuse = [&](int code, const std::string& why, const char* verb = "cannot read ") {
        result.Errno = code;
        result.Error = verb + path + ": " + why;
        return result;
    };
    // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        return refuse(code, code == ELOOP ? "too many levels of symbolic links" : std::strerror(code), "cannot open ");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return refuse(code, std::strerror(code));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        const std::string kind = KindOf(info.st_mode);
        return refuse(S_ISDIR(info.st_mode) ? EISDIR : EINVAL,
                      kind == "not a regular file" ? kind : "it is " + kind + ", not a regular file");
    }
    if (std::uint64_t(info.st_size) > maxBytes) {
        ::close(fd);
        return refuse(EFBIG, "it is larger than " + std::to_string(maxBytes) + " bytes");
    }
    // Reads from here on wait for the data, as reads of a regular file do. Of
    // the flags F_SETFL sets, only O_NONBLOCK was given.
    if (blocking == Blocking::Now) ::fcntl(fd, F_SETFL, 0);
    result.Descriptor = fd;
    result.SizeBytes = std::uint64_t(info.st_size);
    result.Stamp = StampOf(info);
    if (OpenObserver != nullptr) OpenObserver(path, OpenObserverContext);
    return result;
}

}  // namespace

OpenedForReading OpenRegularFileForReading(const std::string& path, std::uint64_t maxBytes) {
    return OpenRegular(path, maxBytes, Blocking::Now);
}

bool ReadRegularFile(const std::string& path, std::string* contents, std::string* error, std::uint64_t maxBytes) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    OpenedForReading opened = OpenRegularFileForReading(path, maxBytes);
    if (!opened.Ok()) return fail(opened.Error);
    std::string text;
    try {
        text.resize(std::size_t(opened.SizeBytes));
    } catch (const std::exception&) {
        ::close(opened.Descriptor);
        return fail("cannot read " + path + ": out of memory");
    }
    // Read to the end, whatever the size said: a file that grows while it is
    // read is refused once it passes the limit, one that shrinks is cut.
    std::size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == text.size()) {
            if (text.size() >= maxBytes) {
                char extra = 0;
                const ssize_t more = ::read(opened.Descriptor, &extra, 1);
                if (more > 0) {
                    ::close(opened.Descriptor);
                    return fail("cannot read " + path + ": it grew past " + std::to_string(maxBytes) + " bytes");
                }
                break;
            }
            try {
                text.resize(std::min<std::size_t>(std::size_t(maxBytes), text.size() + 65536));
            } catch (const std::exception&) {
                ::close(opened.Descriptor);
                return fail("cannot read " + path + ": out of memory");
            }
        }
        const ssize_t got =
            ::read(opened.Descriptor, text.data() + done, std::min<std::size_t>(text.size() - done, INT_MAX));
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        done += std::size_t(got);
    }
    const int code = errno;
    ::close(opened.Descriptor);
    if (!ok) return fail("cannot read " + path + ": " + std::strerror(code));
    text.resize(done);  // a file that shrank while it was read
    if (contents != nullptr) *contents = std::move(text);
    return true;
}

}  // namespace platform

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    Close();
    SetCause(error, CFileException::none);
    if (fileName == nullptr) {
        SetCause(error, CFileException::badPath);
        return FALSE;
    }
    // Only reading is offered: write and read-write modes are refused rather than
    // quietly opened for reading.
    constexpr UINT accessBits = 0x0003;
    if ((openFlags & accessBits) != modeRead) {
        SetCause(error, CFileException::accessDenied);
        return FALSE;
    }
    // Only a regular file opens: a directory is never a file, and a FIFO or a
    // device would block or never end. The size is each reader's to check. A
    // name spelled as on disk is its own translation, so it is tried before
    // the name is resolved.
    constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();
    // A name resolved before without regard to case is opened where it led,
    // since its exact spelling is known not to exist; if that is gone, the
    // name is looked for afresh.
    platform::OpenedForReading opened;
    const std::optional<std::string> known = platform::KnownTranslationOf(fileName);
    // The descriptor is made to block before its first read (Read): a file
    // whose picture is kept is opened, stamped and closed without one.
    constexpr platform::Blocking lazily = platform::Blocking::BeforeFirstRead;
    if (known) opened = platform::OpenRegular(*known, noLimit, lazily);
    if (!known || (!opened.Ok() && (opened.Errno == ENOENT || opened.Errno == ENOTDIR))) {
        const std::string spelled = platform::PathAsSpelled(fileName);
        if (!spelled.empty()) opened = platform::OpenRegular(spelled, noLimit, lazily);
        if (!opened.Ok() && (spelled.empty() || opened.Errno == ENOENT || opened.Errno == ENOTDIR)) {
            const std::string path = platform::TranslatePath(fileName);
            if (path.empty()) {
                SetCause(error, CFileException::badPath);
                return FALSE;
            }
            opened = platform::OpenRegular(path, noLimit, lazily);
        }
    }
    if (!opened.Ok()) {
        SetCause(error, opened.Errno == EISDIR || opened.Errno == EINVAL ? int(CFileException::accessDenied)
                                                                          : CauseOfErrno(opened.Errno));
        return FALSE;
    }
    const int fd = opened.Descriptor;
    // Writing denied to others: Linux has no mandatory share modes, so a shared
    // advisory lock keeps out every writer that takes the exclusive one.
    if ((openFlags & shareDenyWrite) != 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        SetCause(error, CFileException::sharingViolation);
        return FALSE;
    }
    Descriptor = fd;
    Blocks = false;
    OpenedStamp = opened.Stamp;
    return TRUE;
}

ULONGLONG CFile::GetLength() const {
    if (Descriptor < 0) return 0;
    struct stat info {};
    if (::fstat(Descriptor, &info) != 0) return 0;
    return ULONGLONG(info.st_size);
}

BOOL CFile::GetStamp(platform::FileStamp* stamp) const {
    if (Descriptor < 0 || stamp == nullptr) return FALSE;
    *stamp = OpenedStamp;
    return TRUE;
}

std::int64_t CFile::SeekFromStart(ULONGLONG offset) {
    if (Descriptor < 0 || offset > ULONGLONG(std::numeric_limits<off_t>::max())) return -1;
    const off_t at = ::lseek(Descriptor, off_t(offset), SEEK_SET);
    return at < 0 ? -1 : std::int64_t(at);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (Descriptor < 0 || buffer == nullptr || count == 0) return 0;
    if (!Blocks) {
        // Opened without blocking (a FIFO never held the open up); reads wait
        // for the data, as reads of a regular file do.
        ::fcntl(Descriptor, F_SETFL, 0);
        Blocks = true;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, std::size_t(INT_MAX));
        const ssize_t got = ::read(Descriptor, bytes + done, chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) break;
        done += UINT(got);
    }
    return done;
}

void CFile::Close() {
    if (Descriptor >= 0) {
        ::close(Descriptor);  // closing also drops the advisory lock
        Descriptor = -1;
    }
}

namespace {

// The status of a Windows-style name; the Linux path it names in *path.
BOOL StatusOf(LPCSTR fileName, CFileStatus& status, std::string* path) {
    if (fileName == nullptr) return FALSE;
    struct stat info {};
    bool found = false;
    *path = platform::TranslatePathWithStatus(fileName, &info, &found);
    if (path->empty()) return FALSE;
    if (!found && ::stat(path->c_str(), &info) != 0) return FALSE;
    status.m_size = S_ISDIR(info.st_mode) ? 0 : ULONGLONG(info.st_size);
    status.m_attribute = S_ISDIR(info.st_mode) ? BYTE(CFile::directory) : BYTE(0);
    status.m_mtime = std::int64_t(info.st_mtime);
    status.m_szFullName.clear();
    return TRUE;
}

}  // namespace

BOOL CFile::GetStatusWithoutFullName(LPCSTR fileName, CFileStatus& status) {
    std::string path;
    return StatusOf(fileName, status, &path);
}

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
    std::string path;
    if (!StatusOf(fileName, status, &path)) return FALSE;
    char* full = ::realpath(path.c_str(), nullptr);
    status.m_szFullName = full != nullptr ? full : path;
    std::free(full);
    return TRUE;
}
