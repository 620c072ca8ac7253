// qvlinks -b against a browser's parser: parse5 with scripting off and Node's URL
// (node/links.mjs, which decodes the bytes and reads them again as the HTML Standard says),
// on the bench's documentation pages and on generated pages rich in the shapes that trip a
// hand-written scanner. Per page, the two must give the same links in the same order (the
// tree's order is the tags' where, as here, nothing is foster-parented), each on the line of
// its tag as -l counts lines and parse5 places its start tag.
//
// The generator leaves out what tree construction does that the tokenizer does not follow:
// select, frameset, frame, nested forms, td and th outside a table, a second body or html
// tag (whose attributes merge into the first), formatting elements left open (the adoption
// agency and reconstruction clone them, links and all), and end tags inside svg or math that
// only an element opened before them would match. Its encoded pages keep to characters
// that glibc's converters and Node's decoders read as the Encoding Standard does, and to
// ASCII before a late <meta>, whose records the first reading writes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef QV_PAGE_SEED
#define QV_PAGE_SEED 20261221
#endif
#ifndef QV_PAGE_COUNT
#define QV_PAGE_COUNT 500
#endif

namespace {

std::string runCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// file -> its links, in document order.
using LinksByFile = std::map<std::string, std::vector<std::string>>;

// Each link with the line its tag starts on.
LinksByFile byFile(const std::string& lines, size_t lineField, size_t linkField) {
  LinksByFile links;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields.size() > linkField) links[fields[0]].push_back(fields[lineField] + ": " + fields[linkField]);
  }
  return links;
}

struct Scratch {
  std::string dir;
  Scratch() {
    char name[] = "/tmp/qvparse5-XXXXXX";
    dir = mkdtemp(name);
  }
  ~Scratch() { runCommand("rm -rf '" + dir + "'"); }
};

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both readings of the pages in dir, compared page by page; a failure shows the page.
void compareOnPages(const std::string& dir, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += " " + n;
  const LinksByFile ours =
      byFile(runCommand("cd '" + dir + "' && " QV_QVLINKS_PATH " -b -l -P http://h/ " + list), 1, 4);
  const LinksByFile theirs =
      byFile(runCommand("cd '" + dir + "' && " QV_NODE_PATH " " QV_PARSE5_SCRIPT " http://h/ " + list), 1, 2);
  size_t differing = 0;
  for (const std::string& n : names) {
    const auto o = ours.find(n);
    const auto t = theirs.find(n);
    const std::vector<std::string> none;
    const std::vector<std::string>& a = o == ours.end() ? none : o->second;
    const std::vector<std::string>& b = t == theirs.end() ? none : t->second;
    if (a == b) continue;
    if (++differing > 5) continue;
    std::map<std::string, int> count;
    for (const std::string& l : a) ++count[l];
    for (const std::string& l : b) --count[l];
    std::string diff;
    for (const auto& c : count) {
      if (c.second > 0) diff += "  " + std::to_string(c.second) + " more by qvlinks: " + c.first + "\n";
      if (c.second < 0) diff += "  " + std::to_string(-c.second) + " more by parse5:  " + c.first + "\n";
    }
    if (diff.empty()) diff = "  the same links in another order\n";
    ADD_FAILURE() << n << ": " << a.size() << " links against parse5's " << b.size() << "\n"
                  << diff << "page:\n"
                  << read(dir + "/" + n);
  }
  EXPECT_EQ(differing, 0u) << "of " << names.size() << " pages";
}

TEST(Parse5Differential, TheDocumentationPagesGiveParse5sLinks) {
  Scratch scratch;
  runCommand(QV_BENCH_GEN_PATH " pages '" + scratch.dir + "' 200");
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%05d.html", i);
    names.push_back(name);
  }
  compareOnPages(scratch.dir, names);
}

