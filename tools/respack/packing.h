// Packing a resource as one raw Deflate stream (no zlib or gzip framing) that holds no complete
// ZIP signature, since none may stand anywhere in the program's own image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackedResource {
    std::vector<uint8_t> stream;
    std::string settings; // the deflate settings that gave it, for the build log
};

// Offset of the first complete ZIP signature in the bytes, or -1 when there is none.
long FindZipSignature(const std::vector<uint8_t>& bytes);

// Packs data at the strongest setting whose stream, placed right after prefix (the bytes that
// precede it in the program's data), forms no ZIP signature. Each candidate is unpacked again and
// compared. Ends the program with a message when no setting gives a clean stream.
void PackResource(const std::string& name, const std::vector<uint8_t>& data,
                  const std::vector<uint8_t>& prefix, PackedResource& packed);
