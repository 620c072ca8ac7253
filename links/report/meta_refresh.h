// The URL of a <meta http-equiv=refresh> content value, read as HTML's declarative
// refresh reads it: "5; url=next.html", "0;URL='next.html'", "3, next.html".
#pragma once

#include <cstddef>

// The URL part of content, or false when it has none or an empty one (a refresh of the page itself,
// or a value that is no refresh).
bool refreshUrl(const char* content, size_t n, const char** url, size_t* length);
