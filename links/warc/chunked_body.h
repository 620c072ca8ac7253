// A body sent in chunks (Transfer-Encoding: chunked), put back together.
#pragma once

#include <cstddef>

#include "links/report/link_text.h"

// The chunks' data of [body, body + n) into out (out->length). False when the body breaks
// off before its last, empty chunk: out then holds the data up to the break.
bool joinChunks(const char* body, size_t n, LinkText* out);
