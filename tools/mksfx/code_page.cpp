#include "tools/mksfx/code_page.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace {

// The character set the user types in. A process in the C locale is told nothing, and a text with
// bytes above 0x7F then comes from a UTF-8 terminal far more often than from anything else.
std::string UserCharacterSet() {
    std::string set = nl_langinfo(CODESET);
    return set == "ANSI_X3.4-1968" || set.empty() ? "UTF-8" : set;
}

bool Convert(iconv_t converter, std::string& text) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string converted(text.size() * 4 + 4, '\0');
    char* in = &text[0];
    size_t inLeft = text.size();
    char* out = &converted[0];
    size_t outLeft = converted.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
        return false;
    }
    converted.resize(converted.size() - outLeft);
    text = converted;
    return true;
}

// A single code page is a range of one.
const struct {
    uint32_t first, last;
} kAnsiCodePages[] = {{874, 874}, {932, 932}, {936, 936}, {949, 949}, {950, 950}, {1250, 1258}};

} // namespace

bool IsAnsiCodePage(uint64_t codePage) {
    for (const auto& range : kAnsiCodePages) {
        if (codePage >= range.first && codePage <= range.last) {
            return true;
        }
    }
    return false;
}

std::string AnsiCodePages() {
    std::string list;
    for (const auto& range : kAnsiCodePages) {
        list += (list.empty() ? "" : ", ") + std::to_string(range.first);
        if (range.last != range.first) {
            list += "-" + std::to_string(range.last);
        }
    }
    return list;
}

bool ConvertTexts(ImageTexts& texts, uint32_t codePage, std::string& error) {
    std::string target = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open(target.c_str(), UserCharacterSet().c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // The command line lets only the ANSI code pages through, and glibc converts to each of
        // them: this is for a C library that lacks one, or one that could not load its table.
        error = "--codepage " + std::to_string(codePage) + ": this system cannot convert to " +
                "that code page from " + UserCharacterSet();
        return false;
    }
    struct {
        std::string* text;
        const char* option;
    } fields[] = {{&texts.folder, "--folder"},
                  {&texts.message, "--message"},
                  {&texts.title, "--title"},
                  {&texts.creation, "--creation"}};
    for (const auto& field : fields) {
        if (!Convert(converter, *field.text)) {
            error = std::string(field.option) + ": the text cannot be written in code page " +
                    std::to_string(codePage);
            iconv_close(converter);
            return false;
        }
    }
    iconv_close(converter);
    return true;
}

bool ShowInCodePage(const std::string& bytes, uint32_t codePage, std::string& shown) {
    std::string source = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open(UserCharacterSet().c_str(), source.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    shown = bytes;
    bool converted = Convert(converter, shown);
    iconv_close(converter);
    return converted;
}