// An encoding a generated page may be written in: the label its <meta> names it by, and the
// bytes of the sample characters in it ("" where it has none: the page writes a numeric
// reference; null where glibc's converter and the Encoding Standard differ on it: unused).
struct PageEncoding {
  const char* label;
  const char* chars[5];
};
// The code points of the sample characters: あ, 日本 (the second of which is 本), п, €, é.
const unsigned kSampleCodePoints[5][2] = {{0x3042, 0}, {0x65E5, 0x672C}, {0x43F, 0}, {0x20AC, 0}, {0xE9, 0}};
const PageEncoding kPageEncodings[] = {
    {"utf-8", {"\xe3\x81\x82", "\xe6\x97\xa5\xe6\x9c\xac", "\xd0\xbf", "\xe2\x82\xac", "\xc3\xa9"}},
    {"shift_jis", {"\x82\xa0", "\x93\xfa\x96\x7b", "\x84\x81", "", ""}},
    {"euc-jp", {"\xa4\xa2", "\xc6\xfc\xcb\xdc", "\xa7\xe1", "", nullptr}},  // glibc writes é by JIS X 0212
    {"windows-1251", {"", "", "\xef", "\x88", ""}},
    {"windows-1252", {"", "", "", "\x80", "\xe9"}},
};

// Random pages of markup common on the web, hand-written and framework-made.
class PageMaker {
 public:
  explicit PageMaker(unsigned seed) : random_(seed) {}

  // A page in one of kPageEncodings: named by a <meta> at its start, by one the prescan
  // misses (past the first 1024 bytes of ASCII, in the head, the body or a template), or by
  // none, when it is read as windows-1252.
  std::string encodedPage() {
    const PageEncoding& e = kPageEncodings[pick(sizeof kPageEncodings / sizeof kPageEncodings[0])];
    const unsigned where = pick(3);
    std::string s = pick(2) ? "<!DOCTYPE html>" : "";
    if (where == 0) s += std::string("<meta charset=") + e.label + ">";
    if (pick(3) == 0) s += "<base href=\"http://b.example/x/\">";
    if (where == 1) {
      const size_t before = 1100 + pick(3000);
      if (pick(3) == 0) s += "<!--" + std::string(1100, '-') + "-->";
      while (s.size() < before) s += asciiOnly(piece());
      static const char* const kMetas[] = {"<meta charset=%s>", "<meta http-equiv=Content-Type content=\"text/html; charset=%s\">",
                                           "<template><meta charset='%s'></template>", "<div><p><meta charset=\"%s\"></div>",
                                           "<svg><meta charset=%s>"};
      char meta[128];
      std::snprintf(meta, sizeof meta, oneOf(kMetas), e.label);
      s += meta;
    }
    const int n = 20 + pick(60);
    for (int i = 0; i < n; ++i) s += pick(3) == 0 ? encodedPiece(e) : asciiOnly(piece());
    return s;
  }

  std::string page() {
    std::string s = pick(4) ? "<!DOCTYPE html><meta charset=utf-8>" : "<meta charset=\"utf-8\">";
    if (pick(3) == 0) {
      static const char* const kBases[] = {"http://b.example/x/", "../up/", "sub/dir/", "https://c.example",
                                           "//d.example/p/q", "?only=query", "#only", "http://[bad/"};
      s += std::string("<base href=\"") + oneOf(kBases) + "\">";
    }
    if (pick(3) == 0) s += "<body background=" + value() + ">";
    const int n = 20 + pick(60);
    for (int i = 0; i < n; ++i) s += piece();
    if (pick(20) == 0) s += "<plaintext><a href=no.html>";
    return s;
  }

