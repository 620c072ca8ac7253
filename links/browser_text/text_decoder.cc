#include "links/browser_text/text_decoder.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "links/browser_text/put_code_point.h"
#include "links/browser_text/utf8_runs.h"

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

enum class Kind { Utf8, Utf16Le, Utf16Be, SingleByte, XUserDefined, Replacement, Iconv };

Kind kindOf(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
      return Kind::Utf8;
    case Encoding::Utf16Le:
      return Kind::Utf16Le;
    case Encoding::Utf16Be:
      return Kind::Utf16Be;
    case Encoding::XUserDefined:
      return Kind::XUserDefined;
    case Encoding::Replacement:
      return Kind::Replacement;
    default:
      return static_cast<int>(e) <= static_cast<int>(Encoding::XMacCyrillic) ? Kind::SingleByte : Kind::Iconv;
  }
}

inline char* putReplacement(char* out) {
  memcpy(out, "\xEF\xBF\xBD", 3);
  return out + 3;
}

// The code points of 0x80-0xFF for each single-byte encoding, as glibc's iconv reads each
// byte alone, filled when a decoder first opens the encoding: 0 where iconv has none.
unsigned short gHighBytes[kEncodingCount][128];

// The other bytes where glibc's single-byte tables and the standard's indexes part, found by
// reading every byte of each through both.
struct TableMend {
  Encoding encoding;
  unsigned byte;
  unsigned short codePoint;
};
const TableMend kTableMends[] = {
    {Encoding::Koi8U, 0xAE, 0x045E},     {Encoding::Koi8U, 0xBE, 0x040E},        {Encoding::Macintosh, 0xC6, 0x2206},
    {Encoding::Macintosh, 0xF0, 0xF8FF}, {Encoding::XMacCyrillic, 0xFF, 0x20AC}, {Encoding::Windows1255, 0xCA, 0x05BA},
};
bool gHighBytesFilled[kEncodingCount];

apr_status_t fillHighBytes(Encoding e) {
  size_t index = static_cast<size_t>(e);
  if (gHighBytesFilled[index]) return APR_SUCCESS;
  iconv_t cd = iconv_open("UTF-32LE", encodingIconvName(e));
  if (cd == kNoIconv) return APR_ENOTIMPL;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    char byte = static_cast<char>(b);
    unsigned char unit[8];
    char* in = &byte;
    size_t inLeft = 1;
    char* outp = reinterpret_cast<char*>(unit);
    size_t outLeft = sizeof unit;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    // CP1255 and CP1258 hold a letter back in case a combining mark follows: flushed here,
    // as the standard reads these encodings a byte at a time, never combined.
    if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    unsigned long cp = 0;
    if (r != static_cast<size_t>(-1) && inLeft == 0 && sizeof unit - outLeft == 4)
      cp = unit[0] | (unit[1] << 8) | (static_cast<unsigned long>(unit[2]) << 16);
    // The standard's windows-* tables keep a byte 0x80-0x9F they give no character as the
    // C1 control of the same number (windows-1252's 0x81, 0x8D, 0x8F, 0x90 and 0x9D, ...),
    // where glibc's CP125x and CP874 reject it.
    if (cp == 0 && b <= 0x9F &&
        (e == Encoding::Windows874 || (e >= Encoding::Windows1250 && e <= Encoding::Windows1258)))
      cp = b;
    for (const TableMend& m : kTableMends)
      if (m.encoding == e && m.byte == b) cp = m.codePoint;
    gHighBytes[index][b - 0x80] = static_cast<unsigned short>(cp > 0xFFFF ? 0 : cp);
  }
  iconv_close(cd);
  gHighBytesFilled[index] = true;
  return APR_SUCCESS;
}

const unsigned char* bomOf(Kind k, size_t* length) {
  *length = k == Kind::Utf8 ? 3 : 2;
  if (k == Kind::Utf8) return reinterpret_cast<const unsigned char*>("\xEF\xBB\xBF");
  if (k == Kind::Utf16Le) return reinterpret_cast<const unsigned char*>("\xFF\xFE");
  if (k == Kind::Utf16Be) return reinterpret_cast<const unsigned char*>("\xFE\xFF");
  *length = 0;
  return nullptr;
}

