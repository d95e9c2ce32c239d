// Test data of several kinds and zlib's raw deflate as the reference encoder.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using Bytes = std::vector<uint8_t>;

enum DataKind { DATA_TEXT, DATA_BINARY, DATA_RANDOM, DATA_RUNS };

// Any value other than the first three is named "runs".
inline const char* DataKindName(DataKind kind) {
    switch (kind) {
    case DATA_TEXT:
        return "text";
    case DATA_BINARY:
        return "binary";
    case DATA_RANDOM:
        return "random";
    default:
        return "runs";
    }
}

// Each call advances the state by a multiply and an add modulo 2^32 and returns the top 24 bits.
// The low bits of such a generator repeat with short periods.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

inline Bytes MakeData(DataKind kind, size_t size, uint32_t seed = 1) {
    static const char* const kWords[] = {
        "the",     "window", "block",   "stream", "of",   "and",        "archive", "a",
        "decoder", "to",     "Huffman", "code",   "is",   "extraction", "length",  "in",
        "folder",  "file",   "disk",    "bytes",  "with", "distance",   "literal", "table"};
    // The same kind, size and seed always give the same bytes.
    Lcg rng{seed};
    Bytes data;
    data.reserve(size + 64);
    while (data.size() < size) {
        switch (kind) {
        case DATA_TEXT: {
            const char* word = kWords[rng.Next() % (sizeof kWords / sizeof kWords[0])];
            while (*word != 0) {
                data.push_back(static_cast<uint8_t>(*word++));
            }
            // A word is followed by '.' 1 time in 16, by a newline 1 time in 16, and by a space
            // otherwise.
            const uint32_t r = rng.Next() % 16;
            data.push_back(static_cast<uint8_t>(r == 0 ? '.' : r == 1 ? '\n' : ' '));
            break;
        }
        case DATA_BINARY: {
            // Records of a counter, a small value and a flag word, as in many binary files.
            const uint32_t counter = static_cast<uint32_t>(data.size() / 12);
            const uint32_t value = rng.Next() % 300;
            const uint32_t flags = (rng.Next() % 4 == 0) ? 0x80000001u : 1u;
            for (uint32_t word : {counter, value, flags}) {
                for (int i = 0; i < 4; ++i) {
                    data.push_back(static_cast<uint8_t>(word >> (8 * i)));
                }
            }
            break;
        }
        case DATA_RANDOM:
            data.push_back(static_cast<uint8_t>(rng.Next()));
            break;
        case DATA_RUNS: {
            const uint8_t byte = static_cast<uint8_t>("\0\xff AZ"[rng.Next() % 5]);
            // A run is 1 to 1000 copies of one of five bytes. It can pass size by up to 999 bytes,
            // which the resize below cuts off.
            data.insert(data.end(), 1 + rng.Next() % 1000, byte);
            break;
        }
        }
    }
    data.resize(size);
    return data;
}

struct DeflateSettings {
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    int windowBits = 15;
    int memLevel = 8;
    int flushEvery = 0; // feed in pieces of this size, each ended with flushMode
    int flushMode = Z_NO_FLUSH;
    const Bytes* dictionary = nullptr;
};

// zlib's raw deflate (no wrapper) of the data.
inline Bytes CompressRaw(const Bytes& data, const DeflateSettings& settings = {}) {
    z_stream s{};
    // A negative windowBits makes zlib write a raw stream with no header or check value.
    if (deflateInit2(&s, settings.level, Z_DEFLATED, -settings.windowBits, settings.memLevel,
                     settings.strategy) != Z_OK) {
        std::abort();
    }
    if (settings.dictionary != nullptr &&
        deflateSetDictionary(&s, settings.dictionary->data(),
                             static_cast<uInt>(settings.dictionary->size())) != Z_OK) {
        std::abort();
    }
    // Every flush adds a few bytes that the bound does not know of.
    const size_t flushes =
        settings.flushEvery > 0 ? data.size() / static_cast<size_t>(settings.flushEvery) + 1 : 0;
    // For example, 2500 bytes with flushEvery 1000 counts 3 flushes, so 24 bytes are added on top
    // of the bound and the 1024 spare.
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 1024 + flushes * 8);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    size_t taken = 0;
    const size_t piece =
        settings.flushEvery > 0 ? static_cast<size_t>(settings.flushEvery) : data.size();
    // A do loop, so empty data still gets one Z_FINISH call and yields a complete empty stream.
    do {
        // The pieces for 2500 bytes with flushEvery 1000 are 1000, 1000 and 500. Only the last is
        // finished with Z_FINISH, and the others with flushMode.
        const size_t n = data.size() - taken < piece ? data.size() - taken : piece;
        s.next_in = const_cast<Bytef*>(data.data() + taken);
        s.avail_in = static_cast<uInt>(n);
        taken += n;
        const bool last = taken == data.size();
        const int result = deflate(&s, last ? Z_FINISH : settings.flushMode);
        // Anything but Z_STREAM_END on the last piece, or Z_OK before it, aborts the test program.
        if (result != (last ? Z_STREAM_END : Z_OK)) {
            std::abort();
        }
    } while (taken < data.size());
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// zlib's raw inflate of a whole stream; false when zlib does not accept it.
inline bool InflateReference(const Bytes& stream, Bytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        std::abort();
    }
    // This leaves room for deflate's largest expansion, which stays below 1100 to 1, plus room for
    // very short streams.
    out.assign(stream.size() * 1100 + 1024, 0);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    // A truncated stream, or one that needs more output room, stops short of Z_STREAM_END and is
    // reported as not accepted.
    return result == Z_STREAM_END;
}
