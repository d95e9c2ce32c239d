// What the whole-run fuzzers share: a temporary folder that holds the host drives, the program's
// record taken from its bytes, a start-up and run with the boxes answered, and the check that the
// run wrote nothing outside its target folder.
//
// Each input goes: BeginInput, the files placed and the drives mapped, RunImage, EndInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the temporary folder that every input uses (it goes at exit), named for `name`, which
// tells the fuzzers' folders apart, and the process; first removes the folders of `name` that
// processes now gone left behind.
void InitHarness(const char* name);

// Host path of a path relative to the temporary folder.
std::string HarnessPath(const std::string& relative);

// The records as the program starts, the host layer reset and the temporary folder emptied but
// for drive/, which is drive C:. The run goes into C:\out.
void BeginInput();

// The program reads its record from its data, where the creating tool wrote it: taken from the
// bytes where its marker stands, else the record of an image with no archive.
void LoadRecord(const uint8_t* data, size_t size);

// A file or folder the run may read but must leave as it is, relative to the temporary folder.
void PlaceFile(const std::string& relative, const uint8_t* data, size_t size);
void PlaceFolder(const std::string& relative);

// Start-up and, when it came through, a run into C:\out with the overwrite choice that the image
// sets and the password that a password image asks for; then shutdown.
void RunImage();

// Closes what the run left open and aborts when anything in the temporary folder's whole tree is
// neither under drive/out nor placed and unchanged; then empties the folder.
void EndInput();