 private:
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }

  // Bytes past ASCII as x: what comes before a late <meta> reads alike in both encodings.
  static std::string asciiOnly(std::string s) {
    for (char& c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
    }
    return s;
  }

  // A sample character in the page's encoding, or as a numeric reference where it has none.
  std::string sample(const PageEncoding& e) {
    for (;;) {
      const unsigned i = pick(5);
      if (!e.chars[i]) continue;
      if (e.chars[i][0]) return e.chars[i];
      std::string ref;
      for (unsigned cp : kSampleCodePoints[i]) {
        if (cp) ref += "&#" + std::to_string(cp) + ";";
      }
      return ref;
    }
  }

  // Links whose paths stay in UTF-8 and whose queries a browser writes in the page's encoding.
  std::string encodedPiece(const PageEncoding& e) {
    switch (pick(5)) {
      case 0:
        return "<a href=\"/" + sample(e) + ".html\">" + sample(e) + "</a>";
      case 1:
        return "<a href=\"?q=" + sample(e) + "&r=" + sample(e) + "\">t</a>";
      case 2:
        return "<img src=\"" + sample(e) + ".png?" + sample(e) + "#" + sample(e) + "\">";
      case 3:
        return "<link href=\"http://o.example/" + sample(e) + "?" + sample(e) + "\">";
      default:
        return "<p>" + sample(e) + "</p>";
    }
  }

  template <size_t N>
  const char* oneOf(const char* const (&words)[N]) {
    return words[pick(N)];
  }

  std::string link() {
    static const char* const kLinks[] = {"a.html", "../up/b.html", "/root/c.png", "?q=1&amp;r=2", "#frag",
                                         "d/e.js", "x%20y.html",   "http://o.example/p", "&#47;slash",
                                         "f&amp;g.css", "t&copy=1", "line\nfeed.html", " trim.html ",
                                         "?a=1&lang=en", "p&#x2F;q", "&AMP;r", "s&ampt", "q?x=1&amp=2",
                                         "cr\rlf.html", "crlf\r\n.html", "\r\rtwo.html"};
    // Links that only the URL Standard's parser writes as a browser does: spaces, non-ASCII, NUL.
    static const char* const kUrlStandardLinks[] = {"caf&#233;.html", "u&copy;.html", "s p a c e.html", "x&notit;",
                                                    "e&#128;", "n&#0;", "h&#x110000;", "back\\slash"};
    std::string v = pick(4) == 0 ? oneOf(kUrlStandardLinks) : oneOf(kLinks);
    if (pick(8) == 0 && v.find(' ') == std::string::npos) v += "?n=" + std::to_string(pick(100));
    return v;
  }

  // A value as written: quoted either way, with a > or a line feed inside now and then, or bare.
  std::string value() {
    std::string v = link();
    const unsigned q = pick(6);
    if (q == 0 && v.find_first_of(" \n\"'=<>`") == std::string::npos) return v;
    const char quote = q == 1 ? '\'' : '"';
    std::string inner = v;
    std::string out;
    for (char c : inner) {
      if (c == quote) continue;
      out += c;
    }
    return std::string(1, quote) + out + quote;
  }

  std::string noiseAttribute() {
    static const char* const kNoise[] = {" title=\"step one\n-> step two\"",
                                         " data-content=\"<p>Hi</p>\n<a href=pop.html>\"",
                                         " x-on:click=\"\n items.filter(i => i.ok)\"",
                                         " class=x",
                                         " alt=''",
                                         "\xc2\xa0\x61lt=\"\"",
                                         "/",
                                         " / ",
                                         " rc=r.png",
                                         " HREF=dup.html",
                                         " onclick='a<b&&c>d'",
                                         " data-x=`y`"};
    return oneOf(kNoise);
  }

  // Names in the case they were written in, now and then upper.
  std::string cased(const char* name) {
    std::string s = name;
    if (pick(6) == 0)
      for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }

  std::string tag(const char* name, const char* attribute) {
    std::string s = "<";
    s += cased(name);
    if (pick(3) == 0) s += noiseAttribute();
    const std::string v = value();
    s += std::string(pick(2) ? " " : "\n") + cased(attribute) + "=" + v;
    if (pick(3) == 0) {
      const std::string noise = noiseAttribute();
      s += noise;
    }
    s += pick(6) == 0 ? "/>" : ">";
    return s;
  }

  std::string text() {
    static const char* const kText[] = {"Hello ", "(<) ", "a < b ", "a << ", "x&amp;y ", "1 &lt; 2 ", "\n", "<3 ",
                                        "</> ", "</ x> ", "<?php x ?>", "caf\xc3\xa9 ", "\r", "\r\n", "\n\r"};
    return oneOf(kText);
  }

  std::string foreign() {
    static const char* const kSvg[] = {"<svg><style><a href=in-svg-style.html></style></svg>",
                                       "<svg><script>x</script><a href=svg-a.html></a></svg>",
                                       "<svg><title><a href=svg-title.html>t</a></title></svg>",
                                       "<svg><![CDATA[<a href=cdata.html>]]></svg>",
                                       "<svg><foreignObject><style><a href=no.html></style></foreignObject></svg>",
                                       "<svg><desc><img src=desc.png></desc></svg>",
                                       "<svg><g><p>out<style><a href=no.html></style>",
                                       "<svg><font color=red><style><a href=no.html></style>",
                                       "<svg><font><style><a href=font-in.html></style></font></svg>",
                                       "<math><mi><style><a href=no.html></style></mi></math>",
                                       "<math><mtext><img src=mtext.png></mtext></math>",
                                       "<math><annotation-xml encoding=text/html><style><a href=no.html></style>"
                                       "</annotation-xml></math>",
                                       "<math><annotation-xml><svg><style><a href=ax.html></style></svg>"
                                       "</annotation-xml></math>",
                                       "<svg/><style><a href=no.html></style>",
                                       "<svg><image src=no.png href=no.png></svg>",
                                       "<svg><g></svg><style><a href=no.html></style>"};
    return oneOf(kSvg);
  }

  std::string raw() {
    static const char* const kRaw[] = {
        "<script><!--<script></script><a href=junk.html></script>",
        "<script>if (a<b) document.write('<a href=no.html>')</script>",
        "<script><!-- x --><a href=no.html></script>",
        "<script><!--<script>x--></script>",
        "<script><!--></script>",
        "<style>a{background:url(<a href=no.html>)}</style>",
        "<textarea><a href=no.html></textarea>",
        "<title>t <a href=no.html></title>",
        "<xmp><a href=no.html></xmp>",
        "<iframe src=f.html><a href=no.html></iframe>",
        "<noembed><a href=no.html></noembed>",
        "<noframes><a href=no.html></noframes>",
        "<noscript><a href=ns.html>n</a></noscript>",
        "<template><a href=tpl.html>t</a></template>",
        "<!--><a href=c1.html>c</a>",
        "<!---><a href=c2.html>c</a>",
        "<!-- x --!><a href=c3.html>c</a>",
        "<!-- <a href=no.html> -->",
        "<!-- a -- b --><a href=c4.html>c</a>",
        "<!DOCTYPE x [ <a href=no.html> ]>",
        "<![CDATA[<a href=no.html>]]>",
    };
    return oneOf(kRaw);
  }

  // Elements nested deep inside svg or math, some by long names, each closed by its whole
  // name: the style inside is foreign (its <a> a link) until the last is closed, and an
  // integration point's is HTML again.
  std::string deepForeign() {
    const bool svg = pick(2) != 0;
    const unsigned depth = 1 + pick(pick(4) == 0 ? 120 : 12);
    std::vector<std::string> names;
    std::string s = svg ? "<svg>" : "<math>";
    for (unsigned i = 0; i < depth; ++i) {
      std::string name = svg ? "g" : "mrow";
      if (pick(3) == 0) name = "x-" + std::string(8 + pick(60), static_cast<char>('a' + pick(26))) + std::to_string(i);
      names.push_back(name);
      s += "<" + name + ">";
    }
    const unsigned kind = pick(3);
    if (kind == 0) s += "<style><a href=deep-style.html></style>";
    if (kind == 1) s += svg ? "<foreignObject><style><a href=no.html></style></foreignObject>"
                            : "<mi><style><a href=no.html></style></mi>";
    if (kind == 2) s += "<a href=deep-a.html>t</a>";
    for (size_t i = names.size(); i-- > 0;) s += "</" + names[i] + ">";
    s += svg ? "</svg>" : "</math>";
    return s + "<style><a href=no.html></style>";
  }

  std::string piece() {
    switch (pick(19)) {
      case 16:
        return deepForeign();
      case 17: {
        // A base in a template's contents is none of the document's; one in the body is.
        static const char* const kBases[] = {"<template><base href=http://t.example/in-template/></template>",
                                             "<p><base href=\"http://body.example/b/\">", "<base href=\"../body/\">"};
        return pick(3) == 0 ? oneOf(kBases) : text();
      }
      case 0:
      case 1:
      case 2:
        return tag("a", "href") + "t</a>";
      case 3:
        return tag("img", oneOf({"src", "lowsrc", "srcset"}));
      case 4:
        return tag("link", "href");
      case 5:
        return tag("script", "src") + "</script>";
      case 6:
        return tag(oneOf({"source", "video", "audio", "track", "embed", "input", "button", "q", "blockquote",
                          "image", "object", "iframe"}),
                   oneOf({"src", "srcset", "poster", "cite", "formaction", "data", "href"})) +
               (pick(2) ? "" : "");
      case 7:
        return "<meta http-equiv=refresh content=\"0; url=" + link() + "\">";
      case 8:
      case 9:
        return raw();
      case 10:
        return foreign();
      case 11:
        return "<div><p>" + text() + "</p></div>";
      case 12:
        return "a <" + tag("a", "href") + "t</a>";

      default:
        return text();
    }
  }

  std::mt19937 random_;
};

