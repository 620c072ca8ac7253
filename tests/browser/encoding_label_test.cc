// Labels to encodings as the Encoding Standard's "get an encoding" reads them, and the
// iconv names glibc must know.
#include <gtest/gtest.h>

#include <iconv.h>
#include <string.h>

#include <string>

#include "links/browser_text/encoding.h"
#include "links/browser_text/encoding_labels.h"

namespace {

// Checks the label lookup in three passes. Picked labels go through a helper that turns a failed
// lookup into "(none)", so accepted and refused labels compare as plain strings. A walk over the
// label table then looks up each entry as stored and in upper case, and a last loop opens an iconv
// converter for each encoding that has an iconv name. No state passes between the tests, so their
// order is free.
std::string labelled(const std::string& label) {
  // Left unset, so it may be read only after the lookup has returned true.
  Encoding encoding;
  if (!encodingForLabel(label.data(), label.size(), &encoding)) return "(none)";
  return encodingName(encoding);
}

struct LabelCase {
  const char* label;
  const char* name;
};

// The no-break-space row splits its literal because a hex escape would otherwise take in the 8
// that follows.
const LabelCase kLabels[] = {
    {"utf-8", "UTF-8"},
    {"UTF8", "UTF-8"},
    {" \t\n\f\rutf-8 \r\n", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"latin1", "windows-1252"},
    {"ISO-8859-1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"ascii", "windows-1252"},
    {"iso-8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"sjis", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"gb2312", "GBK"},
    {"GB18030", "gb18030"},
    {"big5-hkscs", "Big5"},
    {"euc-kr", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"utf-16", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"iso-2022-kr", "replacement"},
    {"x-user-defined", "x-user-defined"},
    {"koi8-u", "KOI8-U"},
    {"visual", "ISO-8859-8"},
    {"logical", "ISO-8859-8-I"},
    {"utf-7", "(none)"},
    {"utf-8x", "(none)"},
    {"utf", "(none)"},
    {"", "(none)"},
    {"   ", "(none)"},
    {"utf\xc2\xa0"
     "8",
     "(none)"},
    {"\xc2\xa0utf-8", "(none)"},
    {"an overlong label of forty bytes or more", "(none)"},
};

TEST(EncodingLabels, GetAnEncoding) {
  for (const LabelCase& c : kLabels) EXPECT_EQ(labelled(c.label), c.name) << c.label;
  // The explicit length 6 keeps the trailing NUL, which is neither trimmed nor ignored.
  EXPECT_EQ(labelled(std::string("utf-8\0", 6)), "(none)");
}

TEST(EncodingLabels, EveryLabelOfTheTableInAnyCase) {
  // A fixed count keeps the loop from passing on a shortened table.
  ASSERT_EQ(kEncodingLabelCount, 228u);
  for (size_t i = 0; i < kEncodingLabelCount; ++i) {
    std::string label = kEncodingLabels[i].label;
    Encoding encoding;
    ASSERT_TRUE(encodingForLabel(label.data(), label.size(), &encoding)) << label;
    EXPECT_EQ(encoding, kEncodingLabels[i].encoding) << label;
    // toupper is undefined for a negative char, hence the cast.
    for (char& c : label) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(encodingForLabel(label.data(), label.size(), &encoding)) << label;
    EXPECT_EQ(encoding, kEncodingLabels[i].encoding) << label;
  }
}

TEST(EncodingLabels, GlibcKnowsEveryIconvName) {
  for (size_t i = 0; i < kEncodingCount; ++i) {
    Encoding encoding = static_cast<Encoding>(i);
    const char* name = encodingIconvName(encoding);
    if (name == nullptr) continue;
    iconv_t cd = iconv_open("UTF-8", name);
    // iconv_open reports failure as -1, a value that must not reach iconv_close.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encodingName(encoding) << " as " << name;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
}

}  // namespace
