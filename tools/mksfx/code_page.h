// The texts of an image are typed in the user's character set (UTF-8 on Linux) and shown by the
// program in a Windows code page: they are converted here, and a text the code page cannot hold is
// refused rather than shown wrong.
#pragma once

#include "tools/mksfx/image_writer.h"

// Whether Windows uses `codePage` as the ANSI code page of a system. The program shows its texts
// through that code page, so texts stored in any other (EBCDIC, OEM, ISO 8859, Unicode) come out
// as other characters.
bool IsAnsiCodePage(uint64_t codePage);

// Those code pages, as a user reads them: "874, 932, ...".
std::string AnsiCodePages();

// Converts every text of `texts` in place to code page `codePage`; false with one line naming
// the option whose text does not fit, or the code page this system cannot convert to.
bool ConvertTexts(ImageTexts& texts, uint32_t codePage, std::string& error);

// `bytes` as they read in code page `codePage`, in the user's character set; false when the code
// page has no character for one of them or this system cannot convert from it.
bool ShowInCodePage(const std::string& bytes, uint32_t codePage, std::string& shown);