// The stream's first bytes against the encoding's byte order mark: drops it, or keeps the
// bytes that may still be one in held. Returns how many bytes of in it took, or n + 1 to
// say that all of in is held and nothing is decoded yet.
size_t takeByteOrderMark(TextDecoder* d, Kind kind, const unsigned char* in, size_t n, bool last) {
  size_t bomLength;
  const unsigned char* bom = bomOf(kind, &bomLength);
  if (bom == nullptr) {
    d->atStart = false;
    return 0;
  }
  size_t have = d->heldLength;
  size_t take = 0;
  while (have + take < bomLength && take < n) ++take;
  unsigned char first[3];
  memcpy(first, d->held, have);
  memcpy(first + have, in, take);
  size_t known = have + take;
  if (memcmp(first, bom, known) != 0) {
    d->atStart = false;
    return 0;
  }
  if (known == bomLength) {
    d->atStart = false;
    d->heldLength = 0;
    return take;
  }
  if (last) {
    d->atStart = false;
    return 0;
  }
  memcpy(d->held + have, in, take);
  d->heldLength = static_cast<unsigned char>(known);
  return n + 1;
}

// UTF-8: the held start of a sequence completed or replaced first, then valid runs
// copied and each maximal ill-formed subpart replaced by one U+FFFD.
DecodedText decodeUtf8(TextDecoder* d, const unsigned char* in, size_t n, bool last, char* out) {
  char* o = out;
  size_t i = 0;
  if (d->heldLength > 0) {
    // The held bytes are a well-formed start of one sequence: it is completed from the
    // block's first bytes, or replaced by one U+FFFD with those that continued it.
    unsigned char joined[8];
    size_t have = d->heldLength;
    size_t take = n < 4 - have ? n : 4 - have;
    memcpy(joined, d->held, have);
    memcpy(joined + have, in, take);
    size_t total = have + take;
    size_t sequence = joined[0] < 0xE0 ? 2 : joined[0] < 0xF0 ? 3 : 4;
    d->heldLength = 0;
    if (total >= sequence && validUtf8Length(joined, sequence) == sequence) {
      memcpy(o, joined, sequence);
      o += sequence;
      i = sequence - have;
    } else {
      size_t error = utf8ErrorLength(joined, total);
      if (error == 0 && !last) {  // still cut short: the block was tiny
        memcpy(d->held, joined, total);
        d->heldLength = static_cast<unsigned char>(total);
        return {out, 0};
      }
      o = putReplacement(o);
      i = error == 0 ? n : error - have;
    }
  }
  const unsigned char* p = in + i;
  size_t left = n - i;
  size_t valid = validUtf8Length(p, left);
  if (o == out) {
    // Nothing written yet: a block that is valid up to a cut sequence at its end is handed
    // back as it stands.
    size_t tail = left - valid;
    if (tail == 0 || (!last && tail < 4 && utf8ErrorLength(p + valid, tail) == 0)) {
      memcpy(d->held, p + valid, tail);
      d->heldLength = static_cast<unsigned char>(tail);
      return {reinterpret_cast<const char*>(p), valid};
    }
  }
  for (;;) {
    memcpy(o, p, valid);
    o += valid;
    p += valid;
    left -= valid;
    if (left == 0) break;
    size_t error = utf8ErrorLength(p, left);
    if (error == 0) {
      if (last) {
        o = putReplacement(o);
      } else {
        memcpy(d->held, p, left);
        d->heldLength = static_cast<unsigned char>(left);
      }
      break;
    }
    o = putReplacement(o);
    p += error;
    left -= error;
    valid = validUtf8Length(p, left);
  }
  return {out, static_cast<size_t>(o - out)};
}

