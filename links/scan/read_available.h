// One read of a descriptor, as documents and archives are read.
#pragma once

#include <apr_errno.h>

#include <cstddef>

// Up to n bytes from fd into `to`, *got 0 only at the end. A descriptor left non-blocking by
// whoever passed it on has nothing yet rather than failing: it is waited on.
apr_status_t readAvailable(int fd, char* to, size_t n, size_t* got);
