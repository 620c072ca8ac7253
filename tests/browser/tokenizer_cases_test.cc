// The tokenizer and its tree rules on tables of documents: the faults of the default scan
// that -b mends, each text state, and each rule of foreign content. A row's tags are written
// "name[attribute=value ...]" for a start tag, with only the attributes -b wants, and
// "/name" for an end tag.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/browser/browser_recording.h"

namespace {

// Builds its result by appending piece n times, so n of 0 gives an empty string. The tables below
// call it while they are being initialised.
std::string repeated(const std::string& piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Two names of 30 bytes that part only in their last, and a nesting deeper than 256.
const std::string kLongName = std::string(29, 'l');
// Declared before the tables because namespace-scope objects of one source file are initialised in
// the order they are written: kForeignContent concatenates these strings, and would read
// unconstructed ones if it came first.
const std::string kDeepGroups = repeated("<g>", 300);
// The expected text for kDeepGroups. Each piece starts with its space, so the whole can follow
// "svg" directly and reads "svg g g g ..." with the single spaces that written() puts between
// tags.
const std::string kDeepGroupTags = repeated(" g", 300);

// One row: what labels a failure, document is the input, and tags is the exact text written() must
// give for the tags found. The last two are std::string so that a row can be put together from
// kLongName or repeated(). A row made from a plain literal ends at its first zero byte, so a
// document holding one would need an explicit length.
struct TagCase {
  const char* what;
  std::string document;
  std::string tags;
};

// Flattens the tags into the notation of the tables, so that a mismatch prints as two readable
// lines. An empty list gives an empty string. Attributes keep the order they have in the vector,
// which is why one row expects "img[lowsrc=l src=s]" and another "img[src=x.png lowsrc=l]".
// Nothing is quoted or escaped.
std::string written(const std::vector<BrowserTag>& tags) {
  std::string s;
  for (const BrowserTag& t : tags) {
    if (!s.empty()) s += ' ';
    // The parentheses are needed: + binds tighter than ?:, and without them the name would be
    // joined to the empty string only, leaving an end tag as a bare "/".
    s += (t.isEndTag ? "/" : "") + t.name;
    // A tag without attributes gets no brackets at all. That differs from an attribute with an
    // empty value, which still shows its name: <a href> is written "a[href=]".
    if (t.attributes.empty()) continue;
    s += '[';
    for (size_t i = 0; i < t.attributes.size(); ++i)
      s += (i ? " " : "") + t.attributes[i].first + "=" + t.attributes[i].second;
    s += ']';
  }
  return s;
}

// Links that must not be found mostly carry a telling value such as no, junk or second. In the
// no-break space row the two bytes C2 A0 belong to the name that follows, so that attribute is not
// alt, while src before it is kept. Some literals are split, as in "\xa0" "alt", because a hex
// escape takes every hex digit after it and would swallow the a.
const TagCase kFaults[] = {
    {"a quoted value holding a line feed and a >", "<a href=\"x.html\" title=\"step one\n-> step two\">",
     "a[href=x.html]"},
    {"markup inside a quoted value is text", "<div data-content=\"<p>Hi</p>\n<a href=pop.html>\"><a href=real.html>",
     "div a[href=real.html]"},
    {"a framework attribute with an arrow", "<a x-on:click=\"\n items.filter(i => i.ok)\" href=f.html>",
     "a[href=f.html]"},
    {"a stray < before a non-letter", "<p>(<) <a href=\"x.html\">", "p a[href=x.html]"},
    {"a stray < before a tag", "a <<a href=\"x.html\">", "a[href=x.html]"},
    {"a no-break space between attributes", "<img src=\"x.png\"\xc2\xa0" "alt=\"\">", "img[src=x.png]"},
    {"a non-ASCII byte where a name starts", "<a \xe2\x80\x8bhref=no href=\"yes.html\">", "a[href=yes.html]"},
    {"a / between attributes", "<img/src=\"x.png\"><a href=\"y.html\"/title=\"t\">", "img[src=x.png] a[href=y.html]"},
    {"a comment closed by <!-->", "<!--><a href=1>", "a[href=1]"},
    {"a comment closed by <!--->", "<!---><a href=2>", "a[href=2]"},
    {"a comment closed by --!>", "<!-- x --!><a href=3>", "a[href=3]"},
    {"the <!--<script> escape of a script", "<script><!--<script></script><a href=junk></script><a href=ok>",
     "script /script a[href=ok]"},
    {"a numeric reference", "<a href=\"caf&#233;.html\">", "a[href=caf\xc3\xa9.html]"},
    {"a named reference of the full table", "<a href=\"a&rarr;b&NotEqualTilde;\">",
     "a[href=a\xe2\x86\x92" "b\xe2\x89\x82\xcc\xb8]"},
    {"no decoding of a legacy name before =", "<a href=\"?x=1&copy=2\">", "a[href=?x=1&copy=2]"},
    {"attributes matched by whole name", "<img lowsrc=l src=s rc=r low=w>", "img[lowsrc=l src=s]"},
    {"the first of two attributes of one name", "<a href=first HREF=second>", "a[href=first]"},
    {"an attribute without a value", "<a href>", "a[href=]"},
};

// Most rows put a link inside the text and another after it: the first missing shows the content
// was read as text, the second present shows the text ended where it should. In the double-escape
// row, <!-- escapes the script and the inner <script> escapes it again; the first </script> undoes
// only that second step, --> leaves the escape, and the next </script> is the one reported. The
// plaintext row expects a single tag, since even </plaintext> is text there.
const TagCase kTextStates[] = {
    {"title is RCDATA", "<title><a href=no></title><a href=yes>", "title /title a[href=yes]"},
    {"textarea is RCDATA, its end tag may hold attributes", "<textarea><a href=no></textarea x=1><a href=y>",
     "textarea /textarea a[href=y]"},
    {"only the appropriate end tag ends RCDATA", "<title></textarea><a href=no></TITLE><a href=y>",
     "title /title a[href=y]"},
    {"an end tag name running on does not end RCDATA", "<title></titlex><a href=no></title/><a href=y>",
     "title /title a[href=y]"},
    {"style is RAWTEXT", "<style><a href=no></style><a href=y>", "style /style a[href=y]"},
    {"xmp is RAWTEXT", "<xmp><a href=no></xmp><a href=y>", "xmp /xmp a[href=y]"},
    {"iframe is RAWTEXT", "<iframe src=f><a href=no></iframe><a href=y>", "iframe[src=f] /iframe a[href=y]"},
    {"noembed is RAWTEXT", "<noembed><a href=no></noembed><a href=y>", "noembed /noembed a[href=y]"},
    {"noframes is RAWTEXT", "<noframes><a href=no></noframes><a href=y>", "noframes /noframes a[href=y]"},
    {"noscript is markup with scripting off", "<noscript><a href=ns></noscript>", "noscript a[href=ns] /noscript"},
    {"script data", "<script src=s.js>if (a<b) x='<a href=no>'</script><a href=y>",
     "script[src=s.js] /script a[href=y]"},
    {"an escaped script ends at -->", "<script><!-- <a href=no> --></script><a href=y>", "script /script a[href=y]"},
    {"--> leaves the escape: a later <script> is text again", "<script><!-- --><script></script><a href=x>",
     "script /script a[href=x]"},
    {"<!--> in a script is no escape", "<script><!--></script><a href=y>", "script /script a[href=y]"},
    {"the appropriate end tag ends an escaped script", "<script><!-- x </script><a href=y>",
     "script /script a[href=y]"},
    {"double escaped: </script> leaves only the double escape",
     "<script><!--<script></script><a href=no>--></script><a href=y>", "script /script a[href=y]"},
    {"double escaped ends at -->", "<script><!--<script>x--></script><a href=y>", "script /script a[href=y]"},
    {"<scriptx> does not double escape", "<script><!--<scriptx></script><a href=y>", "script /script a[href=y]"},
    {"plaintext never ends", "<plaintext><a href=no></plaintext><a href=no>", "plaintext"},
    {"a script's end tag in any case", "<script></SCRIPT ><a href=y>", "script /script a[href=y]"},
};

// Here <style> is the probe for where the tokenizer thinks it is. In foreign content it is an
// ordinary element and the link in it is reported (href=in); in HTML it is raw text and the link
// vanishes (href=no). With the long names, an end tag differing only in byte 30 closes nothing, so
// foreignObject stays open and style is text; the matching one, whatever its case, also closes the
// foreignObject inside it, and style is an svg element again. The deep row has 1 + 300 + 1 = 302
// elements open when it reaches style.
const TagCase kForeignContent[] = {
    {"style in svg is an element", "<svg><style><a href=in></style></svg><style><a href=no></style>",
     "svg style a[href=in] /style /svg style /style"},
    {"script in svg is an element", "<svg><script><a href=in></script></svg>", "svg script a[href=in] /script /svg"},
    {"title in svg is no RCDATA", "<svg><title><a href=in></title></svg>", "svg title a[href=in] /title /svg"},
    {"a CDATA section in svg", "<svg><![CDATA[<a href=no>]]><a href=y></svg>", "svg a[href=y] /svg"},
    {"CDATA in HTML is a bogus comment to its first >", "<![CDATA[<a href=no>]]><a href=y>", "a[href=y]"},
    {"foreignObject is an integration point", "<svg><foreignObject><style><a href=no></style></foreignObject>",
     "svg foreignobject style /style /foreignobject"},
    {"desc is an integration point", "<svg><desc><style><a href=no></style>", "svg desc style /style"},
    {"CDATA is read in foreignObject, an svg element", "<svg><foreignObject><![CDATA[<a href=no>]]><a href=y>",
     "svg foreignobject a[href=y]"},
    {"not in an HTML element inside it", "<svg><foreignObject><div><![CDATA[<a href=no>]]><a href=y>",
     "svg foreignobject div a[href=y]"},
    {"a breakout tag leaves svg", "<svg><g><p><style><a href=no></style>", "svg g p style /style"},
    {"font with color breaks out", "<svg><font color=red><style><a href=no></style>", "svg font style /style"},
    {"font without breaks nothing", "<svg><font><style><a href=in></style>", "svg font style a[href=in] /style"},
    {"mi is a text integration point", "<math><mi><style><a href=no></style></mi></math>",
     "math mi style /style /mi /math"},
    {"mglyph in mi stays math", "<math><mi><mglyph><style><a href=in></style>", "math mi mglyph style a[href=in] /style"},
    {"annotation-xml for HTML", "<math><annotation-xml encoding=\"Text/HTML\"><style><a href=no></style>",
     "math annotation-xml style /style"},
    {"annotation-xml for something else", "<math><annotation-xml encoding=\"image/svg+xml\"><style><a href=in>",
     "math annotation-xml style a[href=in]"},
    {"svg in annotation-xml", "<math><annotation-xml><svg><style><a href=in>", "math annotation-xml svg style a[href=in]"},
    {"svg in annotation-xml is svg: its foreignObject holds HTML",
     "<math><annotation-xml><svg><foreignObject><style><a href=x></style>",
     "math annotation-xml svg foreignobject style /style"},
    {"</svg> ends foreign content", "<svg><g></svg><style><a href=no></style>", "svg g /svg style /style"},
    {"an end tag closes by its name in any case", "<svg><foreignObject><g></FOREIGNOBJECT></svg><style><a href=no>",
     "svg foreignobject g /foreignobject /svg style"},
    {"</p> breaks out of svg", "<p><svg></p><style><a href=no></style>", "p svg /p style /style"},
    {"a self-closing svg opens nothing", "<svg/><style><a href=no></style>", "svg style /style"},
    {"svg inside foreignObject", "<svg><foreignObject><svg><style><a href=in></style>",
     "svg foreignobject svg style a[href=in] /style"},
    {"HTML inside foreignObject closes to its element",
     "<svg><foreignObject><div></div><style><a href=no></style></foreignObject></svg><style><a href=no></style>",
     "svg foreignobject div /div style /style /foreignobject /svg style /style"},
    {"image is img in HTML", "<image src=x.png lowsrc=l>", "img[src=x.png lowsrc=l]"},
    {"image stays image in svg", "<svg><image src=x.png href=h></svg>", "svg image /svg"},
    {"links inside template", "<template><a href=t></template>", "template a[href=t] /template"},
    {"a links in svg", "<svg><a href=s.svg></a></svg>", "svg a[href=s.svg] /a /svg"},
    {"an end tag closes only an element of its whole name",
     "<svg><" + kLongName + "x><foreignObject></" + kLongName + "y><style><a href=no></style>",
     "svg " + kLongName + "x foreignobject /" + kLongName + "y style /style"},
    {"and by its whole name it does close",
     "<svg><" + kLongName + "x><foreignObject></" + kLongName + "X><style><a href=in></style>",
     "svg " + kLongName + "x foreignobject /" + kLongName + "x style a[href=in] /style"},
    {"an integration point deeper than 256 elements",
     "<svg>" + kDeepGroups + "<foreignObject><style><a href=no></style>",
     "svg" + kDeepGroupTags + " foreignobject style /style"},
    {"300 elements closed one by one",
     "<svg>" + kDeepGroups + repeated("</g>", 300) + "<foreignObject></svg><style><a href=no></style>",
     "svg" + kDeepGroupTags + repeated(" /g", 300) + " foreignobject /svg style /style"},
};

// Takes the row count separately because an array passed as a pointer loses its length.
void checkCases(const TagCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const TagCase& c = cases[i];
    // EXPECT, not ASSERT, so one failing row does not hide the rows after it. The comparison is
    // between strings, so spacing and attribute order in a row's tags have to match written()
    // exactly.
    EXPECT_EQ(written(browserTags(c.document, 0)), c.tags) << c.what << ": " << c.document;
  }
}

// The division gives the row count only because kFaults is still an array here. It follows the
// table, so a new row is run without any other change.
TEST(BrowserTokenizer, MendsEachFaultOfTheDefaultScan) { checkCases(kFaults, sizeof kFaults / sizeof kFaults[0]); }

TEST(BrowserTokenizer, FollowsEachTextState) { checkCases(kTextStates, sizeof kTextStates / sizeof kTextStates[0]); }

TEST(BrowserTokenizer, FollowsEachRuleOfForeignContent) {
  checkCases(kForeignContent, sizeof kForeignContent / sizeof kForeignContent[0]);
}

// Every row again with the window growing a byte, two and five bytes at a time.
TEST(BrowserTokenizer, GivesTheSameTagsWhateverTheWindow) {
  // Arrays of different lengths can share this list because each one decays to a pointer to its
  // first row, and the lengths are lost with that.
  for (const auto* table : {kFaults, kTextStates, kForeignContent}) {
    // Recovers the length by asking which table the pointer is. The last branch takes whatever is
    // left, so a table added to the list above needs its own branch here; otherwise it would be
    // walked with kForeignContent's count, skipping rows or reading past its end.
    const size_t n = table == kFaults ? sizeof kFaults / sizeof kFaults[0]
                     : table == kTextStates ? sizeof kTextStates / sizeof kTextStates[0]
                                            : sizeof kForeignContent / sizeof kForeignContent[0];
    for (size_t i = 0; i < n; ++i) {
      // The reference is the tokenizer's own result, not the row's tags. A mistake made alike in
      // both readings passes here and is left to the three table tests above.
      const std::vector<BrowserTag> whole = browserTags(table[i].document, 0);
      // The sizes put the block ends at different places within a construct. For "<!--><a
      // href=1>", blocks of 2 end inside the comment's opening, after "<!" and "<!--", while
      // blocks of 5 end exactly on its closing >.
      for (size_t block : {1, 2, 5}) {
        // Compares the BrowserTag vectors directly, without going through written(). The message
        // names the row and the block size, which is enough to repeat a single failing case.
        EXPECT_EQ(browserTagsInBlocks(table[i].document, block), whole) << table[i].what << " in blocks of " << block;
      }
    }
  }
}

}  // namespace
