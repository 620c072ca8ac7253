#include "links/url/fast_relative.h"

#include <cstdint>
#include <cstring>

#include "links/url/url_parser.h"

#if defined(QV_WIDE_COMMON_LINKS)
#include <immintrin.h>
#endif

namespace {

enum FastClass : uint8_t {
  PathByte = 1,      // stands in a path segment as it is: not / \ ? # % nor any the path set encodes
  QueryByte = 2,     // stands in a special URL's query as it is, '?' included
  FragmentByte = 4,  // stands in a fragment as it is, '#' included
  HostByte = 8,      // a letter, digit or '-' that stands in a host as it is; 'x' apart, as it may open "xn--"
};

constexpr uint8_t classOf(unsigned b) {
  if (b <= 0x20 || b >= 0x7F) return 0;
  uint8_t c = 0;
  const bool quoteOrAngle = b == '"' || b == '<' || b == '>';
  // ':' is left out too: the loop looks at it apart, as it may end a scheme.
  if (!quoteOrAngle && b != '/' && b != '\\' && b != '?' && b != '#' && b != '%' && b != '^' && b != '`' && b != '{' &&
      b != '}' && b != ':') {
    c |= PathByte;
  }
  // A '%' stays in both, but "%2e" is a dot segment only in a path: the query and fragment
  // take it as it is.
  if (!quoteOrAngle && b != '#' && b != '\'') c |= QueryByte;
  if (!quoteOrAngle && b != '`') c |= FragmentByte;
  if ((b >= 'a' && b <= 'z' && b != 'x') || (b >= '0' && b <= '9') || b == '-') c |= HostByte;
  return c;
}

struct FastTable {
  uint8_t bits[256];
  constexpr FastTable() : bits() {
    for (unsigned b = 0; b < 256; ++b) bits[b] = classOf(b);
  }
};

constexpr FastTable kFast{};

constexpr size_t kLongestFastBase = 64 * 1024;

// A query from link[p], or a fragment, or the end: bytes that stand as they are.
bool queryAndFragmentStand(const char* link, size_t p, size_t n) {
  if (p < n && link[p] == '?') {
    for (++p; p < n && link[p] != '#'; ++p) {
      if (!(kFast.bits[static_cast<unsigned char>(link[p])] & QueryByte)) return false;
    }
  }
  for (; p < n; ++p) {
    if (!(kFast.bits[static_cast<unsigned char>(link[p])] & FragmentByte)) return false;
  }
  return true;
}

bool isDotSegment(const char* segment, size_t length) {
  return (length == 1 && segment[0] == '.') || (length == 2 && segment[0] == '.' && segment[1] == '.');
}

constexpr size_t kNoStart = ~size_t{0};

// Where a link that is neither a query nor a fragment alone takes over from the base: past
// its leading "./" and "../", each "../" taking *head (the directory) up one, never past the
// root; or kNoStart when it is scheme-relative or nothing but those steps.
inline size_t relativeStart(const FastBase& fast, const char* link, size_t n, size_t* head) {
  size_t p = 0;
  *head = fast.directoryLength;
  if (link[0] == '/') {
    if (n > 1 && (link[1] == '/' || link[1] == '\\')) return kNoStart;
    *head = fast.pathStart;
    return 0;
  }
  if (link[0] != '.') return 0;
  for (;;) {
    if (n - p >= 2 && link[p] == '.' && link[p + 1] == '/') {
      p += 2;
    } else if (n - p >= 3 && link[p] == '.' && link[p + 1] == '.' && link[p + 2] == '/') {
      p += 3;
      if (*head > fast.pathStart + 1) {
        --*head;
        while (*head > fast.pathStart + 1 && fast.href[*head - 1] != '/') --*head;
      }
    } else {
      break;
    }
  }
  return p == n ? kNoStart : p;
}

// For "http://" or "https://" and a host that serializes as it is written, the position of
// the '/' that ends the host; else 0.
size_t serializedHostEnd(const char* link, size_t n) {
  size_t p = 0;
  if (n >= 7 && link[0] == 'h' && link[1] == 't' && link[2] == 't' && link[3] == 'p') {
    p = link[4] == 's' ? 5 : 4;
  }
  if (p == 0 || n - p < 3 || link[p] != ':' || link[p + 1] != '/' || link[p + 2] != '/') return 0;
  p += 3;
  // ASCII labels that domain-to-ASCII leaves as they are; a last label that begins with a
  // letter is no number, so the host is no IPv4 address; "xn--" labels are checked by the
  // whole parse.
  const size_t hostStart = p;
  size_t label = p;
  for (; p < n; ++p) {
    const unsigned char c = static_cast<unsigned char>(link[p]);
    if (kFast.bits[c] & HostByte) continue;
    if (c == '/') break;
    if (c == '.') {
      if (p == label) return 0;
      label = p + 1;
    } else if (c != 'x' ||
               (p == label && n - p >= 4 && link[p + 1] == 'n' && link[p + 2] == '-' && link[p + 3] == '-')) {
      return 0;
    }
  }
  if (p == hostStart || p == label || !(link[label] >= 'a' && link[label] <= 'z') || p == n) return 0;
  return p;
}

}  // namespace

