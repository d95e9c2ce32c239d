// Runs the archive-file and output-path operations on the real platform and tells on standard
// output what came of them; the boxes they show are answered by the test script through the UI
// driver:
//   disks_paths_probe disk <program path> <disk> <exe>
//       asks for a disk of a spanned set; prints "opened <disk>: <start of its file>" or
//       "resumed <code>", and exits with that code (0 when opened)
//   disks_paths_probe paths <target folder>
//       runs a fixed table of entry names, hostile ones among them, through what the archive
//       walk does before it writes: compose, make the folders, create the file; prints one line
//       for each name
#include "tests/wine/probe_messages.h"
#include "engine/archive_file.h"
#include "engine/block_io.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/output_path.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct DiskRequest {
    uint16_t disk;
    int exe;
};

int AskForDisk(void* context) {
    const DiskRequest* request = static_cast<const DiskRequest*>(context);
    RequestDisk(request->disk, request->exe);
    return 0;
}

int RunDisk(const char* programPath, const char* disk, const char* exe) {
    std::strncpy(ExtractState.programPath, programPath, sizeof ExtractState.programPath - 1);
    DiskRequest request = {static_cast<uint16_t>(std::atoi(disk)), std::atoi(exe)};
    const int code = RunUnderRecoveryPoint(AskForDisk, &request);
    if (code != 0) {
        std::printf("resumed %d\n", code);
        return code;
    }
    char start[32] = {};
    _lread(ExtractState.archiveFile, start, sizeof start - 1);
    std::printf("opened %d: %s\n", ExtractState.currentDisk, start);
    return 0;
}

// Names as an archive may carry them; the comment says what must become of each.
const char* const kNames[] = {
    "../up1.txt",              // refused: a parent component
    "..\\up2.txt",             // refused
    "a/../../up3.txt",         // refused
    "a\\..\\..\\up4.txt",      // refused
    "../d1/",                  // refused folder
    "/../up5.txt",             // refused
    ".. /up6.txt",             // refused: trimmed into a parent component
    "a/.../up7.txt",           // refused
    "CON",                     // refused: a device
    "a/nul.txt",               // refused: a device, even with an extension
    "COM1.log",                // refused
    "LPT1/",                   // refused folder
    "/abs.txt",                // out\abs.txt
    "\\\\srv\\share\\unc.txt", // out\srv\share\unc.txt: the empty level names nothing
    "C:\\Windows\\drv.txt",    // inside out: the drive letter is only a name there
    "x:stream",                // inside out
    "tr. . ",                  // out\tr
    "ctl\x01.txt",             // the platform refuses the name
    "ok/inside.txt",           // out\ok\inside.txt
    "ok/sub/",                 // out\ok\sub
    "//dbl.txt",               // out\dbl.txt: the empty level names nothing
};

int ProcessName(void* context) {
    const char* name = static_cast<const char*>(context);
    std::strcpy(ExtractState.entryName, name);
    std::strcpy(ExtractState.outputPath, name);
    size_t length = std::strlen(name);
    if (length > 0 && (name[length - 1] == '/' || name[length - 1] == '\\')) {
        return CreateOutputFolders() ? 1 : 0;
    }
    if (!ComposeOutputPath() || !CreateOutputFolders()) {
        return 0;
    }
    HFILE file = _lcreat(ExtractState.entryName, 0);
    if (file == HFILE_ERROR) {
        return -1;
    }
    _lwrite(file, "x", 1);
    _lclose(file);
    return 1;
}

int RunPaths(const char* target) {
    std::strncpy(ExtractState.targetFolder, target, sizeof ExtractState.targetFolder - 1);
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        const int result = RunUnderRecoveryPoint(ProcessName, const_cast<char*>(kNames[i]));
        const char* outcome = result == 1    ? "accepted"
                              : result == 0  ? "refused"
                              : result == -1 ? "not created"
                                             : "unwound";
        std::printf("%zu %s\n", i, outcome);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Plain line feeds, so that the test scripts read the lines as written.
    _setmode(_fileno(stdout), _O_BINARY);
    int result = 64;
    ExtractState.currentDisk = 1;
    if (!LoadMessageTable()) {
        result = 65;
    } else if (argc == 5 && std::strcmp(argv[1], "disk") == 0) {
        result = RunDisk(argv[2], argv[3], argv[4]);
    } else if (argc == 3 && std::strcmp(argv[1], "paths") == 0) {
        result = RunPaths(argv[2]);
    } else {
        std::fprintf(stderr,
                     "usage: disks_paths_probe disk <path> <disk> <exe> | paths <folder>\n");
    }
    std::fflush(stdout);
    return result;
}
