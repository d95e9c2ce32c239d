#include "shell/program_name.h"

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
