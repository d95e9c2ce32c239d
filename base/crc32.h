// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320), shared by the stub self-check, the
// check of every written entry and the keys of the traditional decryption.
#pragma once

#include <cstdint>

enum : uint32_t {
    CRC_SLICES = 8, // bytes that UpdateCrc takes in one step
};

struct CrcStateData {
    // Entry n is the register after the byte value n went into a register of 0: the table that
    // every CRC step of the program uses, the decryption's key steps included.
    uint32_t table[256];
    // sliceTable[k][n] is table[n] carried on through k + 1 more zero bytes. Built at start-up
    // from table, so that UpdateCrc can take eight bytes in one step.
    uint32_t sliceTable[CRC_SLICES - 1][256];
    uint32_t value;
};
extern CrcStateData CrcState;

// Fills CrcState.table and CrcState.sliceTable; engine start-up calls it once.
void BuildCrcTable();
// Feeds n bytes through CrcState.value; the caller presets it to 0xFFFFFFFF and complements it.
void UpdateCrc(const void* data, uint32_t n);
