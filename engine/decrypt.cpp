#include "engine/decrypt.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "engine/archive_file.h"

void InitKeys(const char* password) {
    CipherKeys.key0 = 0x12345678;
    CipherKeys.key1 = 0x23456789;
    CipherKeys.key2 = 0x34567890;
    // The password's bytes go in as typed: no code-page conversion, no change of case.
    for (const char* p = password; *p != '\0'; ++p) {
        UpdateKeys(static_cast<uint8_t>(*p));
    }
}

void DecryptBytes(uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t plain = static_cast<uint8_t>(data[i] ^ KeystreamByte());
        data[i] = plain;
        UpdateKeys(plain);
    }
}

int TestCryptHeader(const uint8_t* header) {
    uint8_t plain[CRYPT_HEADER_SIZE];
    for (uint32_t i = 0; i < CRYPT_HEADER_SIZE; ++i) {
        plain[i] = header[i];
    }
    InitKeys(ExtractState.password);
    DecryptBytes(plain, CRYPT_HEADER_SIZE);
    // An entry streamed with a data descriptor had no CRC when its header was written, so its
    // header carries the time's high byte instead.
    const LocalHeader& local = ExtractState.localHeader;
    const uint8_t check = ExtractState.dataDescriptor ? static_cast<uint8_t>(local.modTime >> 8)
                                                      : static_cast<uint8_t>(local.crc >> 24);
    return plain[CRYPT_HEADER_SIZE - 1] == check ? 0 : -1;
}

int VerifyEntryPassword() {
    if (ExtractState.password == nullptr) {
        return 0;
    }
    // Data too short to hold the encryption header: taking the header from it would run the size
    // below zero and decrypt the archive's next records into the file.
    if (ExtractState.localHeader.compressedSize < CRYPT_HEADER_SIZE) {
        FailRead(RDERR_CRYPT_HEADER);
    }
    // The header is entry data, which a spanning tool may cut at a disk's end: what the current
    // disk lacks comes from the next, as for a refill.
    uint8_t header[CRYPT_HEADER_SIZE];
    for (uint32_t got = 0; got < CRYPT_HEADER_SIZE;) {
        got += ReadEntryData(header + got, CRYPT_HEADER_SIZE - got, RDERR_CRYPT_HEADER);
    }
    ExtractState.localHeader.compressedSize -= CRYPT_HEADER_SIZE;
    return TestCryptHeader(header) == 0 ? 1 : 0;
}
