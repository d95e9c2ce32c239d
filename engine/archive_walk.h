// One extraction run over the whole attached archive: the run's recovery point, and the strictly
// sequential walk that reads one signature after another and acts on each record.
#pragma once

#include <cstdint>

// Answers 0 when the walk came to its end, JUMP_CANCEL when the user chose Cancel at the overwrite
// question, JUMP_ABORT after any other failure or abort. Never fails in any other way.
int RunExtraction();

// Reads and acts on records from the archive's current position until a record ends the walk.
void WalkArchive();

// The archive stands right after a local header's signature.
void ProcessLocalEntry();

// The archive stands right after a central header's signature.
void SkipCentralHeader();

// The archive stands right after the end record's signature. Answers 0.
int SkipEndRecord();

// Reads exactly n bytes of the archive into buffer and puts a NUL after them, so the buffer must
// hold n + 1 bytes. A short read is reported as RDERR_NAME.
void ReadExact(uint32_t n, void* buffer);
