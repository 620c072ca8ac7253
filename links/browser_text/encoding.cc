#include "links/browser_text/encoding.h"

#include <string.h>

#include "links/browser_text/encoding_labels.h"
#include "links/common/byte_classes.h"

namespace {

// glibc's names for the decoders the Encoding Standard describes; where the standard's
// encoding is a superset under an older name, the superset: its Shift_JIS is Windows-31J,
// its EUC-KR is the Unified Hangul Code, its GBK decodes as gb18030, its Big5 holds HKSCS.
// Where glibc's single-byte tables differ from the standard's, text_decoder.cc mends them.
const char* const kIconvNames[kEncodingCount] = {
    nullptr,  // UTF-8
    "IBM866",     "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",
    "ISO-8859-8", "ISO-8859-8", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16",
    "KOI8-R",     "KOI8-U",     "MACINTOSH",   "CP874",       "CP1250",      "CP1251",      "CP1252",
    "CP1253",     "CP1254",     "CP1255",      "CP1256",      "CP1257",      "CP1258",      "MAC-CYRILLIC",
    "GB18030",  // GBK
    "GB18030",    "BIG5-HKSCS", "EUC-JP",      "ISO-2022-JP", "CP932",       "CP949",
    nullptr,  // replacement
    nullptr,  // UTF-16BE
    nullptr,  // UTF-16LE
    nullptr,  // x-user-defined
};

}  // namespace

const char* encodingName(Encoding encoding) { return kEncodingNames[static_cast<size_t>(encoding)]; }

const char* encodingIconvName(Encoding encoding) { return kIconvNames[static_cast<size_t>(encoding)]; }

bool asciiReadsAsWritten(Encoding encoding) {
  return encoding != Encoding::Utf16Be && encoding != Encoding::Utf16Le && encoding != Encoding::Iso2022Jp;
}

bool encodingForLabel(const char* label, size_t length, Encoding* encoding) {
  const char* p = label;
  const char* end = label + length;
  while (p < end && asciiWhitespace(*p)) ++p;
  while (end > p && asciiWhitespace(end[-1])) --end;
  size_t n = static_cast<size_t>(end - p);
  if (n == 0 || n > kEncodingLabelMaxLength || n > 32) return false;
  char lower[32];
  for (size_t i = 0; i < n; ++i) lower[i] = lowerAscii(p[i]);
  size_t lo = 0, hi = kEncodingLabelCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const char* candidate = kEncodingLabels[mid].label;
    size_t candidateLength = strlen(candidate);
    int order = memcmp(candidate, lower, candidateLength < n ? candidateLength : n);
    if (order == 0) order = candidateLength < n ? -1 : (candidateLength > n ? 1 : 0);
    if (order == 0) {
      *encoding = kEncodingLabels[mid].encoding;
      return true;
    }
    if (order < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}
