// What an interrupted run leaves behind: the temporary file and the spanned set's temporary
// folder that were being written. On SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal that
// ends the process by default and comes from outside it (interrupt.cpp lists them) they are
// removed, then the signal ends the process as it would have without the tool's handler, with a
// core where the signal makes one. That includes SIGPIPE (a pipe OUTPUT whose reader went away
// while the set waits in its temporary folder) and SIGXFSZ (a file size limit).
#pragma once

#include <string>

// Installs the handler for these signals where their action is the default one: a signal that
// was ignored when the tool started (a job started with nohup, or in the background of a script)
// stays ignored.
void RemoveTemporariesOnInterrupt();

enum TemporaryKind : int {
    TEMPORARY_FILE = 0,
    TEMPORARY_FOLDER = 1, // removed with everything in it
};

// One temporary of each kind at a time. Each of these runs with the signals held back, so
// that the handler never meets a temporary it does not know of: what comes in the meantime is
// handled when they are let through again.

// Makes a temporary from path, a pattern ending in XXXXXX, which receives its name. A file
// answers its descriptor, open for writing, a folder 0; -1 with errno when it cannot be made.
int MakeTemporary(TemporaryKind kind, std::string& path);
// Renames the file temporary over target; when the rename fails, removes it. False with the
// rename's errno when it failed. A set's folder moves with MoveTemporaries.
bool MoveTemporaryFile(const std::string& path, const std::string& target);
// The folder temporary moved over `folderTarget` (absent, or an empty folder whose owner and
// permissions the temporary takes), then, unless `file` is empty, the file temporary over
// `fileTarget`, as one step: when the file cannot be moved the folder is taken out again, and an
// empty folder that stood there is made again with its permissions and owner. On failure both
// temporaries are gone, `failed` says which move failed and errno why.
bool MoveTemporaries(const std::string& folder, const std::string& folderTarget,
                     const std::string& file, const std::string& fileTarget, TemporaryKind& failed);
// Removes the temporary.
void RemoveTemporary(TemporaryKind kind, const std::string& path);