// UTF-16: code units read across the held bytes and the block; a lead surrogate that no
// trail follows is one U+FFFD and the unit after it is read again.
DecodedText decodeUtf16(TextDecoder* d, bool bigEndian, const unsigned char* in, size_t n, bool last, char* out) {
  char* o = out;
  unsigned char held[3];
  size_t have = d->heldLength;
  memcpy(held, d->held, have);
  size_t total = have + n;
  auto byteAt = [&](size_t k) -> unsigned { return k < have ? held[k] : in[k - have]; };
  size_t k = 0;
  for (;;) {
    if (k >= have) {
      // Markup is mostly ASCII: such units go straight through, without the general reading.
      const unsigned char* q = in + (k - have);
      const unsigned char* end = in + n;
      if (bigEndian) {
        while (end - q >= 2 && q[0] == 0 && q[1] < 0x80) {
          *o++ = static_cast<char>(q[1]);
          q += 2;
        }
      } else {
        while (end - q >= 2 && q[1] == 0 && q[0] < 0x80) {
          *o++ = static_cast<char>(q[0]);
          q += 2;
        }
      }
      k = have + static_cast<size_t>(q - in);
    }
    if (total - k < 2) break;
    unsigned unit = bigEndian ? (byteAt(k) << 8 | byteAt(k + 1)) : (byteAt(k + 1) << 8 | byteAt(k));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (total - k < 4) break;
      unsigned next = bigEndian ? (byteAt(k + 2) << 8 | byteAt(k + 3)) : (byteAt(k + 3) << 8 | byteAt(k + 2));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        o = putCodePoint(o, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        k += 4;
      } else {
        o = putReplacement(o);
        k += 2;
      }
      continue;
    }
    o = (unit >= 0xDC00 && unit <= 0xDFFF) ? putReplacement(o) : putCodePoint(o, unit);
    k += 2;
  }
  size_t rest = total - k;
  if (rest > 0 && last) {
    o = putReplacement(o);
    rest = 0;
  }
  for (size_t j = 0; j < rest; ++j) d->held[j] = static_cast<unsigned char>(byteAt(k + j));
  d->heldLength = static_cast<unsigned char>(rest);
  return {out, static_cast<size_t>(o - out)};
}

DecodedText decodeSingleByte(const unsigned short* high, const unsigned char* in, size_t n, char* out) {
  char* o = out;
  size_t i = 0;
  while (i < n) {
    size_t run = asciiRunLength(in + i, n - i);
    memcpy(o, in + i, run);
    o += run;
    i += run;
    for (; i < n && in[i] >= 0x80; ++i) {
      unsigned short cp = high[in[i] - 0x80];
      o = cp == 0 ? putReplacement(o) : putCodePoint(o, cp);
    }
  }
  return {out, static_cast<size_t>(o - out)};
}

// The Encoding Standard's lead bytes of the double-byte encodings: an invalid pair whose
// second byte is not ASCII is one error, else the lead alone is and the next byte is read
// again.
bool isDoubleByteLead(Encoding e, unsigned char b) {
  switch (e) {
    case Encoding::ShiftJis:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case Encoding::EucJp:
      return b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE);
    case Encoding::Gbk:
    case Encoding::Gb18030:
    case Encoding::Big5:
    case Encoding::EucKr:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

size_t errorLength(Encoding e, const unsigned char* p, size_t n) {
  // EUC-JP's 0x8F and a lead begin a three-byte character.
  if (e == Encoding::EucJp && n >= 2 && p[0] == 0x8F && p[1] >= 0xA1 && p[1] <= 0xFE)
    return n >= 3 && p[2] >= 0x80 ? 3 : 2;
  if (n >= 2 && isDoubleByteLead(e, p[0]) && p[1] >= 0x80) return 2;
  return n == 0 ? 0 : 1;
}

// A byte the standard reads alone where glibc rejects it: Shift_JIS's 0x80 is U+0080,
// gb18030's (and GBK's) 0x80 the euro sign. 0 for the others.
unsigned long loneByteCodePoint(Encoding e, unsigned char b) {
  if (b != 0x80) return 0;
  if (e == Encoding::ShiftJis) return 0x80;
  if (e == Encoding::Gbk || e == Encoding::Gb18030) return 0x20AC;
  return 0;
}

// A byte glibc reads as a C1 control where the standard has an error, and that can be no
// part of a valid character: Big5's 0x80; EUC-JP's 0x80-0xA0 but its two leads 0x8E and
// 0x8F, and 0xFF.
inline bool isLoneError(Encoding e, unsigned char b) {
  if (e == Encoding::Big5) return b == 0x80;
  if (e == Encoding::EucJp) return (b >= 0x80 && b <= 0xA0 && b != 0x8E && b != 0x8F) || b == 0xFF;
  return false;
}

const unsigned char* findLoneError(Encoding e, const unsigned char* p, size_t n, size_t* looked) {
  if (e != Encoding::Big5 && e != Encoding::EucJp) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    i += asciiRunLength(p + i, n - i);
    if (i < n && isLoneError(e, p[i])) {
      *looked += i + 1;
      return p + i;
    }
  }
  *looked += n;
  return nullptr;
}

