#include "host.h"

#include <idn2.h>

#include <cstdlib>
#include <cstring>

#include "../markup/out_of_memory.h"
#include "ipv4.h"
#include "ipv6.h"
#include "percent_encode.h"

namespace {

// The library copies a domain several times over (as UTF-32, normalised) before it finds
// that the result exceeds the 255 bytes it allows. A longer input than this is refused at
// once; only a domain padded with code points that map to nothing could still have fitted.
constexpr size_t kLongestDomainInput = 4096;

bool forbiddenHostByte(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool forbiddenDomainByte(unsigned char c) { return forbiddenHostByte(c) || c < 0x20 || c == '%' || c == 0x7F; }

// Strict UTF-8: an ill-formed sequence would decode to U+FFFD, which no domain may hold.
bool validUtf8(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    size_t extra = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// An ASCII domain none of whose labels starts with "xn--" maps to its lower case: UTS #46
// has nothing else to do with it, and the library call costs more than the whole parse.
bool plainAsciiDomain(const UrlText& domain) {
  const size_t n = domain.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(domain[i]);
    if (c >= 0x80) return false;
    if ((i == 0 || domain[i - 1] == '.') && i + 3 < n && (c | 0x20) == 'x' && (domain[i + 1] | 0x20) == 'n' &&
        domain[i + 2] == '-' && domain[i + 3] == '-') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool domainToAscii(UrlText* domain, UrlText* out) {
  out->clear();
  if (plainAsciiDomain(*domain)) {
    for (char c : *domain) out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  } else {
    if (domain->size() > kLongestDomainInput) return false;
    if (!validUtf8(reinterpret_cast<const unsigned char*>(domain->data()), domain->size())) return false;
    // The library reads a NUL-terminated string: one inside ends the domain early, so refuse it.
    if (std::memchr(domain->data(), '\0', domain->size())) return false;
    char* ascii = nullptr;
    const int status = idn2_to_ascii_8z(domain->terminated(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (status == IDN2_MALLOC) exitOutOfMemory();
    if (status != IDN2_OK) return false;
    out->assign(ascii, std::strlen(ascii));
    idn2_free(ascii);
    for (size_t i = 0; i < out->size(); ++i) {
      if ((*out)[i] >= 'A' && (*out)[i] <= 'Z') (*out)[i] = static_cast<char>((*out)[i] + 32);
    }
  }
  if (out->empty()) return false;
  for (char c : *out) {
    if (forbiddenDomainByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool parseHost(const char* input, size_t n, bool special, UrlRecord* url, UrlText* scratch) {
  url->host.clear();
  if (n > 0 && input[0] == '[') {
    if (input[n - 1] != ']' || n < 2) return false;
    uint16_t pieces[8];
    if (!parseIpv6(input + 1, n - 2, pieces)) return false;
    url->host.push_back('[');
    appendIpv6(&url->host, pieces);
    url->host.push_back(']');
    url->hostKind = HostKind::Ipv6;
    return true;
  }
  if (!special) {
    for (size_t i = 0; i < n; ++i) {
      if (forbiddenHostByte(static_cast<unsigned char>(input[i]))) return false;
    }
    appendEncoded(&url->host, input, n, C0ControlSet);
    url->hostKind = HostKind::Name;
    return true;
  }
  percentDecode(input, n, scratch);
  if (!domainToAscii(scratch, &url->host)) return false;
  if (endsInNumber(url->host.data(), url->host.size())) {
    uint32_t address = 0;
    if (!parseIpv4(url->host.data(), url->host.size(), &address)) return false;
    url->host.clear();
    appendIpv4(&url->host, address);
    url->hostKind = HostKind::Ipv4;
    return true;
  }
  url->hostKind = HostKind::Name;
  return true;
}
