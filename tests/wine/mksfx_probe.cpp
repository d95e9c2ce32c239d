// A small stub for the creating tool's tests: it carries the parameter record in its data, as the
// product does, and checks its own image the way start-up does, on the real platform.
//   mksfx_probe         prints the record as it sees it in memory, then "crc ok" (or "crc none"
//                       for an image without a stub CRC) and "entry <0|1>"; exits 0 when both
//                       checks pass, 3 when the entry point differs
// A failed CRC check shows the header-corrupt box and exits with JUMP_ABORT.
#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/records.h"
#include "engine/self_check.h"

#include <cstdio>

namespace {

void PrintRecord() {
    const ParameterRecordData& r = ParameterRecord;
    std::printf(
        "complete %u\npayload %lu\nconfig %lu\nend %lu\ntotal %lu\nflags 0x%lx\n", r.completeMark,
        static_cast<unsigned long>(r.payloadOffset), static_cast<unsigned long>(r.configOffset),
        static_cast<unsigned long>(r.endRecordOffset),
        static_cast<unsigned long>(r.totalUncompressed), static_cast<unsigned long>(r.flags));
}

int CheckCrc(void*) {
    if (ParameterRecord.stubCrc == 0) {
        std::printf("crc none\n");
        return 0;
    }
    CheckStubCrc(ParameterRecord.payloadOffset, ParameterRecord.stubCrc, ParameterRecord.marker);
    std::printf("crc ok\n");
    return 0;
}

} // namespace

int main() {
    GetModuleFileNameA(nullptr, ExtractState.programPath, sizeof ExtractState.programPath);
    PrintRecord();
    std::fflush(stdout);
    BuildCrcTable();
    ExtractState.archiveFile = _lopen(ExtractState.programPath, OF_READ | OF_SHARE_DENY_WRITE);
    int code = RunUnderRecoveryPoint(CheckCrc, nullptr);
    if (code != 0) {
        std::printf("crc failed\n");
        return code;
    }
    int entry = CheckEntryPoint();
    std::printf("entry %d\n", entry);
    _lclose(ExtractState.archiveFile);
    return entry ? 0 : 3;
}
