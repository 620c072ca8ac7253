#pragma once

// Ends the process with "\nOut of memory" and exit code 12: a run must not go on
// with a block it could not get.
[[noreturn]] void exitOutOfMemory();

// Writes what the program holds back for standard output, just before exitOutOfMemory
// ends the process. The default flushes stdio; a program that buffers its output itself
// defines its own, which the linker takes in place of the default.
void writePendingOutput();
