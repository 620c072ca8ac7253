// IPv6 hosts: the eight pieces read from any written form, written in compressed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include "links/url/url_text.h"

// [text, text + n) without its brackets. False when it is no IPv6 address.
bool parseIpv6(const char* text, size_t n, uint16_t pieces[8]);

// Lower-case hex without leading zeros; the first longest run of two or more zero
// pieces as "::". Appended, without brackets.
void appendIpv6(UrlText* out, const uint16_t pieces[8]);
