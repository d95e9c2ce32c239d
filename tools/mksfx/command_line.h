// mksfx [options] STUB ARCHIVE OUTPUT, read with getopt_long.
#pragma once

#include "tools/mksfx/image_writer.h"

#include <cstdint>
#include <string>

struct MksfxOptions {
    bool help = false, version = false;
    std::string stub, archive, output;
    ImageTexts texts; // as typed, in the user's character set
    uint32_t codePage = 1252;
    uint32_t flags = 0; // SF_ bits from the switches
    bool span = false, spanExe = false;
    uint64_t spanBytes = 0;
    std::string spanFolder;
};

// false with a one-line reason in `error` for a command line that cannot be used.
bool ParseCommandLine(int argc, char** argv, MksfxOptions& options, std::string& error);

extern const char kMksfxHelp[];
