// The decoder to UTF-8: its ASCII and UTF-8 scans against plain readings of the same
// rules, and whole streams against Python's codecs, cut into blocks at every place.
#include <apr_general.h>
#include <apr_pools.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "links/browser_text/encoding.h"
#include "links/browser_text/text_decoder.h"
#include "links/browser_text/utf8_runs.h"
#include "tests/support/every_string.h"
#include "tests/support/run_program.h"

namespace {

TEST(Utf8Runs, AsciiRunIsThePlainLoopForEveryByteInEveryPlace) {
  alignas(16) unsigned char buffer[96];
  for (size_t offset = 0; offset < 16; ++offset)
    for (size_t n = 0; n <= 64; ++n)
      for (size_t at = 0; at <= n; ++at)
        for (unsigned b = 0; b < 256; b += (at == n ? 256 : 1)) {
          unsigned char* p = buffer + offset;
          memset(p, 'a', n);
          if (at < n) p[at] = static_cast<unsigned char>(b);
          if (at + 3 < n) p[at + 3] = 0xFF;  // a second one after it changes nothing
          ASSERT_EQ(asciiRunLength(p, n), asciiRunLengthPlain(p, n)) << "n " << n << " at " << at << " byte " << b;
        }
}

// Runs past the widest step (64 bytes) and its remainders: one byte from 0x80 up, or a
// block of them, anywhere in buffers of up to four steps and a half.
TEST(Utf8Runs, LongAsciiRunsAreThePlainLoopAtEveryLengthAndPlace) {
  unsigned char buffer[300];
  for (size_t offset = 0; offset < 32; offset += 7)
    for (size_t n = 60; n <= 290 - offset; ++n)
      for (size_t at = 0; at <= n; ++at)
        for (unsigned b : {0x80u, 0xC3u, 0xFFu}) {
          unsigned char* p = buffer + offset;
          memset(p, 'a', n);
          if (at < n) p[at] = static_cast<unsigned char>(b);
          ASSERT_EQ(asciiRunLength(p, n), asciiRunLengthPlain(p, n)) << "n " << n << " at " << at << " byte " << b;
          if (at == n) break;
        }
}

// A plain reading of well-formed UTF-8: each sequence's value from its bit pattern, then its
// shortest form, no surrogate and no value past U+10FFFF.
size_t referenceValidLength(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || n - i < length) return i;
    unsigned long cp = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    static const unsigned long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (length > 1 && cp < kMin[length]) return i;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += length;
  }
  return n;
}

TEST(Utf8Runs, ValidLengthIsThePlainReadingOnEveryShortString) {
  // The edges of every range of the table of well-formed sequences.
  const std::string alphabet("\x41\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEE\xF0\xF1\xF4\xF5\xFF", 20);
  forEveryString(alphabet, 4, [](const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t valid = validUtf8Length(p, s.size());
    EXPECT_EQ(valid, referenceValidLength(p, s.size())) << s.size();
    if (valid < s.size()) {
      // The maximal subpart: the longest start of a well-formed sequence there, at least a byte;
      // 0 only when the end cut a well-formed start.
      size_t error = utf8ErrorLength(p + valid, s.size() - valid);
      size_t longest = 0;
      for (size_t k = 1; k <= s.size() - valid && k <= 4; ++k) {
        std::string start = s.substr(valid, k);
        for (const char* tail : {"\x80", "\x80\x80", "\x80\x80\x80", "\x90\x80\x80", "\xA0\x80"}) {
          std::string whole = start + tail;
          const unsigned char* w = reinterpret_cast<const unsigned char*>(whole.data());
          size_t first = referenceValidLength(w, whole.size());
          if (first > k - 1 && first >= k) longest = k;
        }
      }
      bool cut = longest == s.size() - valid && referenceValidLength(p + valid, s.size() - valid) < s.size() - valid;
      if (cut && longest > 0 && error == 0) return !::testing::Test::HasFailure();
      EXPECT_EQ(error, longest == 0 ? 1 : longest) << "at " << valid << " of " << s.size();
    }
    return !::testing::Test::HasFailure();
  });
}

struct CodecCase {
  std::string encoding;
  std::string input;
  std::string expected;
};

