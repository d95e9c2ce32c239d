// One whole raw Deflate stream, block after block, from the input hook through the window into
// the host's output.
#pragma once

#include "inflate/huff_table.h"

// Decodes the stream that NextInputByte delivers from its first byte. Answers INFLATE_OK after
// the final block, else the code of the first block that failed; then the bytes still in the
// window are not handed on.
int InflateStream();