// Runs iconv over [*in, *in + *left) into *out; returns 0 when all was converted, else the
// errno of where it stopped (EILSEQ or EINVAL), with *in on the byte it stopped at.
int runIconv(iconv_t cd, const unsigned char** in, size_t* left, char** out, char* outEnd) {
  char* inp = const_cast<char*>(reinterpret_cast<const char*>(*in));
  size_t outLeft = static_cast<size_t>(outEnd - *out);
  size_t r = iconv(cd, &inp, left, out, &outLeft);
  *in = reinterpret_cast<const unsigned char*>(inp);
  if (r == static_cast<size_t>(-1)) return errno;
  return 0;
}

// The same for the decoder's own reading, its bytes counted.
int decodeByIconv(TextDecoder* d, iconv_t cd, const unsigned char** in, size_t* left, char** out, char* outEnd) {
  const size_t before = *left;
  const int err = runIconv(cd, in, left, out, outEnd);
  d->bytesLookedAt += before - *left + (err != 0 ? 1 : 0);
  return err;
}

// glibc's CP949 reports some unmapped pairs only once past them, at the next byte: true
// when the two bytes before p, read alone, are such a pair. The error is then one U+FFFD
// and nothing at p is skipped. from: where this reading began.
bool passedInvalidPair(iconv_t cd, Encoding e, const unsigned char* from, const unsigned char* p) {
  if (e != Encoding::EucKr || p - from < 2) return false;
  const unsigned char* q = p - 2;
  size_t left = 2;
  char probe[16];
  char* o = probe;
  return runIconv(cd, &q, &left, &o, probe + sizeof probe) == EILSEQ && o == probe && left == 0;
}

// glibc's EUC-JP rejects a three-byte start (0x8F and a lead) that the block's end cut,
// where the standard waits for its third byte: true for such a start, the two bytes left.
bool isCutThreeByteStart(Encoding e, const unsigned char* p, size_t left) {
  return e == Encoding::EucJp && left == 2 && p[0] == 0x8F && p[1] >= 0xA1 && p[1] <= 0xFE;
}

// An error iconv stopped at p (from: where this reading began): its U+FFFD, or the
// character the standard reads there, written at *o; returns how many bytes it takes.
// lone: the next lone error byte, or null; an invalid start it cuts is one error with it.
size_t replaceError(iconv_t cd, Encoding e, const unsigned char* from, const unsigned char* p, size_t left,
                    const unsigned char* lone, char** o) {
  if (passedInvalidPair(cd, e, from, p)) {
    *o = putReplacement(*o);
    return 0;
  }
  if (left > 0 && loneByteCodePoint(e, *p) != 0) {
    *o = putCodePoint(*o, loneByteCodePoint(e, *p));
    return 1;
  }
  *o = putReplacement(*o);
  size_t skip = errorLength(e, p, left);
  if (lone != nullptr && p + skip >= lone && isDoubleByteLead(e, *p)) skip = static_cast<size_t>(lone - p) + 1;
  return skip;
}

// The held start of a character, completed from the block's first bytes. Returns how many
// bytes of in it took, or n + 1 when the block was too short and all of it is held again.
size_t completeHeldStart(TextDecoder* d, iconv_t cd, const unsigned char* in, size_t n, bool last, char** out,
                         char* outEnd) {
  char* o = *out;
  size_t i = 0;
  while (d->heldLength > 0) {
    unsigned char joined[24];
    size_t have = d->heldLength;
    size_t take = n - i < 16 ? n - i : 16;
    // iconv must not see a lone error byte (see decodeIconv): the held start ends before it.
    const unsigned char* lone = findLoneError(d->encoding, in + i, take, &d->bytesLookedAt);
    if (lone != nullptr) take = static_cast<size_t>(lone - (in + i));
    if (take == 0 && lone != nullptr) {
      // The held start and the byte make one invalid character.
      o = putReplacement(o);
      i += 1;
      d->heldLength = 0;
      break;
    }
    memcpy(joined, d->held, have);
    memcpy(joined + have, in + i, take);
    const unsigned char* p = joined;
    size_t left = have + take;
    int err = decodeByIconv(d, cd, &p, &left, &o, outEnd);
    size_t used = static_cast<size_t>(p - joined);
    // Its U+FFFD comes first, whether the held bytes are used up or not.
    const bool passedPair = err == EILSEQ && passedInvalidPair(cd, d->encoding, joined, p);
    if (passedPair) o = putReplacement(o);
    if (used >= have) {
      i += used - have;
      d->heldLength = 0;
      break;
    }
    if (err == E2BIG) break;
    if (lone != nullptr && (err == EINVAL || err == 0 || used + errorLength(d->encoding, p, left) >= have + take)) {
      // A start the lone byte cuts is one invalid character with it.
      o = putReplacement(o);
      i += take + 1;
      d->heldLength = 0;
      break;
    }
    if (err == EILSEQ && !last && take == n - i && isCutThreeByteStart(d->encoding, p, left)) err = EINVAL;
    if (err == EINVAL || err == 0) {
      // Cut short again: the block itself was too short to complete it.
      if (last) {
        o = putReplacement(o);
        d->heldLength = 0;
        i = n;
        break;
      }
      size_t keep = have + take - used;
      if (keep > sizeof d->held) keep = sizeof d->held;
      memmove(d->held, joined + used, keep);
      d->heldLength = static_cast<unsigned char>(keep);
      *out = o;
      return n + 1;
    }
    const size_t skip = passedPair ? 0 : replaceError(cd, d->encoding, joined, p, left, nullptr, &o);
    used += skip > 0 || used >= have ? skip : 1;  // the held bytes always shrink
    if (used >= have) {
      i += used - have;
      d->heldLength = 0;
      break;
    }
    memmove(d->held, joined + used, have - used);
    d->heldLength = static_cast<unsigned char>(have - used);
  }
  *out = o;
  return i;
}

