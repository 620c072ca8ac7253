// The tag handler of the test binary: records every tag instead of reporting links.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "recorded_tag.h"
#include "reference_markup.h"

struct ExtractContext {
  std::vector<RecordedTag>* tags;
  const char* window;   // where the document's byte at windowOffset lies
  size_t windowOffset;
  size_t length;        // the whole document's
};

bool operator==(const RecordedAttribute& a, const RecordedAttribute& b) {
  return a.name == b.name && a.value == b.value && a.rawValue == b.rawValue && a.rawValueLength == b.rawValueLength;
}

bool operator==(const RecordedTag& a, const RecordedTag& b) {
  return a.name == b.name && a.isEndTag == b.isEndTag && a.attributes == b.attributes && a.tagStart == b.tagStart &&
         a.tagEnd == b.tagEnd;
}

std::string escapeBytes(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const RecordedAttribute& a) {
  return out << '"' << escapeBytes(a.name) << "\"=\"" << escapeBytes(a.value) << "\"@" << a.rawValue << '+'
             << a.rawValueLength;
}

std::ostream& operator<<(std::ostream& out, const RecordedTag& t) {
  out << (t.isEndTag ? "</" : "<") << escapeBytes(t.name) << " [" << t.tagStart << ',' << t.tagEnd << ')';
  for (const RecordedAttribute& a : t.attributes) out << ' ' << a;
  return out << '>';
}

void recordTag(const MarkupTag* tag, const char* window, size_t windowOffset, size_t documentLength,
               std::vector<RecordedTag>* out) {
  // Offsets from the document's first byte, which the window may have dropped.
  auto offsetOf = [window, windowOffset](const char* p) { return windowOffset + static_cast<size_t>(p - window); };
  EXPECT_GE(tag->tagStart, window);
  RecordedTag r;
  r.name = tag->name;
  r.isEndTag = tag->isEndTag;
  r.tagStart = offsetOf(tag->tagStart);
  r.tagEnd = offsetOf(tag->tagEnd);
  EXPECT_TRUE(tag->isEndTag == 0 || tag->isEndTag == 1);
  EXPECT_LT(r.tagStart, r.tagEnd);
  EXPECT_LE(r.tagEnd, documentLength);
  EXPECT_EQ(*tag->tagStart, '<');
  EXPECT_EQ(tag->tagEnd[-1], '>');
  EXPECT_FALSE(r.name.empty());
  EXPECT_GE(tag->attributeCount, 0);
  if (tag->isEndTag) {
    EXPECT_EQ(tag->attributeCount, 0);
  }
  // The strings lie back to back from offset 0: name, then each attribute's name and value.
  size_t expectedOffset = r.name.size() + 1;
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    EXPECT_EQ(a.nameOffset, expectedOffset);
    EXPECT_EQ(a.name, tag->name + a.nameOffset);
    EXPECT_EQ(a.value, tag->name + a.valueOffset);
    const size_t nameLength = std::strlen(a.name);
    EXPECT_GT(nameLength, 0u);
    EXPECT_EQ(a.valueOffset, a.nameOffset + nameLength + 1);
    RecordedAttribute ra;
    ra.name = a.name;
    ra.value = a.value;
    ra.rawValue = offsetOf(a.rawValue);
    ra.rawValueLength = a.rawValueLength;
    EXPECT_GT(ra.rawValue, r.tagStart);
    EXPECT_GE(a.rawValueLength, 1);
    EXPECT_LE(ra.rawValue + static_cast<size_t>(a.rawValueLength), r.tagEnd);
    // A value may hold NULs of its own, so only a lower bound on where the next string starts.
    expectedOffset = a.valueOffset + std::strlen(a.value) + 1;
    if (i + 1 < tag->attributeCount) {
      EXPECT_GE(tag->attributes[i + 1].nameOffset, expectedOffset);
      expectedOffset = tag->attributes[i + 1].nameOffset;
    }
    r.attributes.push_back(ra);
  }
  out->push_back(std::move(r));
}

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  recordTag(tag, context->window, context->windowOffset, context->length, context->tags);
}

std::vector<RecordedTag> scan(const std::string& document) {
  std::vector<RecordedTag> tags;
  // An exact-size heap copy: a read past the end is a read past the block.
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  ExtractContext context{&tags, copy.get(), 0, document.size()};
  scanMarkup(&context, copy.get(), document.size());
  return tags;
}

std::vector<RecordedTag> scanInWindows(const std::string& document, const std::vector<size_t>& windowEnds) {
  std::vector<RecordedTag> tags;
  // Each window an exact-size heap copy of the bytes kept and the bytes come since: a read
  // of a dropped byte or past the window's end is a read outside the block.
  auto windowOf = [&document](size_t from, size_t to) {
    std::unique_ptr<char[]> window(new char[to - from]);
    if (to > from) std::memcpy(window.get(), document.data() + from, to - from);
    return window;
  };
  size_t end = windowEnds.empty() ? document.size() : std::min(windowEnds[0], document.size());
  std::unique_ptr<char[]> window = windowOf(0, end);
  ExtractContext context{&tags, window.get(), 0, document.size()};
  MarkupScan markupScan;
  beginMarkupScan(&markupScan, window.get());
  for (size_t i = 1;; ++i) {
    const bool final = end == document.size();
    const char* keep = scanWindow(&markupScan, &context, window.get() + (end - context.windowOffset), final);
    if (final) break;
    const size_t keepOffset = context.windowOffset + static_cast<size_t>(keep - window.get());
    EXPECT_LE(keepOffset, end);
    const size_t next = i < windowEnds.size() ? std::max(end, std::min(windowEnds[i], document.size())) : document.size();
    std::unique_ptr<char[]> moved = windowOf(keepOffset, next);
    moveMarkupScan(&markupScan, keep, moved.get());
    window = std::move(moved);
    context.window = window.get();
    context.windowOffset = keepOffset;
    end = next;
  }
  endMarkupScan(&markupScan);
  return tags;
}

std::vector<RecordedTag> scanInBlocks(const std::string& document, size_t blockSize) {
  std::vector<size_t> ends;
  for (size_t end = blockSize; end < document.size(); end += blockSize) ends.push_back(end);
  ends.push_back(document.size());
  return scanInWindows(document, ends);
}

std::vector<RecordedTag> referenceScan(const std::string& document) {
  // Exact size, as for the production scanner: a read past the end by the reference shows too.
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  std::vector<RecordedTag> tags;
  for (const ReferenceTag& t : referenceScan(copy.get(), document.size())) {
    RecordedTag r{t.name, t.isEndTag ? 1 : 0, {}, t.tagStart, t.tagEnd};
    for (const ReferenceAttribute& a : t.attributes) {
      // The reference keeps a value's NULs; the scanner's readers stop at the first one.
      r.attributes.push_back(RecordedAttribute{a.name, a.value.substr(0, a.value.find('\0')), a.rawValue,
                                               static_cast<ptrdiff_t>(a.rawValueLength)});
    }
    tags.push_back(std::move(r));
  }
  return tags;
}
