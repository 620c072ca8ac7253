// How srcset, ping and refresh values are cut into links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "links/report/meta_refresh.h"
#include "links/report/srcset.h"

namespace {

// Cuts value as the reporter's loop would, and checks on the way that each URL is a non-empty
// piece of value itself.
std::vector<std::string> candidates(const std::string& value) {
  std::vector<std::string> urls;
  const char* position = value.data();
  const char* const end = value.data() + value.size();
  SrcsetCandidate c;
  while (nextSrcsetCandidate(&position, end, &c)) {
    EXPECT_GT(c.length, 0u);
    EXPECT_GE(c.url, value.data());
    EXPECT_LE(c.url + c.length, end);
    urls.emplace_back(c.url, c.length);
  }
  // The call that finds no further candidate must still have moved past trailing commas and
  // spaces, or a caller could not tell that the value is used up.
  EXPECT_EQ(position, end);
  return urls;
}

TEST(Srcset, OneLinkPerCandidateDescriptorsDropped) {
  struct Case {
    const char* what;
    std::string value;
    std::vector<std::string> urls;
  };
  // A comma ends a URL only where the URL's run of non-space bytes ends in it. "a.png,b.png" is
  // therefore one URL, while in "a.png,, b.png," both runs lose their commas. After a descriptor,
  // as in "a.png 1x,b.png 2x", the comma parts two candidates without a space.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"whitespace and commas only", " , ,\t\n,", {}},
      {"one URL", "a.png", {"a.png"}},
      {"width and density descriptors", "a.png 100w, b.png 2x", {"a.png", "b.png"}},
      {"no space after the comma", "a.png 1x,b.png 2x", {"a.png", "b.png"}},
      {"a comma inside a URL", "a,b.png 1x, c.png", {"a,b.png", "c.png"}},
      {"commas ending a URL are dropped", "a.png,, b.png,", {"a.png", "b.png"}},
      {"a comma right after a URL ends it", "a.png,b.png", {"a.png,b.png"}},
      {"leading commas are skipped", ",,a.png", {"a.png"}},
      {"a data URL with its comma", "data:image/png;base64,iVBO 1x, b.png 2x", {"data:image/png;base64,iVBO", "b.png"}},
      {"a comma inside parentheses does not end descriptors", "a.png f(1, 2) 1x, b.png", {"a.png", "b.png"}},
      {"unclosed parentheses run to the end", "a.png (1, b.png", {"a.png"}},
      {"odd descriptors still give the URL", "a.png 1x 2x 3q, b.png", {"a.png", "b.png"}},
      {"line feeds and tabs separate", "a.png\n1x,\tb.png\t2x", {"a.png", "b.png"}},
      {"a form feed separates", "a.png\f1x,b.png", {"a.png", "b.png"}},
      {"a vertical tab does not", "a.png\v1x", {"a.png\v1x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(candidates(c.value), c.urls);
  }
}

TEST(MetaRefresh, UrlAfterTheDelay) {
  struct Case {
    const char* content;
    const char* url;  // null: no link
  };
  // The prefix is dropped only when "url" and "=" are both there: "0; urn:x" and "0; url next"
  // keep their whole text. A quoted URL ends at its closing quote, or at the end of the content if
  // there is none. A delay that is no number gives no link.
  const Case cases[] = {
      {"5; url=next.html", "next.html"},
      {"5;URL=next.html", "next.html"},
      {"0; Url = 'next.html' trailing", "next.html"},
      {"0; url=\"a b.html\"x", "a b.html"},
      {"0;url='unclosed", "unclosed"},
      {"3, next.html", "next.html"},
      {"3 next.html", "next.html"},
      {"  7.5 ; url=n", "n"},
      {".5;url=n", "n"},
      {"0; urn:x", "urn:x"},
      {"0; u", "u"},
      {"0; url next", "url next"},
      {"0; 'quoted'", "quoted"},
      {"5", nullptr},
      {"5;", nullptr},
      {"5; url=", nullptr},
      {"5; url=''", nullptr},
      {"", nullptr},
      {"soon; url=x", nullptr},
      {"5x; url=x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const char* url = nullptr;
    size_t length = 0;
    const bool found = refreshUrl(c.content, std::strlen(c.content), &url, &length);
    // The pointer and length are read only after a true answer, since "5" and "5; url=''" leave no
    // URL to look at.
    EXPECT_EQ(found, c.url != nullptr);
    if (found && c.url) {
      EXPECT_EQ(std::string(url, length), c.url);
    }
  }
}

}  // namespace