// Pages in the encodings of kPageEncodings, some named only by a late <meta>: read again in it.
TEST(Parse5Differential, EncodedPagesGiveParse5sLinks) {
  Scratch scratch;
  std::vector<std::string> names;
  PageMaker maker(QV_PAGE_SEED + 1);
  for (int i = 0; i < QV_PAGE_COUNT; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "e%03d.html", i);
    std::ofstream(scratch.dir + "/" + name, std::ios::binary) << maker.encodedPage();
    names.push_back(name);
  }
  compareOnPages(scratch.dir, names);
}

// UTF-8 pages of many of the reader's 64 KiB reads, their text read where it is stored:
// sequences cut by a read's edge, bytes that are no UTF-8 at the edge and among the links,
// on a file and through a pipe (whose reads end anywhere).
TEST(Parse5Differential, Utf8PagesAcrossReadBlocksGiveParse5sLinks) {
  Scratch scratch;
  const std::string pieces[] = {"<a href=\"p\xC3\xA9.html\">\xE2\x82\xAC</a>\n", "<img src=\"\xF0\x9F\x98\x80.png\">",
                                "<a href=\"bad\xFF\xC3.html\">x</a> ", "text \xED\xA0\x80 more\n",
                                "<link href=\"q?x=\xE2\x82\">"};
  const size_t kReadBytes = size_t{64} << 10;
  const size_t kReads = 48;
  for (int page = 0; page < 3; ++page) {
    std::string text = "<!DOCTYPE html><meta charset=\"utf-8\">\n";
    std::mt19937 random(static_cast<unsigned>(page));
    while (text.size() < kReads * kReadBytes + 5000) text += pieces[random() % 5];
    // At each read's edge: a four-byte sequence whose first byte ends the read (page 0),
    // a lone continuation byte (page 1), or a sequence of three cut after its second byte (page 2).
    const std::string edges[] = {"\xF0\x9F\x98\x80", "\x80", "\xE2\x82\xAC"};
    for (size_t k = 1; k <= kReads; ++k) {
      const size_t at = k * kReadBytes - (page == 2 ? 2 : 1);
      text.replace(at, edges[page].size(), edges[page]);
    }
    std::ofstream(scratch.dir + "/u" + std::to_string(page) + ".html", std::ios::binary) << text;
  }
  compareOnPages(scratch.dir, {"u0.html", "u1.html", "u2.html"});
  for (int page = 0; page < 3; ++page) {
    const std::string name = "u" + std::to_string(page) + ".html";
    const std::string in = "cd '" + scratch.dir + "' && ";
    const std::string read = QV_QVLINKS_PATH " -b -l -G http://h/" + name + " ";
    const std::string fromFile = runCommand(in + read + name + " | cut -f2-");
    EXPECT_GT(fromFile.size(), 1000u) << name;
    // Compared whole: a difference would print megabytes.
    EXPECT_TRUE(runCommand(in + "cat " + name + " | " + read + "/dev/stdin | cut -f2-") == fromFile)
        << name << " through a pipe";
  }
}

TEST(Parse5Differential, GeneratedPagesGiveParse5sLinks) {
  Scratch scratch;
  std::vector<std::string> names;
  PageMaker maker(QV_PAGE_SEED);
  for (int i = 0; i < QV_PAGE_COUNT; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "g%03d.html", i);
    std::ofstream(scratch.dir + "/" + name, std::ios::binary) << maker.page();
    names.push_back(name);
  }
  compareOnPages(scratch.dir, names);
}

}  // namespace