std::string listBytes(const std::string& text, size_t* at) {
  std::string bytes;
  size_t open = text.find('[', *at);
  size_t close = text.find(']', open);
  std::istringstream in(text.substr(open + 1, close - open - 1));
  int value;
  char comma;
  while (in >> value) {
    bytes.push_back(static_cast<char>(value));
    in >> comma;
  }
  *at = close + 1;
  return bytes;
}

const std::vector<CodecCase>& codecCases() {
  static std::vector<CodecCase> cases;
  if (!cases.empty()) return cases;
  ProgramRun run = runProgram({QV_PYTHON3_PATH, std::string(QV_SOURCE_DIR) + "/tests/browser/codec_cases.py"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t nameEnd = line.find('"', 2);
    CodecCase c;
    c.encoding = line.substr(2, nameEnd - 2);
    size_t at = nameEnd;
    c.input = listBytes(line, &at);
    c.expected = listBytes(line, &at);
    cases.push_back(c);
  }
  return cases;
}

Encoding encodingNamed(const std::string& name) {
  Encoding e = Encoding::Utf8;
  EXPECT_TRUE(encodingForLabel(name.data(), name.size(), &e)) << name;
  return e;
}

// The stream cut into the given blocks, each an exact-size heap copy, so that a read past a
// block is a sanitizer report.
std::string decodeInBlocks(Encoding e, const std::string& input, const std::vector<size_t>& cuts) {
  TextDecoder d;
  EXPECT_EQ(openTextDecoder(&d, e), APR_SUCCESS);
  std::string text;
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    size_t to = i < cuts.size() ? cuts[i] : input.size();
    size_t n = to - from;
    std::unique_ptr<char[]> block(new char[n + 1]);
    input.copy(block.get(), n, from);
    std::unique_ptr<char[]> out(new char[decodedBound(n)]);
    DecodedText t = decodeBlock(&d, block.get(), n, i == cuts.size(), out.get());
    text.append(t.bytes, t.length);
    from = to;
  }
  closeTextDecoder(&d);
  return text;
}

TEST(TextDecoder, PythonCodecsAtEveryBlockBoundary) {
  const std::vector<CodecCase>& cases = codecCases();
  ASSERT_GT(cases.size(), 1000u);
  for (const CodecCase& c : cases) {
    Encoding e = encodingNamed(c.encoding);
    ASSERT_EQ(decodeInBlocks(e, c.input, {}), c.expected) << c.encoding << " whole";
    for (size_t cut = 0; cut <= c.input.size(); ++cut)
      ASSERT_EQ(decodeInBlocks(e, c.input, {cut}), c.expected) << c.encoding << " cut at " << cut;
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < c.input.size(); ++cut) everyByte.push_back(cut);
    ASSERT_EQ(decodeInBlocks(e, c.input, everyByte), c.expected) << c.encoding << " byte by byte";
  }
}

TEST(TextDecoder, ValidUtf8IsHandedBackWithoutACopy) {
  TextDecoder d;
  ASSERT_EQ(openTextDecoder(&d, Encoding::Utf8), APR_SUCCESS);
  std::string first = "\xEF\xBB\xBF<a href=caf\xC3\xA9>\xE2\x82";
  char out[decodedBound(32)];
  DecodedText t = decodeBlock(&d, first.data(), first.size(), false, out);
  EXPECT_EQ(t.bytes, first.data() + 3);  // the byte order mark dropped, the cut euro sign held
  EXPECT_EQ(std::string(t.bytes, t.length), "<a href=caf\xC3\xA9>");
  std::string second = "\xAC x";
  t = decodeBlock(&d, second.data(), second.size(), true, out);
  EXPECT_EQ(std::string(t.bytes, t.length), "\xE2\x82\xAC x");
  closeTextDecoder(&d);
}

