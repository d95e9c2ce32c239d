// The process entry's one text step, kept apart from it so that it can be tested without a
// process around it.
#pragma once

// The text after the program name: the name ends at a double quote when the line begins with one,
// else at a blank, and the one character that ends it is skipped too. Points into the same text,
// which the switch parser later changes in place.
char* SkipProgramName(char* commandLine);
