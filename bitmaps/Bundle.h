// The resource bundle file: many ".bmp" images packed behind one index.
//
//   offset      size    field
//   0           2       magic "RG" (0x4752)
//   2           2       N, the number of entries
//   4           4       A, the offset of the data area
//   8           4       B, the size of the data area; the file is A + B bytes
//   12          8 N     entry table: size, then offset from A, of each entry
//   12 + 8 N    40 N    name table: one NUL-terminated name of each entry
//   A           B       data area: each entry a whole ".bmp" file image
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t BundleMagic = 0x4752;
constexpr std::size_t BundleHeaderBytes = 12;
constexpr std::size_t BundleEntryRecordBytes = 8;
constexpr std::size_t BundleNameFieldBytes = 40;
// A name fills at most 39 bytes of its field; one without a NUL is cut there.
constexpr std::size_t BundleNameMaxChars = BundleNameFieldBytes - 1;
// An entry holds a 14-byte file header and at least the smallest DIB header.
constexpr std::uint32_t BundleEntryMinBytes = 14 + 12;
