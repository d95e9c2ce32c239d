// Feeds arbitrary bytes to a whole start-up and extraction run from a set of floppy disks. The
// input is cut at each kDiskMark: the first piece is the program on disk 1 (its record taken
// from it as the program finds it in its own data), and piece k is disk k's archive file, under
// both of the names that a set may read. The program runs from drive A:, which holds disk 1; at
// each prompt the user inserts whichever disk is asked for, and a disk beyond the set is an empty
// one with the label asked for. Every other box is answered OK. Whatever the set, the run must
// end without touching memory it does not own, and nothing may appear anywhere but in the target
// folder.
#include "fuzz/run_harness.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "platform/host/host_control.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kDiskMark[] = "#KXDISK#";
const size_t kDiskMarkLength = sizeof kDiskMark - 1;
// Beyond this many, the rest of the input is the last disk's file.
const size_t kMostDisks = 16;

size_t gDisks;

std::string DiskFolder(size_t disk) {
    return disk <= gDisks ? "disks/disk" + std::to_string(disk) : "disks/blank";
}

std::string DiskLabel(size_t disk) {
    char label[32];
    std::snprintf(label, sizeof label, "PKBACK# %03zu", disk);
    return label;
}

std::vector<std::string> SplitAtMarks(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces;
    const char* at = reinterpret_cast<const char*>(data);
    const char* end = at + size;
    while (pieces.size() < kMostDisks) {
        const void* mark = memmem(at, static_cast<size_t>(end - at), kDiskMark, kDiskMarkLength);
        if (mark == nullptr) {
            break;
        }
        pieces.emplace_back(at, static_cast<const char*>(mark));
        at = static_cast<const char*>(mark) + kDiskMarkLength;
    }
    pieces.emplace_back(at, end);
    return pieces;
}

void PlacePiece(const std::string& path, const std::string& piece) {
    PlaceFile(path, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
}

// The disk that a disk prompt asks for, or 0 when the box is no disk prompt. Each prompt's text
// holds the number where its format holds the one "%d".
size_t AskedDisk(const std::string& text) {
    if (MessageTable.text == nullptr) {
        return 0;
    }
    for (int id : {MSG_INSERT_DISK, MSG_BAD_DISK_LABEL}) {
        const char* format = GetMessageText(id);
        const char* number = std::strstr(format, "%d");
        if (number == nullptr) {
            continue;
        }
        const size_t length = static_cast<size_t>(number - format);
        if (text.compare(0, length, format, length) == 0) {
            return std::strtoul(text.c_str() + length, nullptr, 10);
        }
    }
    return 0;
}

void AnswerBox();

// Every box takes the next answer, so one is always queued. A disk prompt is satisfied at once,
// which keeps it from coming again: the boxes of a run are bounded by its entries and disks.
void QueueAnswer() {
    HostQueueMessageBoxAnswer(IDOK, AnswerBox);
}

void AnswerBox() {
    QueueAnswer();
    const size_t disk = AskedDisk(HostMessageBoxes().back().text);
    if (disk != 0) {
        HostQueueDisk('A', DiskLabel(disk).c_str(), HarnessPath(DiskFolder(disk)));
    }
}

// Disk k's folder holds its piece as SETUP.ZIP and SETUP.EXE; on disk 1 SETUP.EXE is the program.
void PlaceDisks(const std::vector<std::string>& pieces) {
    gDisks = pieces.size() > 1 ? pieces.size() - 1 : 1;
    PlaceFolder("disks");
    PlaceFolder(DiskFolder(gDisks + 1));
    for (size_t disk = 1; disk <= gDisks; ++disk) {
        const std::string folder = DiskFolder(disk);
        PlaceFolder(folder);
        if (disk < pieces.size()) {
            PlacePiece(folder + "/SETUP.ZIP", pieces[disk]);
        }
        PlacePiece(folder + "/SETUP.EXE", disk == 1 ? pieces[0] : pieces[disk]);
    }
    HostMapDrive('A', HarnessPath(DiskFolder(1)));
    HostSetDriveType('A', DRIVE_REMOVABLE);
    HostSetVolumeLabel('A', DiskLabel(1).c_str());
    std::strcpy(ExtractState.programPath, "A:\\SETUP.EXE");
    QueueAnswer();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitHarness("kolbex-disks-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = SplitAtMarks(data, size);
    BeginInput();
    LoadRecord(reinterpret_cast<const uint8_t*>(pieces[0].data()), pieces[0].size());
    PlaceDisks(pieces);
    RunImage();
    EndInput();
    return 0;
}
