#include "tools/respack/generated_source.h"

#include "tools/respack/resource_lexer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char kBanner[] =
    "// Made by respack from the files in resources/ at every build; do not edit.\n";

std::string HeaderText(const std::vector<GeneratedRecord>& records) {
    std::ostringstream out;
    out << kBanner << "#pragma once\n\n#include <cstdint>\n";
    for (const GeneratedRecord& record : records) {
        out << "\n// " << record.comment << "\n";
        out << "struct " << record.typeName << " {\n";
        for (const GeneratedArray& array : record.arrays) {
            out << "    " << array.elementType << " " << array.name << "[" << array.values.size()
                << "]; // " << array.comment << "\n";
        }
        out << "};\n";
        out << "extern const " << record.typeName << " " << record.objectName << ";\n";
    }
    return out.str();
}

void PutRecordDefinition(std::ostringstream& out, const GeneratedRecord& record) {
    out << "\nconst " << record.typeName << " " << record.objectName << " = {\n";
    for (const GeneratedArray& array : record.arrays) {
        bool bytes = array.elementType == "uint8_t";
        size_t perLine = bytes ? 12 : 8;
        out << "    {\n";
        for (size_t i = 0; i < array.values.size(); ++i) {
            out << (i % perLine == 0 ? "        " : " ");
            char value[16];
            std::snprintf(value, sizeof value, bytes ? "0x%02X," : "%u,",
                          static_cast<unsigned>(array.values[i]));
            out << value;
            if (i % perLine == perLine - 1 || i + 1 == array.values.size()) {
                out << "\n";
            }
        }
        out << "    },\n";
    }
    out << "};\n";
}

std::string SourceText(const std::vector<GeneratedRecord>& records) {
    std::ostringstream out;
    out << kBanner << "#include \"" << records.front().baseName << ".h\"\n";
    for (const GeneratedRecord& record : records) {
        PutRecordDefinition(out, record);
    }
    return out.str();
}

bool WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

} // namespace

void WriteGeneratedRecord(const std::string& folder, const GeneratedRecord& record) {
    WriteGeneratedRecords(folder, std::vector<GeneratedRecord>{record});
}

void WriteGeneratedRecords(const std::string& folder, const std::vector<GeneratedRecord>& records) {
    if (records.empty()) {
        Fail("no record to write");
    }
    const std::string base = folder + "/" + records.front().baseName;
    const std::string names[2] = {base + ".h", base + ".cpp"};
    const std::string texts[2] = {HeaderText(records), SourceText(records)};
    for (int i = 0; i < 2; ++i) {
        if (!WriteWhole(names[i] + ".tmp", texts[i])) {
            std::remove((names[0] + ".tmp").c_str());
            std::remove((names[1] + ".tmp").c_str());
            Fail("cannot write " + names[i]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (std::rename((names[i] + ".tmp").c_str(), names[i].c_str()) != 0) {
            Fail("cannot write " + names[i]);
        }
    }
}
