// The block layer between the archive file, the Deflate decoder and the output file: the engine's
// side of the decoder's hooks. Input comes from the archive in refills, decrypted and crossing to
// the next disk of a set; output leaves in 2048-byte blocks that are counted, checksummed, written
// and followed by a poll for the user's abort. In memory mode the same hooks unpack a packed table
// into a buffer.
#pragma once

#include "base/io_buffers.h"
#include "inflate/inflate_hooks.h"

#include <cstdint>

// Readies the hooks for one entry written to ExtractState.outputFile: the next input request
// refills, the output block starts empty, and every output byte goes to the file. Every file
// output starts here, so a zero-filled IoBuffers never drops output.
void StartFileOutput();

// Writes the bytes waiting in the output block (a file's last, shorter block): CRC, write and the
// same test and poll as a full block, but not counted as progress.
void FlushLastOutputBlock();

// Unpacks one packed stream held in memory into target, of which nothing past targetSize bytes is
// ever written; what the stream would unpack beyond that is dropped. No file, CRC or progress is
// touched. Answers InflateStream's result.
int UnpackToMemory(const uint8_t* packed, uint32_t packedLength, uint8_t* target,
                   uint32_t targetSize);