DecodedText decodeIconv(TextDecoder* d, const unsigned char* in, size_t n, bool last, char* out) {
  iconv_t cd = static_cast<iconv_t>(d->iconvHandle);
  const Encoding e = d->encoding;
  char* o = out;
  // Each byte gives at most three of UTF-8 in every encoding iconv decodes here, so E2BIG
  // cannot come; the room is still told to iconv so that it could not write past it.
  char* outEnd = out + decodedBound(n) - 8;
  const size_t took = d->heldLength > 0 ? completeHeldStart(d, cd, in, n, last, &o, outEnd) : 0;
  if (took > n) return {out, static_cast<size_t>(o - out)};
  const unsigned char* p = in + took;
  size_t left = n - took;
  // A lone error byte that glibc would read as a C1 control: iconv is handed the bytes up
  // to it, and the byte is replaced here. The next one is searched for again only once
  // passed, so that a block of many errors is still read in linear time.
  const unsigned char* lone = findLoneError(e, p, left, &d->bytesLookedAt);
  while (left > 0) {
    if (lone != nullptr && lone < p) lone = findLoneError(e, p, left, &d->bytesLookedAt);
    size_t segment = lone != nullptr ? static_cast<size_t>(lone - p) : left;
    size_t segmentLeft = segment;
    const unsigned char* from = p;
    int err = segment > 0 ? decodeByIconv(d, cd, &p, &segmentLeft, &o, outEnd) : 0;
    left -= segment - segmentLeft;
    if (err == E2BIG) break;
    if (lone != nullptr && (err == 0 || err == EINVAL)) {
      // A lead before the lone byte makes one invalid pair with it; else it is an error alone.
      size_t skip = static_cast<size_t>(lone - p) + 1;
      o = putReplacement(o);
      p += skip;
      left -= skip;
      continue;
    }
    if (err == 0) break;
    if (err == EILSEQ && !last && lone == nullptr && isCutThreeByteStart(e, p, left)) err = EINVAL;
    if (err == EINVAL) {  // a character the block's end cut
      if (last || left > sizeof d->held) {
        // At the end of the stream a started character is one error, however long.
        o = putReplacement(o);
        break;
      }
      memcpy(d->held, p, left);
      d->heldLength = static_cast<unsigned char>(left);
      break;
    }
    const size_t skip = replaceError(cd, e, from, p, left, lone, &o);
    p += skip;
    left -= skip;
  }
  if (last) {
    size_t outLeft = static_cast<size_t>(out + decodedBound(n) - o);
    iconv(cd, nullptr, nullptr, &o, &outLeft);  // what a stateful decoder still holds
  }
  return {out, static_cast<size_t>(o - out)};
}

}  // namespace

const unsigned short* singleByteTable(Encoding encoding) {
  if (kindOf(encoding) != Kind::SingleByte || fillHighBytes(encoding) != APR_SUCCESS) return nullptr;
  return gHighBytes[static_cast<size_t>(encoding)];
}

