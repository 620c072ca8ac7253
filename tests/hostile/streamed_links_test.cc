// qvlinks reads its document in 1 MiB blocks: every construct cut at a block's edge, or open
// across many blocks, must print what the whole document gives, from a file and from a pipe.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/memory_bound.h"
#include "tests/support/reference_links.h"
#include "tests/support/reference_markup.h"
#include "tests/support/run_program.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;

// One of each construct the window can cut: attributes of every quoting, a reference, a
// comment, a declaration, an end tag, and a tag that backs out.
const std::string kPattern =
    "<a href=\"/p?q=1&amp;r=2\" title='t' x=y><!-- <a href=no> --><!DOCTYPE x 'y'>"
    "</a><img src=i.png lowsrc = 'l'><a b=\x01><link href=css>";

std::string fill(size_t n) {
  std::string text;
  text.reserve(n);
  while (text.size() < n) text += "text between tags, no markup in it\n";
  text.resize(n);
  return text;
}

void expectSameLinks(const std::string& name, const std::string& document) {
  const std::string want = referenceLinks(referenceScan(document.data(), document.size()), nullptr);
  const std::string path = writeScratchFile(name + ".html", document);
  const ProgramRun fromFile = runProgram({QV_QVLINKS_PATH, path});
  EXPECT_EQ(fromFile.exitCode, 0) << name;
  EXPECT_EQ(fromFile.err, "") << name;
  EXPECT_TRUE(fromFile.out == want) << name << " from a file: " << fromFile.out.size() << " bytes, want "
                                    << want.size();
  // Through a pipe, in pieces that are no divisor of the block.
  ProgramInput piped;
  for (size_t at = 0; at < document.size(); at += 65521) piped.stdinPieces.push_back(document.substr(at, 65521));
  const ProgramRun fromPipe = runProgram({QV_QVLINKS_PATH, "/dev/stdin"}, piped);
  EXPECT_EQ(fromPipe.exitCode, 0) << name;
  EXPECT_TRUE(fromPipe.out == want) << name << " from a pipe: " << fromPipe.out.size() << " bytes, want "
                                    << want.size();
}

TEST(StreamedLinks, EveryByteOfEveryConstructAtABlockEdge) {
  for (size_t cut = 0; cut <= kPattern.size(); ++cut) {
    expectSameLinks("edge-" + std::to_string(cut), fill(kBlock - cut) + kPattern + kPattern);
  }
}

TEST(StreamedLinks, ConstructsOpenAcrossManyBlocks) {
  const std::string inside = fill(3 * kBlock + 12345);
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"comment-closed-late", kPattern + "<!--" + inside + "-->" + kPattern},
      {"comment-never-closed", kPattern + "<!-- <a href=inside>" + inside},
      {"quote-closed-late", kPattern + "<a href='" + inside + "' title=t>" + kPattern},
      {"quote-never-closed", kPattern + "<a href='" + inside},
      {"declaration-closed-late", kPattern + "<!DOCTYPE x \"" + inside + "\">" + kPattern},
      {"tag-of-many-attributes", kPattern + "<a" + std::string(3 * kBlock, ' ') + "href=late>" + kPattern},
  };
  for (const auto& c : cases) expectSameLinks(c.name, c.document);
}

// -b: each construct of the browser's tokenizer cut at a block's edge, from a file and a pipe,
// prints what the two patterns alone print: the text before them holds no link.
const std::string kBrowserPattern =
    "<a href=\"a.html\" title=\"one\n-> two\"><!--><a href=b.html><!-- x --!><img/src=c.png>"
    "<script><!--<script></script><a href=no></script><a href=d.html><svg><style><a href=e.html></style>"
    "<![CDATA[<a href=no>]]></svg><title><a href=no></title><a href='f&amp;g&#233;'>";

std::string browserLinks(const std::string& document, const ProgramInput& input = {}) {
  const std::string path = writeScratchFile("browser.html", document);
  const ProgramRun run = runProgram({QV_QVLINKS_PATH, "-b", input.stdinPieces.empty() ? path : "/dev/stdin"}, input);
  EXPECT_EQ(run.exitCode, 0);
  return run.out;
}

TEST(StreamedLinks, BrowserReadingAtEveryBlockEdge) {
  const std::string head = "<meta charset=utf-8>";
  const std::string want = browserLinks(head + kBrowserPattern + kBrowserPattern);
  ASSERT_NE(want, "");
  for (size_t cut = 0; cut <= kBrowserPattern.size(); cut += 3) {
    const std::string document = head + fill(kBlock - head.size() - cut) + kBrowserPattern + kBrowserPattern;
    EXPECT_EQ(browserLinks(document), want) << "cut " << cut << " from a file";
    ProgramInput piped;
    for (size_t at = 0; at < document.size(); at += 65521) piped.stdinPieces.push_back(document.substr(at, 65521));
    EXPECT_EQ(browserLinks(document, piped), want) << "cut " << cut << " from a pipe";
  }
}

// -b -l: a CR LF cut by a block's edge ends one line, a lone CR one, from a file and a pipe.
TEST(StreamedLinks, BrowserLinesAcrossBlockEdges) {
  const std::string head = "<meta charset=utf-8>";
  for (size_t cut = 0; cut < 6; ++cut) {
    const std::string text(kBlock - head.size() - cut, 'x');
    const std::string document = head + text + "\r\n\r\r\n<a href=a>\r\r\n<a href=b>";
    const std::string path = writeScratchFile("lines.html", document);
    const std::string want = path + "\t4\ta\thref\ta\n" + path + "\t6\ta\thref\tb\n";
    EXPECT_EQ(runProgram({QV_QVLINKS_PATH, "-b", "-l", path}).out, want) << "cut " << cut << " from a file";
    ProgramInput piped;
    for (size_t at = 0; at < document.size(); at += 65521) piped.stdinPieces.push_back(document.substr(at, 65521));
    const std::string wantPiped = "/dev/stdin\t4\ta\thref\ta\n/dev/stdin\t6\ta\thref\tb\n";
    EXPECT_EQ(runProgram({QV_QVLINKS_PATH, "-b", "-l", "/dev/stdin"}, piped).out, wantPiped) << "cut " << cut;
  }
}

// A UTF-16 page decoded in blocks whose edges cut its code units, and a comment open across
// many blocks, which the tokenizer follows by its state rather than keeping.
TEST(StreamedLinks, BrowserReadingOfLongPages) {
  auto utf16le = [](const std::string& ascii) {
    std::string s = "\xff\xfe";
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
  };
  const std::string links = "<a href=x.html><img src=y.png>";
  const std::string want = browserLinks(links);
  ProgramInput odd;
  const std::string page = utf16le(fill(3 * kBlock + 1) + links);
  for (size_t at = 0; at < page.size(); at += 65521) odd.stdinPieces.push_back(page.substr(at, 65521));
  EXPECT_EQ(browserLinks(page, odd), want);
  const std::string comment = "<!--" + fill(20 * kBlock) + "--!>" + links;
  const ProgramRun run = runProgram({QV_QVLINKS_PATH, "-b", writeScratchFile("comment.html", comment)});
  EXPECT_EQ(run.out, want);
  if (!kMemoryIsMeasured) return;
  const ProgramRun small = runProgram({QV_QVLINKS_PATH, "-b", writeScratchFile("small.html", links)});
  EXPECT_LT(run.maxRssKilobytes * 1024, small.maxRssKilobytes * 1024 + 16 * kMiB)
      << "a long comment is followed by its state, not kept";
}

}  // namespace

