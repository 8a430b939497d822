// A fuzz input read from the front, byte by byte: past its end every byte
// reads as 0, so a command cut short still reads whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    bool Done() const { return At >= Size; }
    std::uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    std::uint16_t Word() { return std::uint16_t(Byte() | Byte() << 8); }
    // The next n bytes as they are, fewer where the input ends first.
    std::string Bytes(std::size_t n) {
        n = std::min(n, Size - std::min(At, Size));
        std::string out(reinterpret_cast<const char*>(Data + At), n);
        At += n;
        return out;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
};

}  // namespace fuzz
