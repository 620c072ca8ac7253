// IPv4 hosts in every form browsers read: one to four parts, decimal, octal or hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include "links/url/url_text.h"

// True when the last label (after one trailing '.') is all digits or an 0x number: such
// a host must parse as IPv4 or not at all.
bool endsInNumber(const char* host, size_t n);

// False when [host, host + n) is no IPv4 address; else the address in *address.
bool parseIpv4(const char* host, size_t n, uint32_t* address);

// Dotted decimal, appended.
void appendIpv4(UrlText* out, uint32_t address);
