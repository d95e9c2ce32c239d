#include "base/records.h"

// Everything but the marker is the creating tool's to fill; a stub it has not completed keeps
// completeMark 0.
ParameterRecordData ParameterRecord = {
    {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, {}, 0, 0, {}, 0,
};

uint8_t SignatureTails[SIG_COUNT][3] = {
    {'K', 0x03, 0x04}, {'K', 0x01, 0x02}, {'K', 0x05, 0x06}, {'K', 0x07, 0x08}, {'K', '0', '0'},
};

uint8_t ZipSignatures[SIG_COUNT][4];

void AssembleSignatures() {
    for (int i = 0; i < SIG_COUNT; ++i) {
        ZipSignatures[i][0] = 'P';
        ZipSignatures[i][1] = SignatureTails[i][0];
        ZipSignatures[i][2] = SignatureTails[i][1];
        ZipSignatures[i][3] = SignatureTails[i][2];
    }
}
