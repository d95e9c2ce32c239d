// Writing a packed resource as a generated C++ header and source: one constant record of
// fixed-size arrays, so that its parts lie in the program's data one right after the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedArray {
    std::string elementType; // "uint32_t" or "uint8_t"
    std::string name;
    std::vector<uint32_t> values;
    std::string comment;
};

struct GeneratedRecord {
    std::string baseName;   // file name without extension
    std::string typeName;   // the record's type
    std::string objectName; // the constant with external linkage
    std::string comment;    // why the record exists, for the header
    std::vector<GeneratedArray> arrays;
};

// Writes baseName.h and baseName.cpp into folder; each file appears whole or not at all.
// Ends the program with a message when a file cannot be written.
void WriteGeneratedRecord(const std::string& folder, const GeneratedRecord& record);

// The same for several records in one pair of files, named by the first record's baseName, so
// that every build which compiles the message table also gets the records packed beside it.
void WriteGeneratedRecords(const std::string& folder, const std::vector<GeneratedRecord>& records);
