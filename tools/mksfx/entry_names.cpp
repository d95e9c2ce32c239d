#include "tools/mksfx/entry_names.h"

#include "tools/mksfx/code_page.h"

#include <algorithm>
#include <cstdio>

namespace {

enum : uint16_t {
    FLAG_UTF8 = 0x800,
};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::vector<std::string> Components(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (IsSeparator(c)) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameWord(const std::string& text, size_t n, const char* word) {
    size_t i = 0;
    for (; i < n && word[i] != '\0'; ++i) {
        if (UpperAscii(text[i]) != word[i]) {
            return false;
        }
    }
    return i == n && word[i] == '\0';
}

// The program's own judgement of a device name, byte for byte: the part before the first '.' or
// ':' with its trailing blanks left off, also when an extension or a stream follows; the
// superscript digits of code page 1252 count as digits.
bool IsDeviceName(const std::string& component) {
    size_t base = 0;
    while (base < component.size() && component[base] != '.' && component[base] != ':') {
        ++base;
    }
    while (base > 0 && component[base - 1] == ' ') {
        --base;
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (SameWord(component, base, device)) {
            return true;
        }
    }
    if (base != 4 || !(SameWord(component, 3, "COM") || SameWord(component, 3, "LPT"))) {
        return false;
    }
    unsigned char digit = static_cast<unsigned char>(component[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Windows drops trailing dots and blanks, so such a component could become ".." or nothing; the
// program passes over the name. A lone "." is the folder itself.
bool IsDotsAndBlanks(const std::string& component) {
    return !component.empty() && component != "." &&
           component.find_first_not_of(". ") == std::string::npos;
}

// Why the program passes over the name, or "" when it does not.
std::string PassedOver(const std::string& name) {
    for (const std::string& part : Components(name)) {
        if (part == "..") {
            return "a '..' component";
        }
        if (IsDotsAndBlanks(part)) {
            return "a component of dots and blanks alone ('" + part + "')";
        }
        if (IsDeviceName(part)) {
            return "a Windows device name ('" + Printable(part) + "')";
        }
    }
    return "";
}

// What in the name Windows cannot create, or "" when nothing.
std::string Uncreatable(const std::string& name) {
    for (const std::string& part : Components(name)) {
        char letter = static_cast<char>(part.empty() ? 0 : part[0] | 0x20);
        if (part.size() == 2 && part[1] == ':' && letter >= 'a' && letter <= 'z') {
            return "names the drive '" + part + "' as a folder, which Windows cannot make";
        }
    }
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", byte);
            return std::string("holds the control character ") + shown +
                   ", which Windows does not allow in a name";
        }
        if (std::string("<>:\"|?*").find(c) != std::string::npos) {
            return std::string("holds '") + c + "', which Windows does not allow in a name";
        }
    }
    return "";
}

unsigned char ByteAt(const std::string& text, size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// Length of the UTF-8 sequence at `at`, or 0 when none stands there: no overlong form, no
// surrogate, nothing beyond U+10FFFF.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    unsigned char lead = ByteAt(text, at);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((ByteAt(text, at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Where the lead byte alone does not rule them out, the second byte does.
    unsigned char second = ByteAt(text, at + 1);
    bool outside = (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                   (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F);
    return outside ? 0 : length;
}

// Bytes above 0x7F that are all UTF-8: what a writer on a UTF-8 system stores, flagged or not. A
// name in a code page (0xE9 for e acute in 1252, 0x82 in 850) is hardly ever valid UTF-8 as well.
bool IsUtf8BeyondAscii(const std::string& name) {
    bool beyond = false;
    for (size_t at = 0; at < name.size();) {
        size_t length = Utf8SequenceAt(name, at);
        if (length == 0) {
            return false;
        }
        beyond = beyond || length > 1;
        at += length;
    }
    return beyond;
}

bool HasHighBytes(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
}

std::string Renamed(const std::string& name, uint32_t codePage) {
    std::string shown;
    if (!ShowInCodePage(name, codePage, shown)) {
        return "under another name";
    }
    return "as '" + Printable(shown) + "' (in code page " + std::to_string(codePage) + ")";
}

} // namespace

std::vector<std::string> NameWarnings(const ZipArchive& archive, uint32_t codePage) {
    std::vector<std::string> warnings;
    for (size_t index : archive.fileOrder) {
        const ZipEntry& e = archive.entries[index];
        const std::string& name = e.localName;
        std::string entry = "warning: entry '" + Printable(name) + "' ";
        bool flagged = ((e.flags | e.localFlags) & FLAG_UTF8) != 0;
        std::string why = PassedOver(name);
        if (!why.empty()) {
            warnings.push_back(entry +
                               "will not be unzipped: the program passes over a name with " + why);
        } else if (!(why = Uncreatable(name)).empty()) {
            warnings.push_back(entry + why + ": the program will stop unzipping at this entry");
        } else if (flagged ? HasHighBytes(name) : IsUtf8BeyondAscii(name)) {
            warnings.push_back(entry +
                               "is named in UTF-8; the program reads names in the Windows code "
                               "page and will write it " +
                               Renamed(name, codePage));
        }
    }
    return warnings;
}
