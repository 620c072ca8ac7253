/*
 * Runs percent-encoding and decoding over whole byte ranges: encoding adds to what out holds,
 * while decoding replaces it.
 */
#include "links/url/percent_encode.h"

#include "links/common/hex_digit.h"

void appendEncoded(UrlText* out, const char* bytes, size_t n, uint8_t set) {
  for (size_t i = 0; i < n; ++i) appendEncoded(out, static_cast<unsigned char>(bytes[i]), set);
}

void percentDecode(const char* bytes, size_t n, UrlText* out) {
  // Emptied before anything is read, so bytes must not point into out.
  out->clear();
  for (size_t i = 0; i < n; ++i) {
    int high = 0;
    int low = 0;
    if (bytes[i] == '%' && i + 2 < n && (high = hexDigitValue(bytes[i + 1])) >= 0 &&
        (low = hexDigitValue(bytes[i + 2])) >= 0) {
      out->push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out->push_back(bytes[i]);
    }
  }
}