apr_status_t openTextDecoder(TextDecoder* d, Encoding encoding) {
  d->encoding = encoding;
  d->atStart = true;
  d->sawInput = false;
  d->heldLength = 0;
  d->iconvHandle = nullptr;
  d->highBytes = nullptr;
  d->bytesLookedAt = 0;
  Kind kind = kindOf(encoding);
  if (kind == Kind::SingleByte) {
    apr_status_t status = fillHighBytes(encoding);
    if (status != APR_SUCCESS) return status;
    d->highBytes = gHighBytes[static_cast<size_t>(encoding)];
  } else if (kind == Kind::Iconv) {
    iconv_t cd = iconv_open("UTF-8", encodingIconvName(encoding));
    if (cd == kNoIconv) return APR_ENOTIMPL;
    d->iconvHandle = cd;
  }
  return APR_SUCCESS;
}

void closeTextDecoder(TextDecoder* d) {
  if (d->iconvHandle != nullptr) iconv_close(static_cast<iconv_t>(d->iconvHandle));
  d->iconvHandle = nullptr;
}

DecodedText decodeBlock(TextDecoder* d, const char* block, size_t n, bool last, char* out) {
  // An empty block may come as a null pointer (the end of a stream); the copies below want one.
  static const char kNothing[1] = {0};
  const unsigned char* in = reinterpret_cast<const unsigned char*>(n == 0 ? kNothing : block);
  Kind kind = kindOf(d->encoding);
  if (d->atStart) {
    size_t took = takeByteOrderMark(d, kind, in, n, last);
    if (took > n) return {out, 0};
    in += took;
    n -= took;
  }
  switch (kind) {
    case Kind::Utf8:
      return decodeUtf8(d, in, n, last, out);
    case Kind::Utf16Le:
      return decodeUtf16(d, false, in, n, last, out);
    case Kind::Utf16Be:
      return decodeUtf16(d, true, in, n, last, out);
    case Kind::SingleByte:
      return decodeSingleByte(d->highBytes, in, n, out);
    case Kind::XUserDefined: {
      char* o = out;
      for (size_t i = 0; i < n; ++i)
        o = in[i] < 0x80 ? (*o = static_cast<char>(in[i]), o + 1) : putCodePoint(o, 0xF780 + in[i] - 0x80);
      return {out, static_cast<size_t>(o - out)};
    }
    case Kind::Replacement:
      if (n == 0 || d->sawInput) return {out, 0};
      d->sawInput = true;
      return {out, static_cast<size_t>(putReplacement(out) - out)};
    case Kind::Iconv:
      return decodeIconv(d, in, n, last, out);
  }
  return {out, 0};
}

namespace {

// The whole buffer through a decoder in pieces of this size, each decoded into scratch and
// handed to put: so that the text's own size can be learnt before it is stored.
constexpr size_t kWholePiece = 64 * 1024;

template <typename Put>
apr_status_t decodeInPieces(Encoding encoding, const char* in, size_t n, char* scratch, Put put) {
  TextDecoder d;
  apr_status_t status = openTextDecoder(&d, encoding);
  if (status != APR_SUCCESS) return status;
  size_t at = 0;
  do {
    size_t piece = n - at < kWholePiece ? n - at : kWholePiece;
    DecodedText t = decodeBlock(&d, in + at, piece, at + piece == n, scratch);
    put(t);
    at += piece;
  } while (at < n);
  closeTextDecoder(&d);
  return APR_SUCCESS;
}

}  // namespace

apr_status_t decodeWholeBuffer(Encoding encoding, const char* in, size_t n, apr_pool_t* pool, DecodedText* text) {
  if (encoding == Encoding::Utf8) {
    // Valid UTF-8 is the buffer itself, past its byte order mark.
    size_t bom = n >= 3 && memcmp(in, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in) + bom;
    if (validUtf8Length(p, n - bom) == n - bom) {
      *text = {in + bom, n - bom};
      return APR_SUCCESS;
    }
  }
  // Two readings, the first only counting, so that the copy takes the text's size and not
  // the three bytes a byte of input may need at most: a large record costs its text once.
  char* scratch = static_cast<char*>(apr_palloc(pool, decodedBound(kWholePiece)));
  if (scratch == nullptr) return APR_ENOMEM;
  size_t length = 0;
  apr_status_t status = decodeInPieces(encoding, in, n, scratch, [&](DecodedText t) { length += t.length; });
  if (status != APR_SUCCESS) return status;
  char* out = static_cast<char*>(apr_palloc(pool, length + 1));
  if (out == nullptr) return APR_ENOMEM;
  size_t filled = 0;
  status = decodeInPieces(encoding, in, n, scratch, [&](DecodedText t) {
    memcpy(out + filled, t.bytes, t.length);
    filled += t.length;
  });
  *text = {out, filled};
  return status;
}
