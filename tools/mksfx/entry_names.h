// Entry names as the program will take them. It passes over a name that would leave the target
// folder or open a device; it stops the run at a name that Windows cannot create; and it reads
// every name in the Windows code page, so a name in UTF-8 comes out under another name. The image
// is made all the same: these are warnings, said before it is written.
#pragma once

#include "tools/mksfx/zip_archive.h"

#include <cstdint>

// The name as the program reads it (the local header's), in the order the program meets the
// entries: one line for each entry that it will not write as named, without the tool's name in
// front. UTF-8 names are shown as they read in code page `codePage`.
std::vector<std::string> NameWarnings(const ZipArchive& archive, uint32_t codePage);
