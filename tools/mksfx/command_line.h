// mksfx [options] STUB ARCHIVE OUTPUT
#pragma once

#include "tools/mksfx/image_writer.h"

#include <cstdint>
#include <string>

struct MksfxOptions {
    bool help;
    std::string stub, archive, output;
    ImageTexts texts;
    uint32_t flags; // SF_ bits from the switches
    bool span, spanExe;
    uint64_t spanBytes;
    std::string spanFolder;
};

// false with a one-line reason in `error` for a command line that cannot be used.
bool ParseCommandLine(int argc, char** argv, MksfxOptions& options, std::string& error);

extern const char kMksfxHelp[];
