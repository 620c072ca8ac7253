// Each file named on the command line, read as a document or an archive, its links reported.
#pragma once

#include <apr_pools.h>

#include "links/driver/command_line.h"

// Reads the files in order until they are done or a write of link output fails. The exit
// code the files give: 0, or the first failure's (a file that could not be opened or read,
// an archive's damage).
int runFiles(const RunOptions& run, int argc, const char* const* argv, apr_pool_t* pool);
