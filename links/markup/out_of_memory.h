#pragma once

// Ends the process with "\nOut of memory" and exit code 12: a run must not go on
// with a block it could not get.
[[noreturn]] void exitOutOfMemory();
