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

// Code pages of Unicode: the program's texts and names are single bytes or double bytes of an
// ANSI code page, which none of these is.
const char* UnicodeCodePage(uint32_t codePage) {
    switch (codePage) {
    case 1200:
        return "UTF-16";
    case 1201:
        return "UTF-16 big-endian";
    case 12000:
        return "UTF-32";
    case 12001:
        return "UTF-32 big-endian";
    case 65000:
        return "UTF-7";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

bool ConvertTexts(ImageTexts& texts, uint32_t codePage, std::string& error) {
    if (const char* unicode = UnicodeCodePage(codePage)) {
        error = "--codepage " + std::to_string(codePage) + " is " + unicode +
                ", not a code page the program can use: it shows its texts in the ANSI code "
                "page of the Windows it runs on, such as 1252 (Western) or 1251 (Cyrillic)";
        return false;
    }
    std::string target = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open(target.c_str(), UserCharacterSet().c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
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
