// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320), shared by the stub self-check, the
// check of every written entry and the keys of the traditional decryption.
#pragma once

#include <cstdint>

struct CrcStateData {
    uint32_t table[256];
    uint32_t value;
};
extern CrcStateData CrcState;

uint32_t MakeCrcEntry(uint32_t n);
void BuildCrcTable();
// Feeds n bytes through CrcState.value; the caller presets it to 0xFFFFFFFF and complements it.
void UpdateCrc(const void* data, uint32_t n);
