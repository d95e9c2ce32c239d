/*
 * Produces a raw Deflate stream for a resource such that, once placed right after a given prefix,
 * the joined bytes hold no ZIP signature. PackResource first scans the prefix alone with
 * FindZipSignature, then walks deflate settings from strongest to weakest: each candidate comes
 * from Deflate, must round-trip exactly through UnpacksTo, and is kept only if prefix plus stream
 * is free of signatures. Any zlib failure, a round-trip mismatch or running out of settings ends
 * the program through Fail.
 */
#include "tools/respack/packing.h"

#include "tools/respack/resource_lexer.h"

#include <zlib.h>

#include <cstring>

namespace {

const uint8_t kZipSignatures[][4] = {
    {'P', 'K', 0x03, 0x04}, {'P', 'K', 0x01, 0x02}, {'P', 'K', 0x05, 0x06},
    {'P', 'K', 0x07, 0x08}, {'P', 'K', '0', '0'},
};

bool Deflate(const std::vector<uint8_t>& data, int level, int memLevel, int strategy,
             std::vector<uint8_t>& stream) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Window bits of -15 select raw Deflate with a 32 KB window, so the stream carries no zlib
    // header or checksum.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK) {
        return false;
    }
    // deflateBound is the most one Z_FINISH call can write, so a single deflate call finishes the
    // stream; the vector is then cut to total_out.
    stream.assign(deflateBound(&z, static_cast<uLong>(data.size())), 0);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    int result = deflate(&z, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// The stream must give back exactly the data and end with its final block on its last byte, as
// the program's own decoder is handed exactly this many bytes.
bool UnpacksTo(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& data) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK) {
        return false;
    }
    // One byte more than the data, so a stream that unpacks to too much shows up as total_out
    // above data.size() instead of stopping at a full buffer.
    std::vector<uint8_t> out(data.size() + 1);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&z, Z_FINISH);
    // avail_in == 0 proves the final block ends on the last byte; trailing bytes after it would be
    // left unread and fail the check.
    bool same = result == Z_STREAM_END && z.avail_in == 0 && z.total_out == data.size() &&
                std::memcmp(out.data(), data.data(), data.size()) == 0;
    inflateEnd(&z);
    return same;
}

} // namespace

long FindZipSignature(const std::vector<uint8_t>& bytes) {
    // Tries every signature at each offset in turn; input shorter than 4 bytes gives -1.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        for (const uint8_t* signature : kZipSignatures) {
            if (std::memcmp(&bytes[i], signature, 4) == 0) {
                return static_cast<long>(i);
            }
        }
    }
    return -1;
}

void PackResource(const std::string& name, const std::vector<uint8_t>& data,
                  const std::vector<uint8_t>& prefix, PackedResource& packed) {
    // A signature inside the prefix cannot be removed by any stream, so this fails before any
    // packing is tried.
    long inPrefix = FindZipSignature(prefix);
    if (inPrefix >= 0) {
        Fail(name + ": a ZIP signature at byte " + std::to_string(inPrefix) +
             " of the data before the stream");
    }
    // Strongest first; the others only matter when a stream happens to spell a signature.
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_FIXED, Z_HUFFMAN_ONLY};
    const char* strategyNames[] = {"default", "filtered", "fixed", "huffman-only"};
    // Strategy is the outer loop, then level 9 down to 1, then memLevel 8 before 9: the first try
    // is default, 9, 8, and there are 4 × 9 × 2 = 72 candidates at most.
    for (int s = 0; s < 4; ++s) {
        for (int level = 9; level >= 1; --level) {
            for (int memLevel = 8; memLevel <= 9; ++memLevel) {
                std::vector<uint8_t> stream;
                if (!Deflate(data, level, memLevel, strategies[s], stream)) {
                    Fail(name + ": zlib cannot pack the data");
                }
                if (!UnpacksTo(stream, data)) {
                    Fail(name + ": the packed stream does not unpack to the data");
                }
                // The stream is checked joined to the prefix because a signature can straddle the
                // seam, e.g. a prefix ending in 'P' and a stream starting 'K', 0x03, 0x04.
                std::vector<uint8_t> placed = prefix;
                placed.insert(placed.end(), stream.begin(), stream.end());
                if (FindZipSignature(placed) >= 0) {
                    continue;
                }
                packed.stream = stream;
                packed.settings = std::string("level ") + std::to_string(level) + ", memLevel " +
                                  std::to_string(memLevel) + ", strategy " + strategyNames[s];
                return;
            }
        }
    }
    Fail(name + ": every deflate setting gives a stream holding a ZIP signature");
}
