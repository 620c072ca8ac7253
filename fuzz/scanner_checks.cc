#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "markup/markup.h"
#include "recorded_tag.h"
#include "reference_markup.h"
#include "tag_invariants.h"

// In place of qvlinks' context: the document, to hold every position against, and the tags seen.
struct ExtractContext {
  const char* document;
  size_t length;
  std::vector<RecordedTag>* seen;
};

// The records are valid only during this call, so everything they point at is checked here.
void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  if (const char* broken = brokenTagInvariant(tag, context->document, context->length))
    checkFailed(broken, __FILE__, __LINE__);
  context->seen->push_back(recordTag(tag, context->document));
}

void checkScanner(const uint8_t* data, size_t size) {
  const char* const document = reinterpret_cast<const char*>(data);
  const std::string before(document, size);
  std::vector<RecordedTag> seen;
  ExtractContext context{document, size, &seen};
  scanMarkup(&context, document, size);
  FUZZ_CHECK(before.compare(0, size, document, size) == 0);

  // Names, end-tag flags, positions, and values as a reader of the C string sees them.
  const std::vector<RecordedTag> expected = referenceScan(document, size);
  FUZZ_CHECK(seen.size() == expected.size());
  for (size_t t = 0; t < seen.size(); ++t) FUZZ_CHECK(seen[t] == expected[t]);
}
