// One whole extraction, natively: the engine's start-up and one run over an image that mksfx made,
// through the host platform layer, into a real folder. engine_native_bench.sh times it against
// Info-ZIP unzip; it is built twice, once as the product's code is built and once at -O2.
//   engine_run_bench stub FILE            writes a stub that mksfx takes (the parameter record in
//                                         a minimal PE32+ image)
//   engine_run_bench run ROOT IMAGE OUT   maps ROOT as drive C:, runs C:\IMAGE into C:\OUT
// A run prints nothing when it succeeds; its exit code is the run's code.
#include "engine/archive_walk.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/engine_run_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

char FormatBuffer[FORMAT_BUFFER_SIZE];
char CustomTitle[CUSTOM_TITLE_SIZE];
char CreationText[CREATION_TEXT_SIZE];

int StartBody(void*) {
    InitEngine();
    return 0;
}

// The product finds its parameter record in its own loaded image; here it is copied from the
// stub part of the file, which is all that has to be read for it.
bool LoadParameterRecord(const std::string& imagePath) {
    std::ifstream in(imagePath, std::ios::binary);
    std::string head(64 << 10, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const std::string marker(reinterpret_cast<const char*>(ParameterRecord.marker),
                             sizeof ParameterRecord.marker);
    const size_t at = head.find(marker);
    if (at == std::string::npos || at + sizeof ParameterRecord > head.size()) {
        return false;
    }
    std::memcpy(&ParameterRecord, head.data() + at, sizeof ParameterRecord);
    return true;
}

void PrintBoxes() {
    for (const HostMessageBox& box : HostMessageBoxes()) {
        std::fprintf(stderr, "box: %s\n", box.text.c_str());
    }
}

int RunImage(const std::string& root, const std::string& image, const std::string& out) {
    HostReset();
    HostMapDrive('C', root);
    if (!LoadParameterRecord(root + "/" + image)) {
        std::fprintf(stderr, "no parameter record in %s\n", image.c_str());
        return 65;
    }
    std::snprintf(ExtractState.programPath, sizeof ExtractState.programPath, "C:\\%s",
                  image.c_str());
    UiState.customTitle = CustomTitle;
    UiState.creationText = CreationText;
    MessageTable.formatBuffer = FormatBuffer;
    const int started = RunUnderRecoveryPoint(StartBody, nullptr);
    if (started != 0) {
        PrintBoxes();
        return started;
    }
    std::snprintf(ExtractState.targetFolder, sizeof ExtractState.targetFolder, "C:\\%s",
                  out.c_str());
    ProgressState.bytesDone = 0;
    ProgressState.bytesAtUpdate = 0;
    ExtractState.fileCount = 0;
    const int code = RunExtraction();
    ShutdownEngine();
    if (code != 0) {
        PrintBoxes();
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "stub") == 0) {
        WriteHostFile(argv[2], MakeTestStub());
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "run") == 0) {
        return RunImage(argv[2], argv[3], argv[4]);
    }
    std::fprintf(stderr, "usage: engine_run_bench stub FILE | run ROOT IMAGE OUT\n");
    return 64;
}
