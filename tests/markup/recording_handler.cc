// The tag handler of the test binary: records every tag instead of reporting links.
#include "tests/markup/recording_handler.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tag_invariants.h"

struct LinkReporter {
  std::vector<RecordedTag>* tags;
  const char* document;  // the window: where the document's byte at `offset` lies
  size_t length;         // the bytes the window holds
  size_t offset;
};

void reportLinks(const MarkupTag* tag, LinkReporter* context) {
  // What a handler reads of a value without a copy is what the copy reads: asked before
  // anything makes the tag's copies.
  std::vector<std::pair<bool, std::string>> inPlace;  // (read without a copy, what it read)
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    size_t n = 0;
    const char* const value = attributeValueInPlace(tag, static_cast<size_t>(i), &n);
    inPlace.emplace_back(value != nullptr, value ? std::string(value, n) : std::string());
  }
  const char* const broken = brokenTagInvariant(tag, context->document, context->length);
  if (broken) {
    ADD_FAILURE() << "tag " << context->tags->size() << " breaks " << broken;
    return;
  }
  context->tags->push_back(recordTag(tag, context->document));
  for (size_t i = 0; i < inPlace.size(); ++i) {
    if (inPlace[i].first) {
      EXPECT_EQ(inPlace[i].second, tag->attributes[i].value) << "attribute " << i;
    }
  }
  // Offsets from the document's first byte, which the window may have dropped.
  RecordedTag& recorded = context->tags->back();
  recorded.tagStart += context->offset;
  recorded.tagEnd += context->offset;
  for (RecordedAttribute& a : recorded.attributes) a.rawValue += context->offset;
}

std::vector<RecordedTag> scan(const std::string& document) { return scanWithOptions(document, 0); }

std::vector<RecordedTag> scanWithOptions(const std::string& document, unsigned scanOptions) {
  std::vector<RecordedTag> tags;
  // An exact-size heap copy: a read past the end is a read past the block.
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  LinkReporter context{&tags, copy.get(), document.size(), 0};
  scanMarkupWithOptions(&context, copy.get(), document.size(), scanOptions);
  return tags;
}

std::vector<RecordedTag> scanInWindows(const std::string& document, const std::vector<size_t>& windowEnds,
                                       unsigned scanOptions) {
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
  LinkReporter context{&tags, window.get(), end, 0};
  MarkupScan markupScan;
  beginMarkupScan(&markupScan, window.get(), scanOptions);
  for (size_t i = 1;; ++i) {
    const bool final = end == document.size();
    const char* keep = scanWindow(&markupScan, &context, window.get() + context.length, final);
    if (final) break;
    const size_t keepOffset = context.offset + static_cast<size_t>(keep - window.get());
    EXPECT_LE(keepOffset, end);
    const size_t next =
        i < windowEnds.size() ? std::max(end, std::min(windowEnds[i], document.size())) : document.size();
    std::unique_ptr<char[]> moved = windowOf(keepOffset, next);
    moveMarkupScan(&markupScan, keep, moved.get());
    window = std::move(moved);
    context = LinkReporter{&tags, window.get(), next - keepOffset, keepOffset};
    end = next;
  }
  endMarkupScan(&markupScan);
  return tags;
}

std::vector<RecordedTag> scanInBlocks(const std::string& document, size_t blockSize, unsigned scanOptions) {
  std::vector<size_t> ends;
  for (size_t end = blockSize; end < document.size(); end += blockSize) ends.push_back(end);
  ends.push_back(document.size());
  return scanInWindows(document, ends, scanOptions);
}
