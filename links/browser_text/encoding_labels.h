// The generated tables behind encoding.h (encoding_labels.cc, written by encoding_labels.py).
#pragma once

#include <stddef.h>

#include "links/browser_text/encoding.h"

struct EncodingLabel {
  const char* label;  // lower case, as the standard lists it
  Encoding encoding;
};

extern const char* const kEncodingNames[];     // by Encoding
extern const EncodingLabel kEncodingLabels[];  // sorted by label, byte order
extern const size_t kEncodingLabelCount;
extern const size_t kEncodingLabelMaxLength;
