// The two pure text steps of start-up, kept apart from the process entry so that they can be
// tested without a process around them.
#pragma once

// The text after the program name: the name ends at a double quote when the line begins with one,
// else at a blank, and the one character that ends it is skipped too. Points into the same text,
// which the switch parser later changes in place.
char* SkipProgramName(char* commandLine);

// 1 when "-info" stands anywhere in the text, also inside a longer word; case-sensitive.
int HasInfoSwitch(const char* commandLine);