TEST(TextDecoder, WholeBuffer) {
  apr_initialize();
  apr_pool_t* pool;
  apr_pool_create(&pool, nullptr);
  std::string valid = "\xEF\xBB\xBFok \xC3\xA9";
  DecodedText t;
  ASSERT_EQ(decodeWholeBuffer(Encoding::Utf8, valid.data(), valid.size(), pool, &t), APR_SUCCESS);
  EXPECT_EQ(t.bytes, valid.data() + 3);
  EXPECT_EQ(std::string(t.bytes, t.length), "ok \xC3\xA9");
  std::string invalid =
      "a\xFF"
      "b\xE2\x82";
  ASSERT_EQ(decodeWholeBuffer(Encoding::Utf8, invalid.data(), invalid.size(), pool, &t), APR_SUCCESS);
  EXPECT_EQ(std::string(t.bytes, t.length),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  std::string latin = "caf\xE9 \x80";
  ASSERT_EQ(decodeWholeBuffer(Encoding::Windows1252, latin.data(), latin.size(), pool, &t), APR_SUCCESS);
  EXPECT_EQ(std::string(t.bytes, t.length), "caf\xC3\xA9 \xE2\x82\xAC");
  std::string utf16 = std::string("\xFF\xFEh\0i\0", 6);
  ASSERT_EQ(decodeWholeBuffer(Encoding::Utf16Le, utf16.data(), utf16.size(), pool, &t), APR_SUCCESS);
  EXPECT_EQ(std::string(t.bytes, t.length), "hi");
  // Longer than the pieces the whole buffer is read in, with characters across their ends.
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8, Encoding::Windows1252, Encoding::Utf16Be}) {
    std::string large = "a";
    while (large.size() < 150000) large += e == Encoding::Utf8 ? "\xE3\x81\x82\xFF" : "\x82\xA0";
    ASSERT_EQ(decodeWholeBuffer(e, large.data(), large.size(), pool, &t), APR_SUCCESS);
    EXPECT_TRUE(std::string(t.bytes, t.length) == decodeInBlocks(e, large, {})) << encodingName(e);
  }
  apr_pool_destroy(pool);
}

TEST(TextDecoder, AnEmptyLastBlockMayBeANullPointer) {
  for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Windows1252, Encoding::ShiftJis}) {
    TextDecoder d;
    ASSERT_EQ(openTextDecoder(&d, e), APR_SUCCESS);
    char out[decodedBound(2)];
    DecodedText t = decodeBlock(&d, "\x82", 1, false, out);
    std::string text(t.bytes, t.length);
    t = decodeBlock(&d, nullptr, 0, true, out);
    text.append(t.bytes, t.length);
    EXPECT_EQ(text, e == Encoding::Windows1252 ? "\xE2\x80\x9A" : "\xEF\xBF\xBD") << encodingName(e);
    closeTextDecoder(&d);
  }
}

TEST(TextDecoder, EncodingsWithoutIconv) {
  EXPECT_EQ(decodeInBlocks(Encoding::XUserDefined, "a\x80\xFF", {}), "a\xEF\x9E\x80\xEF\x9F\xBF");
  EXPECT_EQ(decodeInBlocks(Encoding::Replacement, "abc", {1, 2}), "\xEF\xBF\xBD");
  EXPECT_EQ(decodeInBlocks(Encoding::Replacement, "", {}), "");
  EXPECT_EQ(decodeInBlocks(Encoding::Replacement, "a", {0, 0}), "\xEF\xBF\xBD");
}

TEST(TextDecoder, EveryEncodingOpensAndDecodesAscii) {
  for (size_t i = 0; i < kEncodingCount; ++i) {
    Encoding e = static_cast<Encoding>(i);
    if (e == Encoding::Replacement || e == Encoding::Utf16Be || e == Encoding::Utf16Le) continue;
    EXPECT_EQ(decodeInBlocks(e, "<a href=x.html>", {3}), "<a href=x.html>") << encodingName(e);
  }
}

