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

platform::FileOpenObserver OpenObserver = nullptr;
void* OpenObserverContext = nullptr;

}  // namespace

void platform::SetFileOpenObserver(FileOpenObserver observer, void* context) {
    OpenObserver = observer;
    OpenObserverContext = observer != nullptr ? context : nullptr;
}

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
    const std::string path = platform::TranslatePath(fileName);
    if (path.empty()) {
        SetCause(error, CFileException::badPath);
        return FALSE;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetCause(error, CauseOfErrno(errno));
        return FALSE;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A directory is never a file, even though Linux lets one be opened.
        ::close(fd);
        SetCause(error, CFileException::accessDenied);
        return FALSE;
    }
    // Writing denied to others: Linux has no mandatory share modes, so a shared
    // advisory lock keeps out every writer that takes the exclusive one.
    if ((openFlags & shareDenyWrite) != 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        SetCause(error, CFileException::sharingViolation);
        return FALSE;
    }
    Descriptor = fd;
    if (OpenObserver != nullptr) OpenObserver(path, OpenObserverContext);
    return TRUE;
}

ULONGLONG CFile::GetLength() const {
    if (Descriptor < 0) return 0;
    struct stat info {};
    if (::fstat(Descriptor, &info) != 0) return 0;
    return ULONGLONG(info.st_size);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (Descriptor < 0 || buffer == nullptr || count == 0) return 0;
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

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
    if (fileName == nullptr) return FALSE;
    const std::string path = platform::TranslatePath(fileName);
    if (path.empty()) return FALSE;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FALSE;
    status.m_size = S_ISDIR(info.st_mode) ? 0 : ULONGLONG(info.st_size);
    status.m_attribute = S_ISDIR(info.st_mode) ? BYTE(directory) : BYTE(0);
    status.m_mtime = std::int64_t(info.st_mtime);
    char* full = ::realpath(path.c_str(), nullptr);
    status.m_szFullName = full != nullptr ? full : path;
    std::free(full);
    return TRUE;
}
