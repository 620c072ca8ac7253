// The tag handler of the test binary: records every tag instead of reporting links.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "recorded_tag.h"
#include "reference_markup.h"

struct ExtractContext {
  std::vector<RecordedTag>* tags;
  const char* document;
  size_t length;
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

void recordTag(const MarkupTag* tag, const char* document, size_t documentLength, std::vector<RecordedTag>* out) {
  RecordedTag r;
  r.name = tag->name;
  r.isEndTag = tag->isEndTag;
  r.tagStart = static_cast<size_t>(tag->tagStart - document);
  r.tagEnd = static_cast<size_t>(tag->tagEnd - document);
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
    ra.rawValue = static_cast<size_t>(a.rawValue - document);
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
  recordTag(tag, context->document, context->length, context->tags);
}

std::vector<RecordedTag> scan(const std::string& document) {
  std::vector<RecordedTag> tags;
  // An exact-size heap copy: a read past the end is a read past the block.
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  ExtractContext context{&tags, copy.get(), document.size()};
  scanMarkup(&context, copy.get(), document.size());
  return tags;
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
