// The encodings of the Encoding Standard, their labels (a table generated from the
// standard's encodings.json by encoding_labels.py) and the name glibc's iconv knows
// each by.
#pragma once

#include <stddef.h>

// In the order of encodings.json; the generated table checks it.
enum class Encoding : unsigned char {
  Utf8,
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Gbk,
  Gb18030,
  Big5,
  EucJp,
  Iso2022Jp,
  ShiftJis,
  EucKr,
  Replacement,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};
constexpr size_t kEncodingCount = 40;

// The standard's name of the encoding ("UTF-8", "windows-1252", "Shift_JIS", ...).
const char* encodingName(Encoding encoding);

// The iconv name the decoder opens for it ("CP1252", "CP932", ...), or nullptr for the
// encodings decoded without iconv: UTF-8, UTF-16BE/LE, replacement and x-user-defined.
const char* encodingIconvName(Encoding encoding);

// True where the text's ASCII characters are bytes of the document as written, each read as
// itself, with nothing between two of them that reads as nothing: a run of ASCII in the text
// is a run of the same bytes. All but UTF-16, whose characters take two bytes, and
// ISO-2022-JP, whose escapes read as nothing.
bool asciiReadsAsWritten(Encoding encoding);

// The standard's "get an encoding": the label with leading and trailing ASCII white
// space removed, matched without regard to ASCII case. False for an unknown label.
bool encodingForLabel(const char* label, size_t length, Encoding* encoding);