void prepareFastBase(const UrlRecord& base, FastBase* fast) {
  // A base of many kilobytes is no common case: its links take the whole parse, and its
  // path is not held a second time.
  fast->usable = base.special && !base.opaquePath && base.hostKind != HostKind::None && base.scheme != "file" &&
                 !base.path.empty() && base.path.size() + base.host.size() < kLongestFastBase;
  fast->href.clear();
  if (!fast->usable) return;
  UrlText& d = fast->href;
  d.append(base.scheme);
  d.append("://", 3);
  writeAuthority(d, base);
  fast->pathStart = d.size();
  fast->directoryLength = d.size() + base.path.findLast('/') + 1;
  d.append(base.path.data(), base.path.size());
  fast->queryStart = d.size();
  if (base.hasQuery) {
    d.append("?", 1);
    d.append(base.query.data(), base.query.size());
  }
}

bool resolveFast(const FastBase& fast, const char* link, size_t n, size_t* headLength, size_t* tailStart) {
  if (!fast.usable) return false;
  // Nothing, a query or a fragment alone: the base up to where the link takes over.
  if (n == 0 || link[0] == '#' || link[0] == '?') {
    if (!queryAndFragmentStand(link, 0, n)) return false;
    *headLength = n > 0 && link[0] == '?' ? fast.queryStart : fast.href.size();
    *tailStart = 0;
    return true;
  }
  size_t head = 0;
  size_t p = relativeStart(fast, link, n, &head);
  if (p == kNoStart) return false;
  *headLength = head;
  *tailStart = p;
  // The path: each segment checked to be no dot segment; a ':' before the first '/' might
  // end a scheme, so that link is the whole parse's.
  size_t segment = p;
  bool slashSeen = link[0] == '/';
  for (; p < n; ++p) {
    const unsigned char c = static_cast<unsigned char>(link[p]);
    if (kFast.bits[c] & PathByte) continue;
    if (c == ':') {
      if (!slashSeen) return false;
      continue;
    }
    if (c != '/' && c != '?' && c != '#') return false;
    if (isDotSegment(link + segment, p - segment)) return false;
    if (c != '/') break;
    slashSeen = true;
    segment = p + 1;
  }
  if (p == n) return !isDotSegment(link + segment, p - segment);
  return queryAndFragmentStand(link, p, n);
}

bool isSerializedHttpUrl(const char* link, size_t n) {
  size_t p = serializedHostEnd(link, n);
  if (p == 0) return false;
  // The path, from its root: no dot segment, nothing to encode.
  size_t segment = ++p;
  for (; p < n; ++p) {
    const unsigned char c = static_cast<unsigned char>(link[p]);
    if ((kFast.bits[c] & PathByte) || c == ':') continue;
    if (c != '/' && c != '?' && c != '#') return false;
    if (isDotSegment(link + segment, p - segment)) return false;
    if (c != '/') break;
    segment = p + 1;
  }
  if (p == n) return !isDotSegment(link + segment, p - segment);
  return queryAndFragmentStand(link, p, n);
}

bool resolveCommonPlain(const FastBase& fast, const char* link, size_t n, CommonLink* out) {
  size_t headLength = 0;
  size_t tailStart = 0;
  if (resolveFast(fast, link, n, &headLength, &tailStart)) {
    *out = CommonLink{fast.href.data(), headLength, tailStart};
    return true;
  }
  if (isSerializedHttpUrl(link, n)) {
    *out = CommonLink{link, n, n};
    return true;
  }
  return false;
}

#if defined(QV_WIDE_COMMON_LINKS)

