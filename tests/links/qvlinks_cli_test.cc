// qvlinks run as users run it: arguments, files, pipes, exit codes, messages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

const std::string kUsage =
    "\nUsage: " + kQvlinks +
    " [options] <html-file>"
    "\nOptions are:"
    "\n    -V      Print version number and exit"
    "\n    -h      Display usage information (this message)"
    "\n    -G      The get request i.e. http://www.example.org/"
    "\n";
const std::string kBanner = "\nThis is Quorvel 1.10.2 win";

std::vector<std::string> withProgram(std::vector<std::string> args) {
  args.insert(args.begin(), kQvlinks);
  return args;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> args;  // "PAGE" stands for a readable page with one link
  std::string out;
  std::string err;
  int exitCode;
};

TEST(QvlinksCommandLine, OptionsMessagesAndExitCodes) {
  const std::string page = writeScratchFile("one-link.html", "<a href=x.html>");
  const std::string missing = scratchDir() + "/no-such-file.html";
  const std::vector<CommandCase> cases = {
      {"no arguments", {}, kUsage, "", 22},
      {"-h before a readable file", {"-h", "PAGE"}, kUsage, "", 22},
      {"-V before a missing file", {"-V", missing}, kBanner, "", 0},
      {"-V wins over a later -h", {"-V", "-h"}, kBanner, "", 0},
      {"-h wins over a later -V", {"-h", "-V"}, kUsage, "", 22},
      {"a plain run", {"PAGE"}, "x.html\n", "", 0},
      {"options after the file are ignored", {"PAGE", "-h", "-V"}, "x.html\n", "", 0},
      {"-G attached", {"-Ghttp://h", "PAGE"}, "http://h/x.html\n", "", 0},
      {"-G separate", {"-G", "http://h", "PAGE"}, "http://h/x.html\n", "", 0},
      {"the last -G wins", {"-G", "http://one", "-G", "http://two", "PAGE"}, "http://two/x.html\n", "", 0},
      {"-G with an empty base", {"-G", "", "PAGE"}, "/x.html\n", "", 0},
      {"-G keeps its trailing slash", {"-G", "http://h/", "PAGE"}, "http://h//x.html\n", "", 0},
      {"-G takes the next argument even when it looks like an option", {"-G", "-V", "PAGE"}, "-V/x.html\n", "", 0},
      {"an unknown letter, then a file", {"-x", "PAGE"}, "x.html\n", "qvlinks: illegal option -- x\n", 0},
      {"an unknown letter alone", {"-x"}, kUsage, "qvlinks: illegal option -- x\n", 22},
      {"-G as the last argument", {"-G"}, kUsage, "qvlinks: option requires an argument -- G\n", 22},
      {"-- ends the options", {"--", "PAGE"}, "x.html\n", "", 0},
      {"a missing file", {missing}, "", "\nCould not open", 2},
      {"a directory opens but cannot be read", {scratchDir()}, "", "\nCould not read", 21},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "PAGE" ? page : a);
    const ProgramRun run = runProgram(withProgram(args));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

TEST(QvlinksCommandLine, UnknownLetterInsideAClusterBecomesTheFileName) {
  // The parser does not move past "-xV", so that argument is what gets opened.
  const ProgramRun run = runProgram(withProgram({"-xV"}));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qvlinks: illegal option -- x\n\nCould not open");
  EXPECT_EQ(run.exitCode, 2);
}

struct LinkCase {
  const char* what;
  std::string document;
  std::vector<std::string> options;
  std::string out;
};

TEST(QvlinksOutput, LinksAndBases) {
  const std::vector<LinkCase> cases = {
      {"no tags", "just text, no markup\n", {}, ""},
      {"an empty file", "", {}, ""},
      {"every row of the link table",
       "<a href=1><applet code=2><area href=3><bgsound src=4><body background=5>"
       "<embed href=6 src=7><fig src=8><frame src=9><iframe src=10><img href=11 lowsrc=12 src=13>"
       "<input src=14><layer src=15><link href=16><object data=17><overlay src=18><script src=19>"
       "<table background=20><td background=21><th background=22>",
       {},
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n"},
      {"other tags and attributes print nothing", "<p href=x><a src=y title=z><img srcset=w><div background=v>", {}, ""},
      {"a piece of the attribute list counts", "<img rc=1 low=2 ref=3><a h=4 re=5 ef=6>", {}, "1\n2\n3\n4\n5\n6\n"},
      {"attribute order within a tag, twice the same name", "<img src=b lowsrc=a><a href=1 href=2>", {}, "b\na\n1\n2\n"},
      {"end tags print nothing", "</a href=x></a>", {}, ""},
      {"names in capitals, values keep their case", "<A HREF=X.Html><IMG SRC=Y>", {}, "X.Html\nY\n"},
      {"an empty value", "<a href=''>", {}, "\n"},
      {"an empty value with a base", "<a href=''>", {"-G", "http://h"}, "http://h/\n"},
      {"a value starting with a slash", "<a href=/x>", {"-G", "http://h"}, "http://h/x\n"},
      {"a complete URL is still joined", "<a href=http://o/p>", {"-G", "http://h"}, "http://h/http://o/p\n"},
      {"plain concatenation, no path resolution", "<a href=a.html>", {"-G", "http://h/dir/page.html"},
       "http://h/dir/page.html/a.html\n"},
      {"a link before the base uses the base as it stood", "<a href=1><base href=http://b/><a href=2>",
       {"-G", "http://g"}, "http://g/1\nhttp://b/2\n"},
      {"a relative base with no -G becomes the base", "<base href=dir/><a href=a.html>", {}, "dir/a.html\n"},
      {"a relative base extends -G", "<base href=sub/><a href=a>", {"-G", "http://h/d"}, "http://h/d/sub/a\n"},
      {"a base starting with a slash is appended", "<base href=/sub><a href=a>", {"-G", "http://h"},
       "http://h/sub/a\n"},
      {"an absolute base replaces, prefixes ignore case", "<base href=HTTPS://b/c/><a href=a>", {"-G", "http://h"},
       "HTTPS://b/c/a\n"},
      {"other schemes are relative", "<base href=ftp://f/><a href=a>", {"-G", "http://h"}, "http://h/ftp://f/a\n"},
      {"two hrefs apply in order, one strip at the end", "<base href=http://b/ href=c/><a href=a>", {},
       "http://b//c/a\n"},
      {"a base without href strips the -G slash", "<a href=1><base><a href=2>", {"-G", "http://h/"},
       "http://h//1\nhttp://h/2\n"},
      {"a base of slashes only becomes empty", "<base href=///><a href=a><a href=/b>", {}, "/a\n/b\n"},
      {"a scheme with its slashes loses them", "<base href=http://><a href=a>", {}, "http:/a\n"},
      {"the end tag of base changes nothing", "</base><a href=a>", {"-G", "http://h/"}, "http://h//a\n"},
      {"base attributes never print", "<base href=http://b target=_top>", {}, ""},
      {"references are decoded", "<a href='?a=1&amp;b=2&#x26;c&copy;'>", {}, "?a=1&b=2&c&copy;\n"},
      {"a value ends at its first NUL", std::string("<a href='ab\0cd'>", 16), {}, "ab\n"},
      {"links in comments are skipped", "<!-- <a href=no> --><a href=yes>", {}, "yes\n"},
      {"an unterminated comment is searched", "<!-- <a href=yes>", {}, "yes\n"},
      {"a declaration is skipped", "<!DOCTYPE html><a href=x>", {}, "x\n"},
      {"a CR LF document", "<a\r\nhref=x\r\n>\r\n", {}, "x\n"},
  };
  int n = 0;
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = writeScratchFile("links" + std::to_string(++n) + ".html", c.document);
    std::vector<std::string> args = c.options;
    args.push_back(page);
    const ProgramRun run = runProgram(withProgram(args));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
  }
}

// A page with many links, larger than any first read or output buffer.
std::string bigPage(std::string* expected) {
  std::string page;
  for (int i = 0; i < 50000; ++i) {
    page += "<p>text <a href=\"/p" + std::to_string(i) + ".html\">link</a>\n";
    *expected += "http://h/p" + std::to_string(i) + ".html\n";
  }
  return page;
}

TEST(QvlinksInput, PipesAndFifosAreReadToTheEnd) {
  std::string expected;
  const std::string page = bigPage(&expected);

  ProgramInput piped;
  piped.stdinPieces = {page.substr(0, 1000), page.substr(1000)};
  piped.pauseMilliseconds = 100;
  const ProgramRun fromStdin = runProgram(withProgram({"-G", "http://h", "/dev/stdin"}), piped);
  EXPECT_TRUE(sameBytes(fromStdin.out, expected));
  EXPECT_EQ(fromStdin.exitCode, 0);

  // The runner writes the FIFO once qvlinks opens it, and gives up if qvlinks ends first.
  ProgramInput fed;
  fed.fifoPath = scratchDir() + "/page.fifo";
  fed.fifoData = page;
  ASSERT_EQ(mkfifo(fed.fifoPath.c_str(), 0600), 0);
  const ProgramRun fromFifo = runProgram(withProgram({"-G", "http://h", fed.fifoPath}), fed);
  EXPECT_TRUE(fromFifo.fifoOpened) << "qvlinks ended without opening the FIFO";
  EXPECT_TRUE(sameBytes(fromFifo.out, expected));
  EXPECT_EQ(fromFifo.exitCode, 0);
}

TEST(QvlinksOutput, UnwritableOutputIsAFailure) {
  std::string expected;
  const std::string page = writeScratchFile("big.html", bigPage(&expected));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool closed;
  };
  const std::vector<Case> cases = {
      {"links to a full disk", {page}, false},
      {"links to a closed standard output", {page}, true},
      {"the banner to a full disk", {"-V"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramInput input;
    if (c.closed) {
      input.stdoutClosed = true;
    } else {
      input.stdoutPath = "/dev/full";
    }
    const ProgramRun run = runProgram(withProgram(c.args), input);
    EXPECT_EQ(run.err, "\nCould not write");
    EXPECT_EQ(run.exitCode, 1);
  }
  // Usage exits 22 whatever became of its text.
  ProgramInput full;
  full.stdoutPath = "/dev/full";
  EXPECT_EQ(runProgram(withProgram({"-h"}), full).exitCode, 22);
}

TEST(QvlinksInput, RegularFileIsScannedAsItsBytes) {
  // Bytes that look like markup after a NUL are still part of the document.
  const std::string doc = std::string("\0\0<a href=x>\0<img src=y>", 25);
  const std::string page = writeScratchFile("nul.html", doc);
  const ProgramRun run = runProgram(withProgram({page}));
  EXPECT_EQ(run.out, "x\ny\n");
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
