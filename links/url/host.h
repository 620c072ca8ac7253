// The host of a URL: bracketed IPv6, an opaque host of a scheme that is not special, or
// a domain (percent-decoded, to ASCII by UTS #46, then perhaps an IPv4 address).
#pragma once

#include <cstddef>
#include "links/url/url_text.h"

#include "links/url/url_record.h"

// Parses [input, input + n) into url->host and url->hostKind; false on failure.
// scratch is a buffer the caller reuses.
bool parseHost(const char* input, size_t n, bool special, UrlRecord* url, UrlText* scratch);

// The domain to ASCII by UTS #46 with the web's flags; false on failure.
bool domainToAscii(UrlText* domain, UrlText* out);
