// Little-endian reads and writes on bytes, shared by the PE and ZIP code of the tool. Records the
// tool builds live in byte vectors; what it reads may also be a mapped file, seen through a view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct ByteView {
    const uint8_t* data;
    uint64_t size;

    ByteView() : data(nullptr), size(0) {}
    ByteView(const uint8_t* d, uint64_t n) : data(d), size(n) {}
    ByteView(const Bytes& b) : data(b.data()), size(b.size()) {} // NOLINT: a vector is a view
};

inline uint16_t GetU16(ByteView b, uint64_t at) {
    return static_cast<uint16_t>(b.data[at] | b.data[at + 1] << 8);
}
inline uint32_t GetU32(ByteView b, uint64_t at) {
    return static_cast<uint32_t>(GetU16(b, at)) | static_cast<uint32_t>(GetU16(b, at + 2)) << 16;
}
inline void SetU16(Bytes& b, size_t at, uint32_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void SetU32(Bytes& b, size_t at, uint32_t value) {
    SetU16(b, at, value & 0xFFFF);
    SetU16(b, at + 2, value >> 16);
}
inline void PutU16(Bytes& b, uint32_t value) {
    b.push_back(static_cast<uint8_t>(value));
    b.push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutU32(Bytes& b, uint32_t value) {
    PutU16(b, value & 0xFFFF);
    PutU16(b, value >> 16);
}
inline void PutBytes(Bytes& b, const uint8_t* data, size_t n) {
    b.insert(b.end(), data, data + n);
}
inline void PutBytes(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline Bytes Slice(ByteView b, uint64_t at, uint64_t n) {
    return Bytes(b.data + at, b.data + at + n);
}
