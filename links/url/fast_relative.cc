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
  if (!quoteOrAngle && b != '/' && b != '\\' && b != '?' && b != '#' && b != '%' && b != '`' && b != '{' && b != '}' &&
      b != ':') {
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

}  // namespace

void prepareFastBase(const UrlRecord& base, FastBase* fast) {
  // A base of many kilobytes is no common case: its links take the whole parse, and its
  // path is not held a second time.
  fast->usable = base.special && !base.opaquePath && base.hostKind != HostKind::None && base.scheme != "file" &&
                 !base.path.empty() && base.path.size() + base.host.size() < kLongestFastBase;
  fast->directory.clear();
  if (!fast->usable) return;
  UrlText& d = fast->directory;
  d.append(base.scheme);
  d.append("://", 3);
  writeAuthority(d, base);
  fast->pathStart = d.size();
  d.append(base.path.data(), base.path.findLast('/') + 1);
}

bool resolveFast(const FastBase& fast, const char* link, size_t n, size_t* headLength, size_t* tailStart) {
  // An empty path keeps the base's whole path: the whole parse's.
  if (!fast.usable || n == 0 || link[0] == '?' || link[0] == '#') return false;
  size_t p = 0;
  size_t head = fast.directory.size();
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
          while (head > fast.pathStart + 1 && fast.directory[head - 1] != '/') --head;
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
    const size_t length = p - segment;
    if ((length == 1 && link[segment] == '.') || (length == 2 && link[segment] == '.' && link[segment + 1] == '.')) {
      return false;
    }
    if (c != '/') break;
    slashSeen = true;
    segment = p + 1;
  }
  if (p == n) {
    const size_t length = p - segment;
    return !((length == 1 && link[segment] == '.') ||
             (length == 2 && link[segment] == '.' && link[segment + 1] == '.'));
  }
  if (link[p] == '?') {
    for (++p; p < n && link[p] != '#'; ++p) {
      if (!(kFast.bits[static_cast<unsigned char>(link[p])] & QueryByte)) return false;
    }
  }
  for (; p < n; ++p) {
    if (!(kFast.bits[static_cast<unsigned char>(link[p])] & FragmentByte)) return false;
  }
  return true;
}
