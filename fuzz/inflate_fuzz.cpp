// Feeds arbitrary bytes to the decoder, as an entry's data and as a packed table in memory.
// Whatever the input, decoding must end without touching memory outside the host's buffers; and
// whenever zlib decodes the input as a whole stream, the decoder must agree byte for byte.
#include "base/failure.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"
#include "platform/host/host_control.h"
#include "tests/support/inflate_memory_hooks.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// zlib's view: the output when the input holds one complete stream that zlib accepts, else
// nothing. zlib refuses distances before the stream's start, so its accepted streams never
// depend on the window's earlier contents.
bool InflateWithZlib(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        return false;
    }
    static std::vector<uint8_t> room(1 << 21);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = room.data();
    z.avail_out = static_cast<uInt>(room.size());
    const int result = inflate(&z, Z_FINISH);
    out.assign(room.data(), room.data() + z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HostReset();
    const int liveBefore = HostLiveAllocations();

    const InflateTestRun sink = InflateToSink(data, size);
    std::vector<uint8_t> expected;
    if (InflateWithZlib(data, size, expected)) {
        if (sink.result != INFLATE_OK || sink.output != expected) {
            std::abort();
        }
    }

    // A memory target smaller than the output: the rest must be dropped, never written.
    const size_t targetSize = size == 0 ? 0 : data[0] * 8u;
    const InflateTestRun target = InflateToTarget(data, size, targetSize);
    if (target.result != sink.result) {
        std::abort();
    }
    if (HostLiveAllocations() != liveBefore) {
        std::abort();
    }
    return 0;
}
