// Where an entry goes: its name turned into a path under the target folder, the folders that path
// needs, and the question whether an existing file may be overwritten. Probing and making a
// folder serve the shell as well.
#pragma once

#include "base/path_text.h"

#include <cstdint>

enum : uint32_t {
    OUTPUT_PATH_MAX = 263,       // characters of any path built here, without the NUL
    FOLDER_WORK_PATH_SIZE = 520, // the copy that CreateOutputFolders cuts level by level
    OVERWRITE_QUESTION_SIZE = 320,
};

// 0 when something (a file or a folder) exists at path, 1 when nothing does. When isFolder is not
// null and a folder is found, 0x10 is stored there; otherwise it is left alone.
int ProbePath(const char* path, uint32_t* isFolder);

// 0 when the folder was made, 1 when not (also when it existed already).
int CreateFolder(const char* path);

// 1 when the drive named by the path's first character exists, else 0.
int IsDriveValid(const char* path);

// Turns ExtractState.entryName into the file's full output path; 0 when the entry is refused.
int ComposeOutputPath();

// Makes the folders that ExtractState.entryName needs, from the top; 0 when the entry is refused.
// A drive that does not exist, or a folder that cannot be made, fails with a report.
int CreateOutputFolders();

// The file of ExtractState.entryName could not be created. When folders were taken as known to
// exist without a probe, they are forgotten and every level is probed and made again (a failure
// to make one is reported and unwinds); answers 1 then, so that the create is tried once more.
// Answers 0 when nothing was taken as known: the failure stands.
int RemakeKnownFolders();

// 1 when the file may be written, 0 when it is to be passed over. Cancel unwinds with JUMP_CANCEL.
int ConfirmOverwrite();