TEST(TextDecoder, SingleByteTablesMendedWhereGlibcDiffers) {
  struct Row {
    Encoding encoding;
    const char* byte;
    const char* text;
  } rows[] = {
      {Encoding::Windows1252, "\x81", "\xC2\x81"},
      {Encoding::Windows1252, "\x9D", "\xC2\x9D"},
      {Encoding::Windows1252, "\x80", "\xE2\x82\xAC"},
      {Encoding::Windows1253, "\x81", "\xC2\x81"},
      {Encoding::Windows874, "\x81", "\xC2\x81"},
      {Encoding::Windows1255, "\xCA", "\xD6\xBA"},
      {Encoding::Koi8U, "\xAE", "\xD1\x9E"},
      {Encoding::Koi8U, "\xBE", "\xD0\x8E"},
      {Encoding::Macintosh, "\xC6", "\xE2\x88\x86"},
      {Encoding::Macintosh, "\xF0", "\xEF\xA3\xBF"},
      {Encoding::XMacCyrillic, "\xFF", "\xE2\x82\xAC"},
      {Encoding::Windows1253, "\xAA", "\xEF\xBF\xBD"},
      {Encoding::Iso8859_8, "\xFF", "\xEF\xBF\xBD"},
      {Encoding::Iso8859_8I, "\xE0", "\xD7\x90"},
      // glibc holds these letters back for a combining mark; the standard reads byte by byte.
      {Encoding::Windows1255, "\xE0", "\xD7\x90"},
      {Encoding::Windows1258, "\xC0", "\xC3\x80"},
      {Encoding::Windows1258, "\xC0\xCC", "\xC3\x80\xCC\x80"},
      {Encoding::Windows1258, "\x83", "\xC6\x92"},
  };
  for (const Row& r : rows) EXPECT_EQ(decodeInBlocks(r.encoding, r.byte, {}), r.text) << encodingName(r.encoding);
}

