// Shared set-up of the block-layer tests: the host layer reset, the message table, the CRC table
// and the engine's buffers zero-filled as start-up leaves them, and a drive T: over a fresh host
// folder for archives and output files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A new empty host folder mapped as T:, and the buffers reset.
std::string StartBlockIoTest();

void WriteHostFile(const std::string& path, const Bytes& bytes);
Bytes ReadHostFile(const std::string& path);

// Opens T:\<name> as the archive and creates T:\<output> as the output file, in file mode.
void OpenEntryFiles(const char* archiveName, uint32_t offset, const char* outputName);
void CloseEntryFiles();

// Copies (with the entry output's own stored copy) or decodes the current entry's data (method 0
// or 8) to the output file as an entry is written, ending with the last partial block. Answers the
// decoder's result (0 for a copy).
int WriteCurrentEntry(int method);
