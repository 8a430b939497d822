// The bundle packer behind `tessel bundle`: builds resource bundle files from
// ".bmp" files and describes existing ones, damaged ones included.
//
// A bundle is little-endian: "RG", the entry count N (16 bits), the data area's
// offset A and size B (32 bits each), N entry records of size and offset (the
// offset counted from the data area), N name fields of 40 bytes holding a
// NUL-terminated name, then the data area; the file is A + B bytes long.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

constexpr std::size_t BundleHeaderBytes = 12;
constexpr std::size_t BundleRecordBytes = 8;
constexpr std::size_t BundleNameFieldBytes = 40;
constexpr std::size_t BundleMaxNameBytes = BundleNameFieldBytes - 1;

struct BundleInput {
    std::string Name;                // the entry's name
    std::vector<std::uint8_t> Data;  // the whole .bmp file
};

// The bundle's bytes, or false with a one-line message when an entry is
// unusable (a name that is empty, too long or used twice in any case, data
// that is not a bitmap file) or the bundle would not fit the format's fields.
bool BuildBundle(const std::vector<BundleInput>& inputs, std::vector<std::uint8_t>* bundle,
                 std::string* error);

// Why bytes are not a bitmap file the control can read, or "" when they are.
std::string BitmapFileProblem(const std::vector<std::uint8_t>& data);
// A whole input file, read only when it is a regular file within the
// platform's read limit; false with a sentence naming the file.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data, std::string* error);

struct BundleListing {
    struct Entry {
        std::string Name;
        std::uint32_t SizeBytes = 0;
        std::uint32_t Offset = 0;  // from the start of the data area
    };
    std::uint16_t Count = 0;
    std::uint32_t AreaOffset = 0;
    std::uint32_t AreaSize = 0;
    std::uint64_t FileBytes = 0;
    std::vector<Entry> Entries;         // those whose record and name could be read
    std::vector<std::string> Problems;  // empty for a sound bundle
    bool NotABundle = false;            // too short for the header, or no "RG": nothing else was read
};

// Reads a bundle's header, tables and entries without trusting any of them.
BundleListing DescribeBundle(const std::vector<std::uint8_t>& bytes);

// The subcommands. Each returns the program's exit status (0, 1 for a failure,
// 2 for bad arguments) and writes messages to out and err.
int RunBundleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host
