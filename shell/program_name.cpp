#include "shell/program_name.h"

#include "base/bytes.h"

namespace {

const char kInfoSwitch[] = "-info";
const unsigned kInfoSwitchLength = sizeof(kInfoSwitch) - 1;

} // namespace

char* SkipProgramName(char* commandLine) {
    char* at = commandLine;
    char end = *at == '"' ? '"' : ' ';
    // The first character belongs to the name whatever it is: a leading quote must not end it.
    if (*at != '\0') {
        ++at;
    }
    while (*at != '\0' && *at != end) {
        ++at;
    }
    if (*at == end) {
        ++at;
    }
    return at;
}

int HasInfoSwitch(const char* commandLine) {
    // The compare may look at the NUL and the bytes before it, never past it: stop once fewer
    // than five characters are left.
    for (const char* at = commandLine; *at != '\0'; ++at) {
        unsigned left = 0;
        while (left < kInfoSwitchLength && at[left] != '\0') {
            ++left;
        }
        if (left < kInfoSwitchLength) {
            return 0;
        }
        if (CompareBytes(at, kInfoSwitch, kInfoSwitchLength) == 0) {
            return 1;
        }
    }
    return 0;
}
