// The framework's file object and the translation of Windows-style paths.
//
// Paths arrive as Windows-style names: every "\" is a separator, a leading drive
// "X:" maps through the host's drive table (a drive not in it does not exist), and
// a path whose exact spelling does not exist is resolved case-insensitively, one
// component at a time (the exact match first, else the first case-insensitive
// match in byte order). A directory is never a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/FileStamp.h"
#include "platform/windef.h"

namespace platform {
// Maps drive letter X (either case) to a Linux folder; an empty folder removes it.
void SetDrive(char letter, const std::string& folder);
void ClearDrives();
// The Linux path a Windows-style name names, resolved on disk; "" when a drive is
// unknown. Components that do not exist are kept as given.
std::string TranslatePath(const std::string& windowsPath);
// The same, with the status of the path it gives in *info and *found true when
// the translation itself found it; *found false says nothing of the path.
std::string TranslatePathWithStatus(const std::string& windowsPath, struct stat* info, bool* found);
// The path a name was resolved to without regard to case before, while every
// folder searched then keeps its stamp (so its exact spelling still does not
// exist); the path itself is not queried. Nothing for a name not resolved so.
std::optional<std::string> KnownTranslationOf(const std::string& windowsPath);
// The Linux path of a name taken as it is spelled, without looking at the disk:
// what TranslatePath gives whenever that path exists. "" for an unknown drive.
std::string PathAsSpelled(const std::string& windowsPath);

// The one checked way to open a file for reading, for every reader of files.
// The path is a Linux path, taken as it is. The file is opened without blocking
// (a FIFO or a terminal never holds the caller up) and must be a regular file
// of at most maxBytes bytes; a directory, a device such as /dev/zero, a FIFO, a
// socket, a symbolic link that loops, a file without permission or one over the
// limit is refused. Nothing throws.
constexpr std::uint64_t DefaultReadLimitBytes = std::uint64_t(256) << 20;

struct OpenedForReading {
    int Descriptor = -1;      // owned by the caller (close it); -1 when refused
    std::uint64_t SizeBytes = 0;
    FileStamp Stamp;          // when it was opened
    int Errno = 0;            // why it was refused: the open's errno, EISDIR, EINVAL
                              // for other kinds of file, EFBIG for the size
    std::string Error;        // a sentence naming the path, "" when opened
    bool Ok() const { return Descriptor >= 0; }
};
OpenedForReading OpenRegularFileForReading(const std::string& path, std::uint64_t maxBytes = DefaultReadLimitBytes);

// Reads a whole regular file of at most maxBytes bytes (opened as above) into
// *contents. False with the sentence in *error when the file is refused, cannot
// be read, or grows past the limit while it is read.
bool ReadRegularFile(const std::string& path, std::string* contents, std::string* error = nullptr,
                     std::uint64_t maxBytes = DefaultReadLimitBytes);

// Told the Linux path of every file that OpenRegularFileForReading (and so
// CFile::Open) opens, right after it opened: how a host learns which files
// its toolbar was made from. One
// observer at a time; null removes it.
using FileOpenObserver = void (*)(const std::string& linuxPath, void* context);
void SetFileOpenObserver(FileOpenObserver observer, void* context);
}  // namespace platform

struct CFileStatus {
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // 0x10: a directory
    std::int64_t m_mtime = 0;
    std::string m_szFullName;
};

class CFileException {
public:
    // The causes an Open failure reports in m_cause.
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        accessDenied = 5,
        invalidFile = 6,
        sharingViolation = 11,
    };
    int m_cause = 0;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        shareDenyWrite = 0x0020,
    };
    enum Attribute : BYTE { directory = 0x10 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens for reading (only modeRead is supported) with writing denied to others.
    // False when the path is missing, unreadable or not a regular file (a
    // directory, a FIFO, a device); the open never blocks.
    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    bool IsOpen() const { return Descriptor >= 0; }
    ULONGLONG GetLength() const;
    // The open file's stamp (platform/files/FileStamp.h) as it was opened;
    // FALSE when none is open.
    BOOL GetStamp(platform::FileStamp* stamp) const;
    // Returns the bytes read, fewer at the end of the file, 0 on failure.
    UINT Read(void* buffer, UINT count);
    // Moves the read position to offset bytes from the start of the file; the
    // new position, or -1 on failure (the position is then unchanged).
    std::int64_t SeekFromStart(ULONGLONG offset);
    void Close();
    static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
    // GetStatus without the full name (m_szFullName is left empty), which takes
    // a walk over every folder of the path: for callers that only ask whether
    // the path names a file and what kind of entry it is.
    static BOOL GetStatusWithoutFullName(LPCSTR fileName, CFileStatus& status);

private:
    int Descriptor = -1;
    bool Blocks = false;  // reads wait for the data (made so before the first)
    platform::FileStamp OpenedStamp;
};
