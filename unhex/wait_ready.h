// Reads and writes that wait on a descriptor left non-blocking by whoever passed it on.
#pragma once

#include <apr_file_io.h>

// apr_file_read, except that a file the runtime believes blocking but whose descriptor
// is not is waited on until it is readable, instead of failing with EAGAIN or a timeout.
apr_status_t readWaiting(apr_file_t* file, void* buffer, apr_size_t* length);

// apr_file_write_full with the same waiting for a descriptor that is not blocking.
apr_status_t writeWaiting(apr_file_t* file, const void* buffer, apr_size_t length);
