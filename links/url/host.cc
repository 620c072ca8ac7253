#include "links/url/host.h"

#include <idn2.h>

#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"
#include "links/url/ipv4.h"
#include "links/url/ipv6.h"
#include "links/url/percent_encode.h"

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

// The length of the label separator at i: '.', or one of the three full stops UTS #46
// maps to it (U+3002, U+FF0E, U+FF61); 0 for none.
size_t labelSeparatorAt(const char* s, size_t i, size_t n) {
  if (i >= n) return 0;
  if (s[i] == '.') return 1;
  if (n - i < 3) return 0;
  const unsigned char a = static_cast<unsigned char>(s[i]);
  const unsigned char b = static_cast<unsigned char>(s[i + 1]);
  const unsigned char c = static_cast<unsigned char>(s[i + 2]);
  const bool stop = (a == 0xE3 && b == 0x80 && c == 0x82) || (a == 0xEF && b == 0xBC && c == 0x8E) ||
                    (a == 0xEF && b == 0xBD && c == 0xA1);
  return stop ? 3 : 0;
}

void appendLower(UrlText* out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) out->push_back(s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i]);
}

// One label to ASCII: an ASCII one that is no A-label in lower case, any other through
// the library. scratch holds the label with its NUL.
bool appendLabel(const char* s, size_t n, UrlText* out, UrlText* scratch) {
  bool ascii = true;
  for (size_t i = 0; i < n; ++i) ascii = ascii && static_cast<unsigned char>(s[i]) < 0x80;
  const bool aLabel = n >= 4 && (s[0] | 0x20) == 'x' && (s[1] | 0x20) == 'n' && s[2] == '-' && s[3] == '-';
  if (ascii && !aLabel) {
    appendLower(out, s, n);
    return true;
  }
  scratch->assign(s, n);
  char* converted = nullptr;
  const int status = idn2_to_ascii_8z(scratch->terminated(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  if (status == IDN2_MALLOC) exitOutOfMemory();
  if (status != IDN2_OK) return false;
  appendLower(out, converted, std::strlen(converted));
  idn2_free(converted);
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
    // Label by label: the library checks every label it is given by IDNA2008, which would
    // refuse an ASCII label such as "a_b" that UTS #46 keeps as it is.
    const char* const bytes = domain->data();
    const size_t n = domain->size();
    UrlText label;
    size_t start = 0;
    for (size_t i = 0; i <= n;) {
      const size_t separator = labelSeparatorAt(bytes, i, n);
      if (i < n && separator == 0) {
        ++i;
        continue;
      }
      if (!appendLabel(bytes + start, i - start, out, &label)) return false;
      if (i == n) break;
      out->push_back('.');
      i += separator;
      start = i;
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
