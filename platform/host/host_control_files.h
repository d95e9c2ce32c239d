// Test control of the host layer, part of host_control.h: files, searching, folders, drives and
// volume labels (host_files.cpp). After a reset no drive is mapped, every handle is closed and the
// current folder is empty.
#pragma once

#include "platform/host/host_win32.h"

#include <string>

// Drive map. A drive letter (either case) or a "\\server\share" root stands for a host folder;
// '\' and '/' both separate below it. A drive is mapped as DRIVE_FIXED with no volume label.
void HostMapDrive(char letter, const std::string& hostFolder);
void HostMapShare(const std::string& uncRoot, const std::string& hostFolder);
// The type GetDriveTypeA answers for a mapped drive; an unmapped one answers DRIVE_NO_ROOT_DIR.
void HostSetDriveType(char letter, UINT type);
// The label GetVolumeInformationA reads; null: the drive holds no readable volume (no disk).
// A test changes it, and remaps the drive, between prompts to swap a disk.
void HostSetVolumeLabel(char letter, const char* label);
// A disk swap while the program waits at a prompt: each volume read of the drive first puts the
// next queued disk in (its label, null for none, and the host folder it holds), then reads.
void HostQueueDisk(char letter, const char* label, const std::string& hostFolder);
// How often GetVolumeInformationA was called since the last reset.
int HostVolumeReadCount();

// The host path that a Windows path stands for, or "" when no mapped root holds it. Relative
// paths count from the current folder.
std::string HostPathOf(const std::string& windowsPath);

// Disk full: the nth _lwrite from now (1 = the next one) writes at most `room` bytes and every
// later one writes nothing, each answering the count it wrote. 0 turns the injector off.
void HostDiskFullAt(int nth, UINT room);
// The nth _lread from now answers HFILE_ERROR (-1) and reads nothing. 0 turns it off.
void HostFailReadAt(int nth);
// Another program at work beside this one: `action` runs once, just before the next
// CreateDirectoryA does anything (for instance it makes that folder itself). nullptr: none.
void HostBeforeNextCreateDirectory(void (*action)());

// Handles that _lopen/_lcreat gave out and _lclose has not closed, with the searches that
// FindFirstFileA began and FindClose has not ended.
int HostOpenFileCount();
// Counts of calls since the last reset.
int HostWriteCallCount();
int HostReadCallCount();
int HostFindCallCount(); // FindFirstFileA, the probe of a path
