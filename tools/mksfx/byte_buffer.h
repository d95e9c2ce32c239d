// Little-endian reads and writes on byte vectors, shared by the PE and ZIP code of the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

inline uint16_t GetU16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t GetU32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void SetU16(Bytes& b, size_t at, uint32_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void SetU32(Bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}
inline void PutU16(Bytes& b, uint32_t value) {
    b.push_back(static_cast<uint8_t>(value));
    b.push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutU32(Bytes& b, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
inline void PutBytes(Bytes& b, const uint8_t* data, size_t n) {
    b.insert(b.end(), data, data + n);
}
inline uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error);
// Writes beside the target and renames over it, so that a failure leaves no partial file.
bool WriteFileWhole(const std::string& path, const Bytes& bytes, std::string& error);