namespace {

// Bit i of a stop mask is set when link[i] is no byte of a path segment as it stands (the
// table's PathByte), or is '\'', which a query encodes. Links past 64 bytes take the loops.
constexpr size_t kLongestWide = 64;

uint64_t bitsFrom(size_t p) { return p >= 64 ? 0 : ~uint64_t{0} << p; }

// The first n (1 to 15) bytes in a vector, zeros after them: loads that overlap inside the
// n bytes, never one past them.
inline __attribute__((always_inline)) __m128i loadShort(const char* p, size_t n) {
  uint64_t low = 0;
  uint64_t high = 0;
  if (n >= 8) {
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + n - 8, 8);
    // Bytes 8 to n-1, at the top of the second load: two shifts, as n = 8 drops all 64 bits.
    high = (high >> (8 * (15 - n))) >> 8;
  } else if (n >= 4) {
    uint32_t first = 0;
    uint32_t last = 0;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    low = first | (uint64_t{last} >> (8 * (8 - n))) << 32;
  } else {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    low = uint64_t{u[0]} | uint64_t{u[n / 2]} << (8 * (n / 2)) | uint64_t{u[n - 1]} << (8 * (n - 1));
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// The stops of 16 bytes by compares alone. Bytes from 0x80 up are negative to the signed
// compare: one added moves 0x7F and 0xFF among them, below '"' with the controls and space.
// Setting one low bit makes one compare of two bytes: x | 1 is '#' for '"' and '#', x | 2 is
// '\'' for '%' and '\'', '>' for '<' and '>', '^' for '\' and '^'; x | 0x10 is '?' for '/'
// and '?'.
uint32_t stopsSse2(__m128i v) {
  const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  const __m128i outside = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x22));
  const __m128i two = _mm_or_si128(v, _mm_set1_epi8(2));
  const __m128i pairs = _mm_or_si128(_mm_or_si128(is(_mm_or_si128(v, _mm_set1_epi8(1)), '#'), is(two, '\'')),
                                     _mm_or_si128(is(two, '>'), is(two, '^')));
  const __m128i singles = _mm_or_si128(_mm_or_si128(is(v, ':'), is(v, '`')), _mm_or_si128(is(v, '{'), is(v, '}')));
  const __m128i all = _mm_or_si128(_mm_or_si128(outside, is(_mm_or_si128(v, _mm_set1_epi8(0x10)), '?')),
                                   _mm_or_si128(pairs, singles));
  return static_cast<uint32_t>(_mm_movemask_epi8(all));
}

// The same by two table lookups on the nibbles, which SSSE3 brings and AVX2 implies. A byte
// stops when its two entries share a bit: bit 0 for the controls and 0x80 up (high nibbles
// 0, 1, 8 to F), bit 1 for " # % ' / and space, bit 2 for : < > ?, bit 3 for \ ^, bit 4 for
// `, bit 5 for { } and 0x7F. A high nibble of 8 up indexes the table through its low four
// bits alone, as the shift leaves it there.
const __m128i kStopLow = _mm_setr_epi8(0x13, 0x01, 0x03, 0x03, 0x01, 0x03, 0x01, 0x03, 0x01, 0x01, 0x05, 0x21, 0x0D,
                                       0x21, 0x0D, 0x27);
const __m128i kStopHigh = _mm_setr_epi8(0x01, 0x01, 0x02, 0x04, 0x00, 0x08, 0x10, 0x20, 0x01, 0x01, 0x01, 0x01, 0x01,
                                        0x01, 0x01, 0x01);

__attribute__((target("avx2"))) uint32_t stopsAvx2(__m128i v) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_shuffle_epi8(kStopLow, _mm_and_si128(v, nibble));
  const __m128i high = _mm_shuffle_epi8(kStopHigh, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i none = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
  return ~static_cast<uint32_t>(_mm_movemask_epi8(none)) & 0xFFFF;
}

// A link's stop mask, 16 bytes a load: the last load ends with the link, overlapping the
// one before it, and a link shorter than 16 bytes is gathered by loadShort.
template <uint32_t (*Stops)(__m128i)>
inline __attribute__((always_inline)) uint64_t stopMask(const char* link, size_t n) {
  if (n < 16) return Stops(loadShort(link, n)) & ((uint32_t{1} << n) - 1);
  uint64_t mask = 0;
  size_t offset = 0;
  for (; offset + 16 <= n; offset += 16) {
    mask |= uint64_t{Stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(link + offset)))} << offset;
  }
  if (offset < n) mask |= uint64_t{Stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(link + n - 16)))} << (n - 16);
  return mask;
}

