/*
 * Turns one code point into bytes by one of three paths: arithmetic for x-user-defined, a
 * backwards search where the decoder has a single-byte table, and otherwise an iconv converter
 * kept open per encoding. On each path a return of 0 means no bytes to use.
 */
#include "links/browser_text/code_point_encoder.h"

#include <iconv.h>

#include <cstring>

#include "links/browser_text/text_decoder.h"

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Opened the first time a query needs one, for the run.
iconv_t gEncoders[kEncodingCount];
bool gEncoderTried[kEncodingCount];

size_t encodeByIconv(Encoding e, uint32_t codePoint, char* out) {
  const size_t index = static_cast<size_t>(e);
  if (!gEncoderTried[index]) {
    // Set before the open, so a failed iconv_open is remembered as kNoIconv and not repeated.
    gEncoderTried[index] = true;
    gEncoders[index] = iconv_open(encodingIconvName(e), "UTF-32LE");
  }
  const iconv_t cd = gEncoders[index];
  if (cd == kNoIconv) return 0;
  // Low byte first, as UTF-32LE wants: U+3042 becomes 42 30 00 00.
  char unit[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
                  static_cast<char>((codePoint >> 16) & 0xFF), 0};
  char* in = unit;
  size_t inLeft = sizeof unit;
  char* o = out;
  size_t outLeft = kEncodedCodePointBound;
  // The converter is shared between calls, and one that failed midway may have left it shifted.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return 0;
  // A stateful encoding (ISO-2022-JP) goes back to ASCII after each code point.
  if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return 0;
  return static_cast<size_t>(o - out);
}

}  // namespace

bool encodesQueries(Encoding encoding) {
  return encoding != Encoding::Utf8 && encoding != Encoding::Utf16Be && encoding != Encoding::Utf16Le &&
         encoding != Encoding::Replacement;
}

size_t encodeCodePoint(int encoding, uint32_t codePoint, char* out) {
  const Encoding e = static_cast<Encoding>(encoding);
  if (e == Encoding::XUserDefined) {
    if (codePoint < 0xF780 || codePoint > 0xF7FF) return 0;
    // U+F780 gives 0x80 and U+F7FF gives 0xFF.
    out[0] = static_cast<char>(codePoint - 0xF780 + 0x80);
    return 1;
  }
  const unsigned short* const high = singleByteTable(e);
  if (high) {
    for (unsigned b = 0; b < 128; ++b) {
      // Zero entries are skipped, so code point 0 cannot match one.
      if (high[b] != 0 && high[b] == codePoint) {
        out[0] = static_cast<char>(0x80 + b);
        return 1;
      }
    }
    return 0;
  }
  return encodeByIconv(e, codePoint, out);
}
