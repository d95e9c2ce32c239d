// What an interrupted run leaves behind: the temporary file (or the spanned set's temporary
// folder) that was being written. On SIGINT, SIGTERM and SIGHUP it is removed, then the signal
// ends the process as it would have without the tool's handler.
#pragma once

#include <signal.h>

#include <string>

// Installs the handler for the three signals, except for a signal that was ignored when the
// tool started (a job started with nohup, or in the background of a script, keeps ignoring it).
void RemoveTemporariesOnInterrupt();

// The three signals held back, so that a temporary made or removed meanwhile is never unknown to
// the handler: what comes in the meantime is handled at ReleaseInterrupts.
void HoldInterrupts(sigset_t& saved);
void ReleaseInterrupts(const sigset_t& saved);

enum TemporaryKind : int {
    TEMPORARY_FILE = 0,
    TEMPORARY_FOLDER = 1, // removed with everything in it
};
// One temporary of each kind is known at a time; call both with the interrupts held.
void KeepTemporary(TemporaryKind kind, const std::string& path);
void ForgetTemporary(TemporaryKind kind);

// Removes a folder and everything in it, using only calls that a signal handler may make.
void RemoveFolderTree(const char* path);
