#include "links/url/host.h"

#include <unicode/uidna.h>
#include <unicode/uvernum.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "links/common/out_of_memory.h"
#include "links/url/ipv4.h"
#include "links/url/ipv6.h"
#include "links/url/percent_encode.h"

namespace {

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

bool asciiOnly(const UrlText& domain) {
  unsigned char any = 0;
  for (char c : domain) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// The UTS #46 processing the URL Standard sets, opened once: opening loads the mapping
// data, which costs more than many parses. A plain pointer, not a function-local static,
// so that no guard of the C++ runtime is needed.
UIDNA* gUts46 = nullptr;

const UIDNA* uts46() {
  if (!gUts46) {
    UErrorCode status = U_ZERO_ERROR;
    // CheckBidi and CheckJoiners; Transitional_Processing false; UseSTD3ASCIIRules false
    // by leaving UIDNA_USE_STD3_RULES out.
    gUts46 = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (status == U_MEMORY_ALLOCATION_ERROR) exitOutOfMemory();
    if (U_FAILURE(status)) gUts46 = nullptr;
  }
  return gUts46;
}

// What CheckHyphens false and VerifyDnsLength false leave unchecked: the library reports
// these, and the URL Standard does not fail on them.
constexpr uint32_t kUncheckedErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

#if U_ICU_VERSION_MAJOR_NUM < 74
// ICU before 74 carries the IDNA mapping table of Unicode 15.0, and the URL Standard
// follows the newest one. Unicode 15.1 changed these entries: the Georgian capitals, U+04C0,
// U+2132 and U+2183, disallowed before, map to their small letters; U+1E9E maps to U+00DF
// instead of "ss"; five CJK compatibility ideographs, disallowed before, map to their
// canonical ideographs; the Hangul fillers, two Khmer vowels and the musical formatting
// marks, all default-ignorable, are ignored instead of disallowed. The newer entry is
// applied before the library sees the domain; a newer ICU does this itself.
constexpr uint32_t kUnchanged = 0xFFFFFFFF;
constexpr uint32_t kIgnored = 0;

uint32_t newerMapping(uint32_t cp) {
  if (cp >= 0x10A0 && cp <= 0x10C5) return cp + 0x1C60;
  if (cp >= 0x1D173 && cp <= 0x1D17A) return kIgnored;
  switch (cp) {
    case 0x04C0: return 0x04CF;
    case 0x10C7: return 0x2D27;
    case 0x10CD: return 0x2D2D;
    case 0x115F: return kIgnored;
    case 0x1160: return kIgnored;
    case 0x17B4: return kIgnored;
    case 0x17B5: return kIgnored;
    case 0x1E9E: return 0x00DF;
    case 0x2132: return 0x214E;
    case 0x2183: return 0x2184;
    case 0x3164: return kIgnored;
    case 0xFFA0: return kIgnored;
    case 0x2F868: return 0x36FC;
    case 0x2F874: return 0x5F53;
    case 0x2F91F: return 0x243AB;
    case 0x2F95F: return 0x7AEE;
    case 0x2F9BF: return 0x45D7;
    default: return kUnchanged;
  }
}

size_t putUtf8(uint32_t cp, unsigned char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

// In place: every newer form is no longer in UTF-8 than the one it replaces, so the write
// position never passes the read position. The domain is valid UTF-8 here.
void applyNewerMappings(UrlText* domain) {
  unsigned char* s = reinterpret_cast<unsigned char*>(&(*domain)[0]);
  const size_t n = domain->size();
  size_t write = 0;
  for (size_t read = 0; read < n;) {
    const unsigned char c = s[read];
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t mapped = kUnchanged;
    if (length == 2) {
      mapped = newerMapping((c & 0x1Fu) << 6 | (s[read + 1] & 0x3Fu));
    } else if (length == 3) {
      mapped = newerMapping((c & 0x0Fu) << 12 | (s[read + 1] & 0x3Fu) << 6 | (s[read + 2] & 0x3Fu));
    } else if (length == 4) {
      mapped = newerMapping((c & 0x07u) << 18 | (s[read + 1] & 0x3Fu) << 12 | (s[read + 2] & 0x3Fu) << 6 |
                            (s[read + 3] & 0x3Fu));
    }
    if (mapped == kUnchanged) {
      std::memmove(s + write, s + read, length);
      write += length;
    } else if (mapped != kIgnored) {
      write += putUtf8(mapped, s + write);
    }
    read += length;
  }
  domain->truncate(write);
}
#else
void applyNewerMappings(UrlText*) {}
#endif

// UTS #46 ToASCII of a domain past ASCII into *out.
bool unicodeToAscii(const UrlText& domain, UrlText* out) {
  const UIDNA* idna = uts46();
  // The library counts in int32_t; no host comes near, and a longer one is refused.
  if (!idna || domain.size() > INT_MAX / 4) return false;
  const int32_t n = static_cast<int32_t>(domain.size());
  // Mapping can lengthen a label (U+FDFA becomes 18 letters): one retry at the length the
  // library asks for.
  out->resize(domain.size() + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), n, &(*out)[0], static_cast<int32_t>(out->size()), &info, &status);
    if (status == U_MEMORY_ALLOCATION_ERROR) exitOutOfMemory();
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out->resize(static_cast<size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kUncheckedErrors) != 0) return false;
    out->truncate(static_cast<size_t>(length));
    return true;
  }
  return false;
}

}  // namespace

bool domainToAscii(UrlText* domain, UrlText* out) {
  out->clear();
  if (asciiOnly(*domain)) {
    // An ASCII domain is kept, lower-cased, whatever ToASCII makes of it: the URL Standard
    // does so for the web's sake, "xn--" labels that are no Punycode included.
    for (char c : *domain) out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  } else {
    if (!validUtf8(reinterpret_cast<const unsigned char*>(domain->data()), domain->size())) return false;
    applyNewerMappings(domain);
    if (!unicodeToAscii(*domain, out)) return false;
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
