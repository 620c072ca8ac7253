#include "links/url/fast_relative.h"

#include <cstdint>

#include "links/url/url_parser.h"

namespace {

enum FastClass : uint8_t {
  PathByte = 1,      // stands in a path segment as it is: not / \ ? # % nor any the path set encodes
  QueryByte = 2,     // stands in a special URL's query as it is, '?' included
  FragmentByte = 4,  // stands in a fragment as it is, '#' included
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

bool isHostByte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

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
  size_t p = 0;
  size_t head = fast.directoryLength;
  if (link[0] == '/') {
    if (n > 1 && (link[1] == '/' || link[1] == '\\')) return false;
    head = fast.pathStart;
  } else {
    // Leading "./" and "../": each "../" takes the directory up one, never past its root.
    for (;;) {
      if (n - p >= 2 && link[p] == '.' && link[p + 1] == '/') {
        p += 2;
      } else if (n - p >= 3 && link[p] == '.' && link[p + 1] == '.' && link[p + 2] == '/') {
        p += 3;
        if (head > fast.pathStart + 1) {
          --head;
          while (head > fast.pathStart + 1 && fast.href[head - 1] != '/') --head;
        }
      } else {
        break;
      }
    }
    if (p == n) return false;
  }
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
  size_t p = 0;
  if (n >= 7 && link[0] == 'h' && link[1] == 't' && link[2] == 't' && link[3] == 'p') {
    p = link[4] == 's' ? 5 : 4;
  }
  if (p == 0 || n - p < 3 || link[p] != ':' || link[p + 1] != '/' || link[p + 2] != '/') return false;
  p += 3;
  // The host: ASCII labels that domain-to-ASCII leaves as they are; a last label that begins
  // with a letter is no number, so the host is no IPv4 address; "xn--" labels are checked by
  // the whole parse.
  const size_t hostStart = p;
  size_t label = p;
  for (; p < n && link[p] != '/'; ++p) {
    const unsigned char c = static_cast<unsigned char>(link[p]);
    if (!isHostByte(c)) return false;
    if (c == '.') {
      if (p == label) return false;
      label = p + 1;
    } else if (p == label && c == 'x' && n - p >= 4 && link[p + 1] == 'n' && link[p + 2] == '-' && link[p + 3] == '-') {
      return false;
    }
  }
  if (p == hostStart || p == label || !(link[label] >= 'a' && link[label] <= 'z') || p == n) return false;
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
