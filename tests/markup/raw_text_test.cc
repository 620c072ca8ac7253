// Where the scan goes on after the start tag of an element whose text is not markup.
#include <gtest/gtest.h>

#include <string>

#include "links/markup/raw_text.h"

namespace {

// Runs skipRawText on the text after a start tag and compares where the scan resumes. For an
// element with raw text that is the < of the first matching end tag, in any letter case, or the
// end of the text if there is none; for other elements it is the text's start.
TEST(RawText, SearchGoesOnAtTheEndTag) {
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    ptrdiff_t resumeAt;  // -1: the end
  };
  // The name must be followed by whitespace, a slash or >, so </textareas> is passed over and the
  // match is at 12. The NUL row gives its length, 10, since a plain literal would stop at the NUL.
  const Case cases[] = {
      {"other elements are searched", "a", "<a href=x></a>", 0},
      {"a name that only begins like one", "scripts", "<a></scripts>", 0},
      {"at the end tag's <", "script", "x<a href=y></script>", 11},
      {"any case", "script", "<a></ScRiPt >", 3},
      {"a slash after the name", "style", "</style/>", 0},
      {"whitespace after the name", "title", "t</title\n>", 1},
      {"a form feed after the name", "xmp", "</xmp\f>", 0},
      {"a longer name is no end", "textarea", "</textareas></textarea>", 12},
      {"another element's end tag is text", "script", "</style></a><a href=q>", -1},
      {"no end tag: the rest is text", "script", "<a href=x>", -1},
      {"an end tag cut short at the end", "script", "</script", -1},
      {"a name cut short", "script", "</scrip", -1},
      {"empty text", "title", "", -1},
      {"a NUL before the end tag", "script", std::string("\0</script>", 10), 1},
      {"a vertical tab is not whitespace here", "script", "</script\v></script>", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* text = c.text.data();
    const char* end = text + c.text.size();
    const char* got = skipRawText(c.name, text, end);
    EXPECT_EQ(got - text, c.resumeAt < 0 ? end - text : c.resumeAt);
  }
}

}  // namespace
