#include <apr_general.h>
#include <apr_pools.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/report/link_table.h"

namespace {

// The quick filter may let through names the table lacks, but must never hide a row.
TEST(LinkTable, FilterNeverHidesARow) {
  ASSERT_EQ(apr_initialize(), APR_SUCCESS);
  apr_pool_t* pool = nullptr;
  ASSERT_EQ(apr_pool_create(&pool, nullptr), APR_SUCCESS);
  apr_table_t* table = makeLinkTable(pool);

  std::vector<std::string> names = {"a",     "applet", "area",   "bgsound", "body",   "embed",  "fig",
                                    "frame", "iframe", "img",    "input",   "layer",  "link",   "object",
                                    "overlay", "script", "table", "td",     "th",     "A",      "IMG",
                                    "Script", "base",  "p",      "div",     "strong", "title",  "tr",
                                    "abbr",  "scripts", "tablex", "", std::string(40, 'a')};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (char x : letters) {
    names.push_back(std::string(1, x));
    for (char y : letters) names.push_back(std::string{x, y});
  }
  int rows = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const char* const row = apr_table_get(table, name.c_str());
    if (row) {
      ++rows;
      EXPECT_TRUE(mayBeLinkTag(name.c_str()));
    }
    // The reporter's own lookup gives the table's answer.
    const char* const own = linkAttributesOf(name.c_str());
    EXPECT_EQ(own ? std::string(own) : "(none)", row ? std::string(row) : "(none)");
  }
  EXPECT_EQ(rows, 19 + 3 + 3);  // the rows, three written in capitals, and a, td, th met again
  EXPECT_FALSE(mayBeLinkTag("p"));
  EXPECT_FALSE(mayBeLinkTag("div"));
  apr_pool_destroy(pool);
  apr_terminate();
}

}  // namespace
