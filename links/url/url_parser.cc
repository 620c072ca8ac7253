// The states are those of the standard's basic URL parser, without a state override
// (nothing here sets a single component of a URL that exists). Each state reads the byte
// at p, or the end (c == kEnd); "p--" makes the next turn read the same byte again.
#include "links/url/url_parser.h"

#include <cstdint>

#include "links/url/host.h"
#include "links/url/percent_encode.h"

namespace {

// Outside 0 to 255, so a zero byte in the input is not taken for the end.
constexpr int kEnd = -1;

// One state runs per turn of parseUrl's loop. The scheme states choose a route: Authority, Host
// and Port for a URL with its own host, the File states for "file", the Relative states for input
// that borrows from the base, or OpaquePath. The routes that build a path of segments meet in
// Path, and Query and Fragment come last.
enum class State : uint8_t {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Takes an int so that kEnd can be passed in; it matches no range.
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Input may write the drive as "C:" or "C|"; the path state turns the second form into the first.
bool isWindowsDriveLetter(const char* s, size_t n) { return n == 2 && isAlpha(s[0]) && (s[1] == ':' || s[1] == '|'); }

bool isNormalizedWindowsDriveLetter(const char* s, size_t n) { return n == 2 && isAlpha(s[0]) && s[1] == ':'; }

// The bytes from p on start with a drive letter followed by the end, /, \, ? or #.
bool startsWithWindowsDriveLetter(const char* s, size_t p, size_t n) {
  // p must not be greater than n, since n - p is unsigned; p == n simply gives false.
  if (n - p < 2 || !isWindowsDriveLetter(s + p, 2)) return false;
  if (n - p == 2) return true;
  const char c = s[p + 2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool isSingleDot(const char* s, size_t n) {
  // Setting bit 0x20 folds 'E' to 'e', so "%2E" counts as a dot too.
  return (n == 1 && s[0] == '.') || (n == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

// "..", ".%2e", "%2e." or "%2e%2e", in either case.
bool isDoubleDot(const char* s, size_t n) {
  if (n == 2) return s[0] == '.' && s[1] == '.';
  if (n == 4) return (isSingleDot(s, 1) && isSingleDot(s + 1, 3)) || (isSingleDot(s, 3) && isSingleDot(s + 3, 1));
  return n == 6 && isSingleDot(s, 3) && isSingleDot(s + 3, 3);
}

// The path's first segment, when the path has exactly one.
bool onlySegmentIsDriveLetter(const UrlText& path) {
  // Exactly "/C:" in size and shape; "/C:/" has a second, empty segment and does not match.
  return path.size() == 3 && path[0] == '/' && isNormalizedWindowsDriveLetter(path.data() + 1, 2);
}

// Drops the last segment with its '/': "/a/b" becomes "/a". A file path that is only a drive
// letter stays, so ".." cannot climb above the drive.
void shortenPath(UrlRecord* url) {
  if (url->scheme == "file" && onlySegmentIsDriveLetter(url->path)) return;
  url->path.truncate(url->path.findLast('/'));
}

// Path and query are left alone, because the relative states differ in what they keep of those.
void copyAuthority(UrlRecord* url, const UrlRecord& base) {
  url->username = base.username;
  url->password = base.password;
  url->host = base.host;
  url->hostKind = base.hostKind;
  url->port = base.port;
}

// The code point of the UTF-8 sequence at p, and its length; length 0 when it is none.
uint32_t utf8At(const unsigned char* p, size_t left, size_t* length) {
  *length = 0;
  const unsigned lead = p[0];
  // Leads 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms,
  // so none of them opens a sequence.
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || left < n) return 0;
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
  // 82 AC gives 2, then 0x82, then 0x20AC.
  uint32_t cp = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  // Each length has a least code point; a smaller one is an overlong form, such as E0 80 80 for 0.
  // Surrogates are refused as well.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *length = n;
  return cp;
}

// A query's byte past ASCII at p in the document's encoding: the bytes of its code point,
// or "&#N;" where the encoding has none, percent-encoded. Returns the input bytes taken.
size_t appendEncodedCodePoint(UrlText* query, const char* p, size_t left, const QueryEncoder& encoder, uint8_t set) {
  size_t length = 0;
  const uint32_t cp = utf8At(reinterpret_cast<const unsigned char*>(p), left, &length);
  // A byte that starts no valid sequence is encoded as it stands and taken alone, so the caller
  // still moves forward by one.
  if (length == 0) {
    appendEncoded(query, static_cast<unsigned char>(*p), set);
    return 1;
  }
  char bytes[16];
  const size_t n = encoder.encode(encoder.encoding, cp, bytes);
  if (n > 0) {
    appendEncoded(query, bytes, n, set);
    return length;
  }
  char digits[16];
  size_t d = sizeof digits;
  uint32_t v = cp;
  do {
    // The digits come lowest first, so they are filled in from the end of the array. The largest
    // code point, 1114111, needs seven of the sixteen places.
    digits[--d] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  // Written already encoded, because '&' and ';' are not in the query sets and would go through
  // bare. For U+20AC the result is "%26%238364%3B".
  query->append("%26%23", 6);
  query->append(digits + d, sizeof digits - d);
  query->append("%3B", 3);
  return length;
}

}  // namespace

// Makes one pass over the trimmed input, writing each component into url as its state reads it.
// base may be null, and then input without a scheme fails. On false, url may hold the components
// read so far, so its contents are not to be used.
bool parseUrl(const char* input, size_t n, const UrlRecord* base, UrlRecord* url, UrlScratch* scratch,
              QueryEncoder query) {
  while (n > 0 && static_cast<unsigned char>(input[0]) <= 0x20) ++input, --n;
  while (n > 0 && static_cast<unsigned char>(input[n - 1]) <= 0x20) --n;

  // Every field is reset, so a record can be used again. This comes before base is read, so url
  // and base must be different records.
  url->scheme.clear();
  url->username.clear();
  url->password.clear();
  url->host.clear();
  url->hostKind = HostKind::None;
  url->port = -1;
  url->path.clear();
  url->opaquePath = false;
  url->query.clear();
  url->hasQuery = false;
  url->fragment.clear();
  url->hasFragment = false;
  url->special = false;

  // One buffer serves the scheme, the authority, the host and the port in turn. Each state clears
  // it on handing over, since the next one counts on an empty buffer.
  UrlText& buffer = scratch->buffer;
  buffer.clear();
  bool atSignSeen = false;
  bool insideBrackets = false;
  bool passwordTokenSeen = false;
  bool segmentOpen = false;  // the path state has written a segment's '/' and not yet ended it
  size_t segmentStart = 0;   // where that '/' is
  State state = State::SchemeStart;
  const auto remainingStartsWith = [&](ptrdiff_t p, char c) {
    return static_cast<size_t>(p + 1) < n && input[p + 1] == c;
  };

  // p is signed because a state may step back before the first byte: "--p" at 0 gives -1, and the
  // loop's ++p returns it to 0.
  for (ptrdiff_t p = 0;; ++p) {
    const int c = static_cast<size_t>(p) < n ? static_cast<unsigned char>(input[p]) : kEnd;
    switch (state) {
      case State::SchemeStart:
        if (isAlpha(c)) {
          buffer.push_back(lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          url->scheme = buffer;
          // A default port of -2 marks a scheme that is not special.
          url->special = defaultPort(url->scheme) != -2;
          buffer.clear();
          if (url->scheme == "file") {
            state = State::File;
          } else if (url->special && base && base->scheme == url->scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url->special) {
            state = State::SpecialAuthoritySlashes;
          } else if (remainingStartsWith(p, '/')) {
            state = State::PathOrAuthority;
            // Skips the first '/', so the next state looks at the byte after it: a second '/'
            // means an authority.
            ++p;
          } else {
            url->opaquePath = true;
            state = State::OpaquePath;
          }
        } else {
          // There was no scheme after all, as in "foo/bar". Everything is read again from the
          // first byte, which the loop's ++p reaches from -1.
          buffer.clear();
          state = State::NoScheme;
          p = -1;
        }
        break;

      case State::NoScheme:
        // A base with an opaque path has no segments to resolve against, so only a fragment can be
        // put on it.
        if (!base || (base->opaquePath && c != '#')) return false;
        if (base->opaquePath) {
          url->scheme = base->scheme;
          url->special = base->special;
          url->path = base->path;
          url->opaquePath = true;
          url->query = base->query;
          url->hasQuery = base->hasQuery;
          url->hasFragment = true;
          state = State::Fragment;
        } else if (base->scheme != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remainingStartsWith(p, '/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          // In "foo:/bar" the '/' is already behind p; the path state writes its own before "bar".
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url->scheme = base->scheme;
        url->special = base->special;
        // A backslash counts as a slash only in special schemes; elsewhere it is an ordinary byte.
        if (c == '/' || (url->special && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copyAuthority(url, *base);
          url->path = base->path;
          url->query = base->query;
          url->hasQuery = base->hasQuery;
          // "?x" keeps the base's path and replaces its query, "#x" keeps both, and empty input
          // keeps both with no fragment.
          if (c == '?') {
            url->query.clear();
            url->hasQuery = true;
            state = State::Query;
          } else if (c == '#') {
            url->hasFragment = true;
            state = State::Fragment;
          } else if (c != kEnd) {
            url->query.clear();
            url->hasQuery = false;
            // Anything else replaces the base's last segment: "c" against "/a/b" gives "/a/c".
            shortenPath(url);
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (url->special && (c == '/' || c == '\\')) {
          // Two slashes bring a new authority, so only the scheme comes from the base.
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // After a single slash the authority is the base's, but url->path is still empty, so the
          // new path starts at the root.
          copyAuthority(url, *base);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remainingStartsWith(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier '@' turned out to be part of the credentials. In "a@b@c" the user name is
          // first "a", then gains "%40b"; '%' is not in the set, so it is not encoded again.
          if (atSignSeen) buffer.prepend("%40", 3);
          atSignSeen = true;
          for (char b : buffer) {
            // Only the first ':' divides name from password; a later one goes into the password as
            // "%3A". The flag outlives this buffer, so text after another '@' goes on in the
            // password.
            if (b == ':' && !passwordTokenSeen) {
              passwordTokenSeen = true;
              continue;
            }
            appendEncoded(passwordTokenSeen ? &url->password : &url->username, static_cast<unsigned char>(b),
                          UserinfoSet);
          }
          buffer.clear();
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (url->special && c == '\\')) {
          if (atSignSeen && buffer.empty()) return false;
          p -= static_cast<ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        // Inside brackets a ':' belongs to an IPv6 address and does not start the port.
        if (c == ':' && !insideBrackets) {
          // A port needs a host in every scheme, while without a port an empty host fails only in
          // a special one.
          if (buffer.empty()) return false;
          if (!parseHost(buffer.data(), buffer.size(), url->special, url, &scratch->decoded)) return false;
          buffer.clear();
          state = State::Port;
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (url->special && c == '\\')) {
          // The delimiter is left for the path start state, which decides by it what follows.
          --p;
          if (url->special && buffer.empty()) return false;
          if (!parseHost(buffer.data(), buffer.size(), url->special, url, &scratch->decoded)) return false;
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') insideBrackets = true;
          if (c == ']') insideBrackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (isDigit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (url->special && c == '\\')) {
          // "host:" with no digits is accepted and leaves the port at -1.
          if (!buffer.empty()) {
            int32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + (d - '0');
              // Checking after each digit keeps the value at or below 65535 * 10 + 9, so a long
              // run of digits cannot overflow; leading zeros do no harm.
              if (port > 65535) return false;
            }
            // The scheme's default port is stored as -1, the same as no port, so both spellings
            // give equal records.
            url->port = port == defaultPort(url->scheme) ? -1 : port;
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return false;
        }
        break;

      case State::File:
        // Set here because relative input arrives from the no-scheme state without one. A file URL
        // has a host even when it is empty, hence the kind Name.
        url->scheme.assign("file", 4);
        url->special = true;
        url->host.clear();
        url->hostKind = HostKind::Name;
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme == "file") {
          url->host = base->host;
          url->hostKind = base->hostKind;
          url->path = base->path;
          url->query = base->query;
          url->hasQuery = base->hasQuery;
          if (c == '?') {
            url->query.clear();
            url->hasQuery = true;
            state = State::Query;
          } else if (c == '#') {
            url->hasFragment = true;
            state = State::Fragment;
          } else if (c != kEnd) {
            url->query.clear();
            url->hasQuery = false;
            // A drive letter in the input replaces the whole base path; other input replaces only
            // its last segment.
            if (!startsWithWindowsDriveLetter(input, static_cast<size_t>(p), n)) {
              shortenPath(url);
            } else {
              url->path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme == "file") {
            url->host = base->host;
            url->hostKind = base->hostKind;
            if (!startsWithWindowsDriveLetter(input, static_cast<size_t>(p), n)) {
              // The base's first segment, with the '/' before it.
              const size_t first = base->path.empty() ? 0 : base->path.findFrom('/', 1);
              // "/x" against "/C:/a" stays on the drive and gives "/C:/x". The '/' found at index
              // 3 means that the first segment has two bytes.
              if (first == 3 && isNormalizedWindowsDriveLetter(base->path.data() + 1, 2)) {
                url->path.append(base->path.data(), first);
              }
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (isWindowsDriveLetter(buffer.data(), buffer.size())) {
            // The drive letter quirk: the buffer becomes the start of the path's first segment.
            segmentStart = url->path.size();
            url->path.push_back('/');
            url->path.append(buffer);
            segmentOpen = true;
            buffer.clear();
            state = State::Path;
          } else if (buffer.empty()) {
            url->host.clear();
            url->hostKind = HostKind::Name;
            state = State::PathStart;
          } else {
            if (!parseHost(buffer.data(), buffer.size(), true, url, &scratch->decoded)) return false;
            // For a file URL "localhost" means the same as no host, so it is stored as an empty
            // one.
            if (url->host == "localhost") url->host.clear();
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (url->special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url->hasQuery = true;
          state = State::Query;
        } else if (c == '#') {
          url->hasFragment = true;
          state = State::Fragment;
        } else if (c != kEnd) {
          state = State::Path;
          // A '/' here is passed over, because the path state writes one before each segment
          // itself.
          if (c != '/') --p;
        }
        break;

      case State::Path:
        // The segment is written into the path as it is read, after its '/', and taken
        // back if it is a dot segment: a long path is never held twice.
        if (c == kEnd || c == '/' || (url->special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url->special && c == '\\');
          // A delimiter with no segment open closes an empty one: this keeps both slashes of
          // "a//b" and the last one of "/a/".
          if (!segmentOpen) {
            segmentStart = url->path.size();
            url->path.push_back('/');
          }
          segmentOpen = false;
          // Taken only after the '/' is written, since growing the path may move its bytes.
          const char* segment = url->path.data() + segmentStart + 1;
          const size_t length = url->path.size() - segmentStart - 1;
          if (isDoubleDot(segment, length)) {
            // For "/a/b/.." this removes "/..", then shortenPath removes "/b". At the end a '/' is
            // added to give "/a/"; before a slash none is, because the next segment brings its
            // own.
            url->path.truncate(segmentStart);
            shortenPath(url);
            if (!slash) url->path.push_back('/');
          } else if (isSingleDot(segment, length)) {
            url->path.truncate(segmentStart);
            if (!slash) url->path.push_back('/');
          } else if (segmentStart == 0 && url->scheme == "file" && isWindowsDriveLetter(segment, length)) {
            // Index 2 is the byte after '/' and the letter: "/C|" becomes "/C:".
            url->path[2] = ':';
          }
          if (c == '?') {
            url->hasQuery = true;
            state = State::Query;
          } else if (c == '#') {
            url->hasFragment = true;
            state = State::Fragment;
          }
        } else {
          if (!segmentOpen) {
            segmentStart = url->path.size();
            url->path.push_back('/');
            segmentOpen = true;
          }
          // '%' is not in the path set, so "%2e" lands in the path unchanged and the dot tests can
          // still see it.
          appendEncoded(&url->path, static_cast<unsigned char>(c), PathSet);
        }
        break;

      // There are no segments here: slashes and dots are kept as they are, and only controls and
      // bytes past 0x7E are encoded.
      case State::OpaquePath:
        if (c == '?') {
          url->hasQuery = true;
          state = State::Query;
        } else if (c == '#') {
          url->hasFragment = true;
          state = State::Fragment;
        } else if (c == ' ' && (remainingStartsWith(p, '?') || remainingStartsWith(p, '#'))) {
          // Written out, so that the serialized URL parses back to the same path: a space
          // left last before the query or fragment would be stripped as trailing.
          url->path.append("%20", 3);
        } else if (c != kEnd) {
          appendEncoded(&url->path, static_cast<unsigned char>(c), C0ControlSet);
        }
        break;

      case State::Query:
        // Only special schemes other than ws and wss use the encoder for bytes past ASCII; in the
        // rest, each input byte is percent-encoded as it is.
        if (c == '#') {
          url->hasFragment = true;
          state = State::Fragment;
        } else if (c >= 0x80 && query.encode && url->special && !(url->scheme == "ws") && !(url->scheme == "wss")) {
          // One less than the bytes taken, because the loop's ++p adds the last.
          p += static_cast<ptrdiff_t>(
                   appendEncodedCodePoint(&url->query, input + p, n - static_cast<size_t>(p), query, SpecialQuerySet)) -
               1;
        } else if (c != kEnd) {
          appendEncoded(&url->query, static_cast<unsigned char>(c), url->special ? SpecialQuerySet : QuerySet);
        }
        break;

      case State::Fragment:
        // Nothing ends a fragment but the input itself, so further '#' and '?' are kept in it.
        if (c != kEnd) appendEncoded(&url->fragment, static_cast<unsigned char>(c), FragmentSet);
        break;
    }
    // The loop ends only once a state has consumed the end. One that stepped back leaves p below n
    // and gets another turn; the test for p >= 0 matters when p is -1, which as a size_t would
    // look past the end.
    if (static_cast<size_t>(p) >= n && p >= 0) break;
  }
  return true;
}
