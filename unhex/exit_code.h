// The exit code that carries a failure's status.
#pragma once

#include <apr_errno.h>

// A status whose low 8 bits are 0 would read as success in the shell.
inline int exitCodeFor(apr_status_t status) { return (status & 0xFF) == 0 ? 1 : static_cast<int>(status); }