TEST(TextDecoder, InvalidMultiByteInputIsReplaced) {
  // An unmapped pair whose second byte is not ASCII is one U+FFFD; before an ASCII byte the
  // lead alone is, and the ASCII byte is read again.
  EXPECT_EQ(decodeInBlocks(Encoding::ShiftJis, "a\x82 b", {}), "a\xEF\xBF\xBD b");
  EXPECT_EQ(decodeInBlocks(Encoding::ShiftJis,
                           "a\x82\xFF"
                           "b",
                           {}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decodeInBlocks(Encoding::ShiftJis,
                           "a\x82\xFF"
                           "b",
                           {2}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decodeInBlocks(Encoding::EucKr,
                           "\xFF"
                           "a",
                           {}),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(decodeInBlocks(Encoding::Big5, "x\x81", {}), "x\xEF\xBF\xBD");
  EXPECT_EQ(decodeInBlocks(Encoding::Big5, "x\x81", {1}), "x\xEF\xBF\xBD");
  EXPECT_EQ(decodeInBlocks(Encoding::Gb18030, "\x81\x30", {1}), "\xEF\xBF\xBD");
  // glibc's CP949 passes this unmapped pair before it reports it: still one U+FFFD, and the
  // bytes after it are read.
  EXPECT_EQ(decodeInBlocks(Encoding::EucKr, "\xA2\xE8", {}), "\xEF\xBF\xBD");
  EXPECT_EQ(decodeInBlocks(Encoding::EucKr,
                           "a\xA2\xE8"
                           "b",
                           {}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decodeInBlocks(Encoding::EucKr,
                           "a\xA2\xE8"
                           "b",
                           {2}),
            "a\xEF\xBF\xBD"
            "b");
}

// Input made of errors costs each byte a bounded number of looks, in one block as in many:
// a search begun again from each error to the block's end would look at a 128 KiB block's
// bytes some 30,000 times each. The bytes looked at are the decoder's own count.
TEST(TextDecoder, ErrorsCostLinearWork) {
  struct Row {
    const char* what;
    Encoding encoding;
    std::string unit;  // repeated to 128 KiB
    std::string tail;  // once after them
  };
  const std::vector<Row> rows = {
      {"Big5 leads before ASCII", Encoding::Big5, "\x81 ", ""},
      {"Big5 leads before ASCII, a lone byte at the end", Encoding::Big5, "\x81 ", "\x80"},
      {"Big5 lone bytes", Encoding::Big5, "\x80 ", ""},
      {"Big5 leads before lone bytes", Encoding::Big5, "\x81\x80", ""},
      {"EUC-JP leads before ASCII", Encoding::EucJp, "\xA1 ", ""},
      {"EUC-JP leads before ASCII, a lone byte at the end", Encoding::EucJp, "\xA1 ", "\xFF"},
      {"EUC-JP three-byte starts before ASCII", Encoding::EucJp, "\x8F\xA1 ", "\x80"},
      {"EUC-JP lone bytes and leads", Encoding::EucJp, "\x80\xA1", ""},
      {"Shift_JIS leads before ASCII", Encoding::ShiftJis, "\x81 ", ""},
      {"GBK leads before ASCII", Encoding::Gbk, "\x81 ", ""},
      {"gb18030 four-byte starts cut", Encoding::Gb18030, "\x81\x30 ", ""},
      {"EUC-KR unmapped pairs", Encoding::EucKr, "\xA2\xE8", ""},
      {"ISO-2022-JP escapes cut", Encoding::Iso2022Jp, "\x1B$", ""},
  };
  const size_t kSize = size_t{128} << 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string input;
    while (input.size() < kSize) input += row.unit;
    input += row.tail;
    for (size_t block : {input.size(), size_t{65536}, size_t{4096}, size_t{7}}) {
      TextDecoder d;
      ASSERT_EQ(openTextDecoder(&d, row.encoding), APR_SUCCESS);
      std::unique_ptr<char[]> out(new char[decodedBound(block)]);
      size_t text = 0;
      for (size_t at = 0; at < input.size(); at += block) {
        const size_t n = std::min(block, input.size() - at);
        text += decodeBlock(&d, input.data() + at, n, at + n == input.size(), out.get()).length;
      }
      EXPECT_GT(text, input.size() / 2) << "in blocks of " << block;
      EXPECT_LE(d.bytesLookedAt, 4 * input.size()) << "in blocks of " << block;
      closeTextDecoder(&d);
    }
  }
}

TEST(TextDecoder, LoneBytesAsTheStandardReadsThem) {
  struct Row {
    Encoding encoding;
    const char* bytes;
    const char* text;
  } rows[] = {
      {Encoding::ShiftJis,
       "a\x80"
       "b",
       "a\xC2\x80"
       "b"},  // U+0080, which glibc rejects
      {Encoding::Gbk,
       "a\x80"
       "b",
       "a\xE2\x82\xAC"
       "b"},  // the euro sign
      {Encoding::Gb18030, "\x80", "\xE2\x82\xAC"},
      {Encoding::Big5,
       "a\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // an error, which glibc reads as U+0080
      {Encoding::Big5,
       "a\xA4\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // a lead and 0x80: one error
      {Encoding::Big5,
       "a\xFF\x80"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},  // no lead: two errors
      {Encoding::Big5, "\xA4\x40\x80\x80\xA4\x40", "\xE4\xB8\x80\xEF\xBF\xBD\xEF\xBF\xBD\xE4\xB8\x80"},
      {Encoding::EucJp,
       "a\x80\x9F\xA0\xFF"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      {Encoding::EucJp,
       "\xA4\xA2\xA4\x90"
       "b",
       "\xE3\x81\x82\xEF\xBF\xBD"
       "b"},  // a lead and 0x90: one error
      {Encoding::EucJp,
       "\x8F\xA1\x90"
       "b",
       "\xEF\xBF\xBD"
       "b"},
      {Encoding::EucJp,
       "\x8F\xA1\xA1"
       "b",
       "\xEF\xBF\xBD"
       "b"},  // no character there: one error
      {Encoding::EucJp,
       "\x8F\xB0\xA1"
       "b",
       "\xE4\xB8\x82"
       "b"},                                          // JIS X 0212's first kanji
      {Encoding::EucJp, "\x8E\xB1", "\xEF\xBD\xB1"},  // half-width katakana
      // A character the end of the stream cuts is one error, however many bytes it had.
      {Encoding::EucJp, "a\x8F\xA2", "a\xEF\xBF\xBD"},
      {Encoding::Gb18030, "a\x81\x30\x81", "a\xEF\xBF\xBD"},
  };
  for (const Row& r : rows) {
    std::string bytes = r.bytes;
    EXPECT_EQ(decodeInBlocks(r.encoding, bytes, {}), r.text) << encodingName(r.encoding) << " " << bytes;
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
      EXPECT_EQ(decodeInBlocks(r.encoding, bytes, {cut}), r.text) << encodingName(r.encoding) << " cut " << cut;
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(decodeInBlocks(r.encoding, bytes, everyByte), r.text) << encodingName(r.encoding) << " byte by byte";
  }
}

}  // namespace