uint64_t stopMaskSse2(const char* link, size_t n) { return stopMask<stopsSse2>(link, n); }

// With AVX2 a link of 16 to 32 bytes, the most common, is classed in one 32-byte vector: its
// first 16 bytes and its last 16, which overlap unless it is 32 long.
__attribute__((target("avx2"))) inline uint64_t stopMaskAvx2(const char* link, size_t n) {
  if (n < 16 || n > 32) return stopMask<stopsAvx2>(link, n);
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(link))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(link + n - 16)), 1);
  const __m256i lowTable = _mm256_broadcastsi128_si256(kStopLow);
  const __m256i highTable = _mm256_broadcastsi128_si256(kStopHigh);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
  const uint32_t stops = ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
  return (stops & 0xFFFF) | uint64_t{stops >> 16} << (n - 16);
}

// From link[p] ('?' or '#'): each stop a byte the query, then the fragment, takes as it is.
inline __attribute__((always_inline)) bool tailStopsStand(const char* link, size_t p, uint64_t stops) {
  bool query = link[p] == '?';
  for (stops &= bitsFrom(p + 1); stops != 0; stops &= stops - 1) {
    const unsigned char c = static_cast<unsigned char>(link[__builtin_ctzll(stops)]);
    const uint8_t classes = kFast.bits[c];
    if (query) {
      if (classes & QueryByte) continue;
      if (c != '#') return false;
      query = false;
    } else if (!(classes & FragmentByte)) {
      return false;
    }
  }
  return true;
}

// link[p, n) as a path, then perhaps a query and a fragment, all standing as they are: the
// stops are the only bytes looked at. With colonMayEndScheme a ':' before the first '/'
// leaves the link to the whole parse.
inline __attribute__((always_inline)) bool pathStopsStand(const char* link, size_t p, size_t n, uint64_t stops,
                                                          bool colonMayEndScheme) {
  size_t segment = p;
  bool slashSeen = !colonMayEndScheme;
  for (stops &= bitsFrom(p); stops != 0; stops &= stops - 1) {
    const size_t i = static_cast<size_t>(__builtin_ctzll(stops));
    const char c = link[i];
    if (c == '\'') continue;
    if (c == ':') {
      if (!slashSeen) return false;
      continue;
    }
    if (c != '/' && c != '?' && c != '#') return false;
    if (isDotSegment(link + segment, i - segment)) return false;
    if (c != '/') return tailStopsStand(link, i, stops);
    slashSeen = true;
    segment = i + 1;
  }
  return !isDotSegment(link + segment, n - segment);
}

// The one routine both widths compile into: the stops found once, then each reading tried.
template <uint64_t (*StopMask)(const char*, size_t)>
inline __attribute__((always_inline)) bool resolveCommonBy(const FastBase& fast, const char* link, size_t n,
                                                           CommonLink* out) {
  if (n == 0 || n > kLongestWide) return resolveCommonPlain(fast, link, n, out);
  const uint64_t stops = StopMask(link, n);
  if (fast.usable) {
    if (link[0] == '#' || link[0] == '?') {
      if (tailStopsStand(link, 0, stops)) {
        *out = CommonLink{fast.href.data(), link[0] == '?' ? fast.queryStart : fast.href.size(), 0};
        return true;
      }
    } else {
      size_t head = 0;
      const size_t p = relativeStart(fast, link, n, &head);
      if (p != kNoStart && pathStopsStand(link, p, n, stops, link[0] != '/')) {
        *out = CommonLink{fast.href.data(), head, p};
        return true;
      }
    }
  }
  const size_t hostEnd = serializedHostEnd(link, n);
  if (hostEnd != 0 && pathStopsStand(link, hostEnd + 1, n, stops, false)) {
    *out = CommonLink{link, n, n};
    return true;
  }
  return false;
}

}  // namespace

bool resolveCommonSse2(const FastBase& fast, const char* link, size_t n, CommonLink* out) {
  return resolveCommonBy<stopMaskSse2>(fast, link, n, out);
}

__attribute__((target("avx2"))) bool resolveCommonAvx2(const FastBase& fast, const char* link, size_t n,
                                                       CommonLink* out) {
  return resolveCommonBy<stopMaskAvx2>(fast, link, n, out);
}

#endif
