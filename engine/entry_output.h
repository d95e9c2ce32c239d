// Writes one file entry of the archive to its output file: the stored copy or the Deflate stream,
// the last partial block, the entry's DOS date and time, and the CRC-32 check.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// Writes the current entry, whose data the archive file stands at. Returns only when the file was
// written and its CRC-32 matched; every failure unwinds to the recovery point.
void ExtractEntry();

// Copies the current entry's stored data to the output file through the output blocks, as many
// bytes at a time as the input block holds and the output block has room for: the same blocks,
// CRC, progress and polls as inflated data.
void CopyStoredData();
