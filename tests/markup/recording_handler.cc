// The tag handler of the test binary: records every tag instead of reporting links.
#include "recording_handler.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "tag_invariants.h"

struct ExtractContext {
  std::vector<RecordedTag>* tags;
  const char* document;
  size_t length;
};

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  const char* const broken = brokenTagInvariant(tag, context->document, context->length);
  if (broken) {
    ADD_FAILURE() << "tag " << context->tags->size() << " breaks " << broken;
    return;
  }
  context->tags->push_back(recordTag(tag, context->document));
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
