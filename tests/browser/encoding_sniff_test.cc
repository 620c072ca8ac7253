// Which encoding a document is read in: the byte order mark, the transport layer's charset,
// the prescan of the first 1024 bytes (its meta tags, comments, other tags and the XML
// declaration), else windows-1252.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "links/browser_text/encoding_sniff.h"

namespace {

// Sniffs an exact-size heap copy, so that a read past the end is a sanitizer report.
std::string sniffed(const std::string& bytes, const char* charset = nullptr, EncodingSource* source = nullptr) {
  std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
  bytes.copy(copy.get(), bytes.size());
  // strlen may not be given a null pointer, so no charset means length 0. An empty charset also
  // has length 0 but comes with a non-null pointer, and the tests use both forms.
  SniffedEncoding s = sniffEncoding(copy.get(), bytes.size(), charset, charset ? strlen(charset) : 0);
  if (source) *source = s.source;
  return encodingName(s.encoding);
}

// The document is a std::string rather than a C string because some rows hold NUL bytes: the
// UTF-16 XML declarations are built with an explicit length of 10, which a plain literal would cut
// at its first NUL. The description only labels a failure.
struct SniffCase {
  const char* what;
  std::string document;
  const char* encoding;
};

// Puts the tail at a chosen offset from the 1024-byte limit. The meta tag used with it is 20 bytes
// long, so after 1004 spaces it ends exactly at byte 1024 and counts, while after 1010 spaces only
// its first 14 bytes, up to and including the equals sign, lie within the limit and the default is
// expected.
std::string padded(size_t before, const std::string& tail) { return std::string(before, ' ') + tail; }

// The table is a function-local static, built on the first call and kept until the program ends,
// so the reference returned stays valid and no strings are constructed before main.
const std::vector<SniffCase>& prescanCases() {
  // Some rows pin down precedence. A meta tag wins over an XML declaration even when the
  // declaration comes first, so koi8-r followed by a big5 meta gives Big5. Within one tag, charset
  // beats content whatever their order, and an unknown charset makes the tag fail instead of
  // falling back to its content. UTF-16 named by a meta tag or a single-byte XML declaration
  // becomes UTF-8, but x-user-defined becomes windows-1252 only in a meta tag. A tag whose closing
  // bracket is never reached names nothing.
  static const std::vector<SniffCase> cases = {
      {"nothing", "", "windows-1252"},
      {"plain text", "hello", "windows-1252"},
      {"meta charset", "<meta charset=utf-8>", "UTF-8"},
      {"meta charset quoted", "<meta charset=\"ISO-8859-2\">", "ISO-8859-2"},
      {"meta charset single-quoted, upper case", "<META CHARSET='Shift_JIS'>", "Shift_JIS"},
      {"meta charset with spaces around =", "<meta charset = \"euc-jp\" >", "EUC-JP"},
      {"meta charset after a slash", "<meta/charset=koi8-r>", "KOI8-R"},
      {"meta charset label with white space", "<meta charset=\" utf-8 \">", "UTF-8"},
      {"meta charset unknown label", "<meta charset=bogus><meta charset=utf-8>", "UTF-8"},
      {"unknown charset is failure even with a content after it",
       "<meta charset=bogus http-equiv=content-type content='text/html; charset=utf-8'>", "windows-1252"},
      {"meta charset UTF-16 is UTF-8", "<meta charset=utf-16le>", "UTF-8"},
      {"meta charset utf-16 is UTF-8", "<meta charset=utf-16>", "UTF-8"},
      {"meta charset x-user-defined is windows-1252", "<meta charset=x-user-defined>", "windows-1252"},
      {"meta charset of the replacement encoding", "<meta charset=iso-2022-kr>", "replacement"},
      {"http-equiv and content", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "GBK"},
      {"content before http-equiv", "<meta content=\"text/html;charset=big5\" http-equiv=content-type>", "Big5"},
      {"content without http-equiv", "<meta content=\"text/html; charset=gb2312\"><meta charset=utf-8>", "UTF-8"},
      {"http-equiv of another pragma", "<meta http-equiv=refresh content=\"charset=gbk\">", "windows-1252"},
      {"charset wins over content", "<meta content=\"charset=gbk\" http-equiv=content-type charset=big5>", "Big5"},
      {"first content counts", "<meta http-equiv=content-type content=\"charset=big5\" content=\"charset=gbk\">",
       "Big5"},
      {"repeated charset: the first", "<meta charset=big5 charset=gbk>", "Big5"},
      {"content charset quoted", "<meta http-equiv=content-type content='charset=\"euc-kr\"'>", "EUC-KR"},
      {"content charset single quotes", "<meta http-equiv=content-type content=\"charset='euc-kr' x\">", "EUC-KR"},
      {"content charset unmatched quote", "<meta http-equiv=content-type content='charset=\"euc-kr'>", "windows-1252"},
      {"content charset without =", "<meta http-equiv=content-type content='charset; charset=koi8-u'>", "KOI8-U"},
      {"content charset ends at ;", "<meta http-equiv=content-type content='charset=iso-8859-7;x'>", "ISO-8859-7"},
      {"content charsetcharset=", "<meta http-equiv=content-type content='charsetcharset=utf-8'>", "UTF-8"},
      {"content CHARSET upper", "<meta http-equiv=content-type content='TEXT/HTML; CHARSET=UTF-8'>", "UTF-8"},
      {"content charset= at the end", "<meta http-equiv=content-type content='charset='>", "windows-1252"},
      {"meta in a comment", "<!-- <meta charset=utf-8> --><meta charset=big5>", "Big5"},
      {"comment ends at <!-->", "<!--><meta charset=big5>", "Big5"},
      {"comment ends at <!--->", "<!---><meta charset=big5>", "Big5"},
      {"comment not ended by --!>", "<!-- --!><meta charset=utf-8> -->", "windows-1252"},
      {"meta in an attribute value of another tag", "<a title='<meta charset=utf-8>'><meta charset=big5>", "Big5"},
      {"meta after an end tag with attributes", "</a title='<meta charset=utf-8>'><meta charset=big5>", "Big5"},
      {"<! ends at >", "<!DOCTYPE html><meta charset=utf-8>", "UTF-8"},
      {"<? ends at the first >", "<?php echo '<meta charset=big5>'; ?><meta charset=gbk>", "GBK"},
      {"metadata is not meta", "<metadata charset=utf-8>", "windows-1252"},
      {"meta without a space", "<meta>charset=utf-8", "windows-1252"},
      {"meta in a script is still seen", "<script>x='<meta charset=big5>'</script>", "Big5"},
      {"< before a non-letter", "< meta charset=utf-8>", "windows-1252"},
      {"uncut meta in the first 1024 bytes", padded(1000, "<meta charset=utf-8>"), "UTF-8"},
      {"meta cut at byte 1024", padded(1010, "<meta charset=utf-8>"), "windows-1252"},
      {"meta past byte 1024", padded(1024, "<meta charset=utf-8>"), "windows-1252"},
      {"meta ending exactly at byte 1024", padded(1004, "<meta charset=utf-8>"), "UTF-8"},
      {"unterminated attribute runs out of bytes", "<meta charset=utf-8", "windows-1252"},
      {"unterminated quote runs out of bytes", "<a title='x><meta charset=utf-8>", "windows-1252"},
      {"XML declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?><p>", "ISO-8859-5"},
      {"XML declaration, single quotes and spaces", "<?xml encoding = 'koi8-r'?>", "KOI8-R"},
      {"XML declaration UTF-16 is UTF-8", "<?xml encoding='utf-16'?>", "UTF-8"},
      {"XML declaration x-user-defined stays", "<?xml encoding='x-user-defined'?>", "x-user-defined"},
      {"XML declaration encoding after >", "<?xml version='1.0'?> encoding='koi8-r'", "windows-1252"},
      {"XML declaration not at the start", " <?xml encoding='koi8-r'?>", "windows-1252"},
      {"XML declaration upper case", "<?XML encoding='koi8-r'?>", "windows-1252"},
      {"XML declaration label with a space", "<?xml encoding='koi8 r'?>", "windows-1252"},
      {"XML declaration after a meta", "<?xml encoding='koi8-r'?><meta charset=big5>", "Big5"},
      {"UTF-16LE XML declaration", std::string("<\0?\0x\0m\0l\0", 10), "UTF-16LE"},
      {"UTF-16BE XML declaration", std::string("\0<\0?\0x\0m\0l", 10), "UTF-16BE"},
      {"NUL bytes are passed over", std::string("\0\0<meta charset=utf-8>", 22), "UTF-8"},
  };
  return cases;
}

TEST(EncodingSniffing, Prescan) {
  // The inner loop drops its results, since a shortened document may rightly give another
  // encoding. It runs from the empty prefix to one byte short of the whole, which the expectation
  // above it has already read.
  for (const SniffCase& c : prescanCases()) {
    EXPECT_EQ(sniffed(c.document), c.encoding) << c.what;
    // Every cut of the document is read without a byte past its end.
    for (size_t cut = 0; cut < c.document.size(); ++cut) sniffed(c.document.substr(0, cut));
  }
}

TEST(EncodingSniffing, ByteOrderMarkThenTransportThenPrescan) {
  EncodingSource source;
  // All three sources disagree here, so the answer shows the order: the mark says UTF-8, the
  // transport gbk and the meta tag big5.
  EXPECT_EQ(sniffed("\xEF\xBB\xBF<meta charset=big5>", "gbk", &source), "UTF-8");
  EXPECT_EQ(source, EncodingSource::ByteOrderMark);
  EXPECT_EQ(sniffed("\xFF\xFE<\0", "utf-8", &source), "UTF-16LE");
  EXPECT_EQ(source, EncodingSource::ByteOrderMark);
  EXPECT_EQ(sniffed("\xFE\xFF\0<", nullptr, &source), "UTF-16BE");
  // Two of the three bytes of a UTF-8 mark are no mark, so with no charset and no meta tag the
  // default applies.
  EXPECT_EQ(sniffed("\xEF\xBB", nullptr, &source), "windows-1252");
  EXPECT_EQ(source, EncodingSource::Default);
  // The transport's label is trimmed and matched in any case, like other labels.
  EXPECT_EQ(sniffed("<meta charset=big5>", " GBK ", &source), "GBK");
  EXPECT_EQ(source, EncodingSource::Transport);
  // The change from UTF-16 to UTF-8 belongs to the prescan; a transport label of utf-16 is kept,
  // as UTF-16LE.
  EXPECT_EQ(sniffed("<meta charset=big5>", "utf-16", &source), "UTF-16LE");
  // A label that names no encoding does not end the search: the prescan still runs and is reported
  // as the source. The empty charset below falls through in the same way.
  EXPECT_EQ(sniffed("<meta charset=big5>", "no-such-label", &source), "Big5");
  EXPECT_EQ(source, EncodingSource::Prescan);
  EXPECT_EQ(sniffed("<meta charset=big5>", "", &source), "Big5");
  EXPECT_EQ(sniffed("x", nullptr, &source), "windows-1252");
  EXPECT_EQ(source, EncodingSource::Default);
  // bomLength is the number of bytes the mark takes up: 3 for UTF-8, 2 for UTF-16, and 0 when the
  // encoding came from elsewhere, as in the transport case below.
  SniffedEncoding s = sniffEncoding("\xEF\xBB\xBFx", 4, nullptr, 0);
  EXPECT_EQ(s.bomLength, 3);
  s = sniffEncoding("\xFF\xFEx", 3, nullptr, 0);
  EXPECT_EQ(s.bomLength, 2);
  s = sniffEncoding("x", 1, "utf-8", 5);
  EXPECT_EQ(s.bomLength, 0);
}

// Calls the content parser directly, so these rows depend on neither the tag scan nor the
// http-equiv check. The word charset is found anywhere, even inside xcharset, and one with no
// equals sign after it is passed over for the next. A quote left open or an unknown label gives no
// encoding.
TEST(EncodingSniffing, MetaContent) {
  struct Row {
    const char* content;
    const char* encoding;
  } rows[] = {
      {"text/html; charset=utf-8", "UTF-8"}, {"charset=\"big5\"", "Big5"}, {"charset = 'gbk' ", "GBK"},
      {"CHARSET=koi8-r", "KOI8-R"},          {"charset", "(none)"},        {"charset=", "(none)"},
      {"charset=\"utf-8", "(none)"},         {"xcharset=utf-8", "UTF-8"},  {"charset;charset=utf-8", "UTF-8"},
      {"charset=bogus", "(none)"},           {"charset=utf-8 x", "UTF-8"}, {"", "(none)"},
  };
  for (const Row& r : rows) {
    Encoding e;
    std::string s = r.content;
    // The parser takes a begin and an end pointer, not a length. The encoding starts unset, so the
    // next line reads it only when the call returned true.
    bool found = encodingFromMetaContent(s.data(), s.data() + s.size(), &e);
    // Making one side a std::string compares the characters, not the addresses of two literals.
    EXPECT_EQ(found ? encodingName(e) : "(none)", std::string(r.encoding)) << r.content;
  }
}

}  // namespace
