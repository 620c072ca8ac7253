// qvlinks run as users run it: arguments, files, pipes, exit codes, messages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

// Compared byte for byte. The text names the program by the path it was run with, while error
// lines begin with the bare "qvlinks:", so it is built from kQvlinks. A new option needs its line
// here, in the order the program prints it.
const std::string kUsage =
    "\nUsage: " + kQvlinks +
    " [options] <html-file>"
    "\nOptions are:"
    "\n    -V      Print version number and exit"
    "\n    -h      Display usage information (this message)"
    "\n    -G      The get request i.e. http://www.example.org/"
    "\n    -R      Resolve each link against the base as a browser does"
    "\n    -l      Label each link: file, line, tag, attribute, link, tab-separated"
    "\n    -0      End each record with a NUL byte instead of a line feed"
    "\n    -s      Do not search script, style, textarea, title and xmp text for tags"
    "\n    -a      Also report HTML5's link attributes (srcset, poster, action, cite...)"
    "\n    -P      Base of each file: this prefix and the file's name, e.g. https://"
    "\n    -b      Read as a browser does: its tokenizer, encodings and URLs (implies -R -a -s)"
    "\n    -W      Each file is a web archive (WARC, plain or gzip): the links of its pages"
    "\n    -j      Each link a JSON object on a line of its own (JSON Lines); not with -l or -0"
    "\n";
// No line feed ends the banner. QV_VERSION has to be a string literal, as it is joined to the text
// on both sides when this is compiled.
const std::string kBanner = "\nThis is Quorvel " QV_VERSION " win";

// The arguments come by value, so the path is put in front of a copy and a case's own list stays
// as it was for later use.
std::vector<std::string> withProgram(std::vector<std::string> args) {
  args.insert(args.begin(), kQvlinks);
  return args;
}

// The command run from the scratch directory, where the pages have relative names.
std::vector<std::string> inScratchDir(std::vector<std::string> command) {
  // The "sh" after the script becomes $0 and the directory $1, which shift then drops. The quoted
  // "$@" passes on empty arguments and names with spaces unchanged, and exec puts qvlinks in the
  // shell's place, so the exit status is its own.
  command.insert(command.begin(), {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", scratchDir()});
  return command;
}

// One command line and the whole of what it must give: standard output, standard error and exit
// status. The outputs are std::string because the -0 cases expect NUL bytes, at which a plain C
// string would end.
struct CommandCase {
  const char* what;
  // "PAGE" stands for a readable page with one link, "BASED" for one with a base tag,
  // "HEAD" for one whose only link waits for a base tag under -R,
  // "MISSING" for a file that does not exist, "DIR" for a directory.
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitCode;
};

// Runs the table of command lines against a few pages written once. The pages are only read, so
// the order of the cases does not matter. Each case pins down output, messages and status
// together, which shows, for instance, that a failing file leaves the records of its neighbours
// whole.
TEST(QvlinksCommandLine, OptionsMessagesAndExitCodes) {
  const std::string page = writeScratchFile("one-link.html", "<a href=x.html>");
  const std::string based = writeScratchFile("based.html", "<base href=http://b/><a href=y>");
  const std::string headOnly = writeScratchFile("head-only.html", "<link href=s.css>");
  ASSERT_EQ(mkdir((scratchDir() + "/sub dir").c_str(), 0755), 0);
  // The name holds a space, a percent sign and a two-byte letter, and its directory a space. The
  // -P cases need them to show which bytes are encoded: with -R the space of the directory becomes
  // %20, without it the name is joined as it is.
  writeScratchFile("sub dir/one%\xC3\xBC.html", "<a href=x.html>");
  const std::string missing = scratchDir() + "/no-such-file.html";
  // This form, with the file's name, is what a run over several files prints. A run over a single
  // file prints "Could not open" or "Could not read" with no name, as the two cases before the
  // group of several files expect.
  const std::string noFile = "qvlinks: " + missing + ": No such file or directory\n";
  const std::string isDir = "qvlinks: " + scratchDir() + ": Is a directory\n";
  // Usage ends with 22, a missing file with 2 and a directory with 21; with several failures the
  // first one's status stands. After the first file, options are skipped together with their
  // values: in PAGE -G BASED -lP MISSING PAGE, -G takes BASED and the P that ends -lP takes
  // MISSING, so just the two PAGEs are read and nothing is reported missing.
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
      // Several files.
      {"files in turn, a base tag does not carry into the next", {"-G", "http://g", "BASED", "PAGE", "BASED"},
       "http://b/y\nhttp://g/x.html\nhttp://b/y\n", "", 0},
      {"a missing file among others: named, and the run goes on", {"PAGE", "MISSING", "PAGE"}, "x.html\nx.html\n",
       noFile, 2},
      {"the first failure's status", {"DIR", "PAGE", "MISSING"}, "x.html\n", isDir + noFile, 21},
      {"a later failure leaves the first one's status", {"PAGE", "MISSING", "DIR"}, "x.html\n", noFile + isDir, 2},
      {"one file named twice is two files", {"PAGE", "PAGE"}, "x.html\nx.html\n", "", 0},
      {"an option-like argument after the first file is ignored", {"PAGE", "-x", "PAGE"}, "x.html\nx.html\n", "", 0},
      {"an option after the first file is ignored with its value", {"PAGE", "-G", "BASED", "-lP", "MISSING", "PAGE"},
       "x.html\nx.html\n", "", 0},
      {"a value attached to an option after the first file takes no argument with it",
       {"PAGE", "-Ghttp://g", "PAGE"}, "x.html\nx.html\n", "", 0},
      {"after -- every argument is a file", {"--", "PAGE", "-V"}, "x.html\n",
       "qvlinks: -V: No such file or directory\n", 2},
      {"-- as the argument of -G ends no options", {"-G", "--", "PAGE", "-V"}, "--/x.html\n", "", 0},
      {"a directory as the only file of two", {"DIR", "DIR"}, "", isDir + isDir, 21},
      // New options and their values.
      {"-P with an empty prefix makes no sense", {"-P", "", "PAGE"}, kUsage, "", 22},
      {"-P as the last argument", {"-P"}, kUsage, "qvlinks: option requires an argument -- P\n", 22},
      {"-P then -G: -G holds", {"-P", "https://", "-G", "http://g", "PAGE"}, "http://g/x.html\n", "", 0},
      {"-G then -P: -P holds", {"-G", "http://g", "-P", "p:", "one-link.html"}, "p:/one-link.html/x.html\n", "", 0},
      {"-P and -R resolve against the file's place", {"-R", "-P", "https://h", "./sub dir/one%\xC3\xBC.html"},
       "https://h/sub%20dir/x.html\n", "", 0},
      {"-P joins the name as it is without -R", {"-P", "https://h/", "./sub dir/one%\xC3\xBC.html"},
       "https://h/sub dir/one%\xC3\xBC.html/x.html\n", "", 0},
      {"-P refuses an absolute name", {"-R", "-P", "https://", "PAGE"}, kUsage,
       "qvlinks: " + page + ": -P needs a relative path\n", 22},
      {"-P refuses an absolute name before reading any file", {"-P", "https://", "one-link.html", "PAGE"}, kUsage,
       "qvlinks: " + page + ": -P needs a relative path\n", 22},
      {"-R: the links still waiting at a file's end come before the next file's", {"-R", "-G", "http://g/", "HEAD", "BASED"},
       "http://g/s.css\nhttp://b/y\n", "", 0},
      {"-P gives each file its own base", {"-P", "p:", "one-link.html", "based.html"},
       "p:/one-link.html/x.html\nhttp://b/y\n", "", 0},
      {"-l labels with the name as given", {"-l", "PAGE"}, page + "\t1\ta\thref\tx.html\n", "", 0},
      {"-0 ends records with NUL", {"-0", "PAGE", "PAGE"}, std::string("x.html\0x.html\0", 14), "", 0},
      {"options cluster", {"-Rl0sa", "PAGE"}, page + std::string("\t1\ta\thref\tx.html\0", 17), "", 0},
      {"-h lists the new options", {"-R", "-h"}, kUsage, "", 22},
      {"-j writes JSON Lines", {"-j", "PAGE"},
       "{\"file\":\"" + page + "\",\"line\":1,\"tag\":\"a\",\"attr\":\"href\",\"url\":\"x.html\",\"value\":\"x.html\"}\n",
       "", 0},
      {"-j with -l is a usage error", {"-j", "-l", "PAGE"}, kUsage, "", 22},
      {"-l with -j, clustered, too", {"-Rlj", "PAGE"}, kUsage, "", 22},
      {"-j with -0 is a usage error", {"-0", "-j", "PAGE"}, kUsage, "", 22},
      {"-j with -0 before any file is read", {"-j0", "missing.html"}, kUsage, "", 22},
  };
  // The trace carries the case's description, since a failed comparison of output alone would not
  // tell which row of the table it came from.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a == "PAGE"      ? page
                     : a == "BASED"   ? based
                     : a == "HEAD"    ? headOnly
                     : a == "MISSING" ? missing
                     : a == "DIR"     ? scratchDir()
                                      : a);
    }
    // Run from the scratch directory because -P refuses absolute names, so its cases give names
    // such as "one-link.html". The placeholders stand for full paths and work from any directory.
    const ProgramRun run = runProgram(inScratchDir(withProgram(args)));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

TEST(QvlinksCommandLine, UnknownLetterInsideAClusterBecomesTheFileName) {
  // The parser does not move past "-xV", so that argument is what gets opened.
  const ProgramRun run = runProgram(withProgram({"-xV"}));
  EXPECT_EQ(run.out, "");
  // Two messages in turn: the parser's for the letter x, then that of the failed open of a file
  // named "-xV". The second has no name in it, as this is a run over a single file, and the status
  // is that of a missing file.
  EXPECT_EQ(run.err, "qvlinks: illegal option -- x\n\nCould not open");
  EXPECT_EQ(run.exitCode, 2);
}

// One page, the options to read it with and the records expected. There is no field for messages
// or status, because runLinkCases requires an empty standard error and status 0 from each case.
struct LinkCase {
  const char* what;
  std::string document;
  std::vector<std::string> options;
  std::string out;
};

// Each case's page is written, then qvlinks run on it: "PAGE" in the options and the
// expected output stands for the page's name, only known once written; without a PAGE
// option the page is the last argument.
void runLinkCases(const std::vector<LinkCase>& cases, const std::string& prefix) {
  // The number makes a file name for each case within one call. Calls are kept apart by their
  // prefix, so a new table of cases needs a prefix of its own.
  int n = 0;
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = writeScratchFile(prefix + std::to_string(++n) + ".html", c.document);
    std::vector<std::string> args = c.options;
    for (std::string& a : args) {
      if (a == "PAGE") a = page;
    }
    // The case's own options are searched, not args, where PAGE has just been replaced by the
    // file's name. A case that names PAGE can thus put it before or between options, and the page
    // is not added a second time.
    if (std::find(c.options.begin(), c.options.end(), "PAGE") == c.options.end()) args.push_back(page);
    std::string expected = c.out;
    // The search goes on after the inserted name, not at its start. Were it to look through the
    // name again, a scratch path that happened to contain "PAGE" would be replaced without end.
    for (size_t at = expected.find("PAGE"); at != std::string::npos; at = expected.find("PAGE", at + page.size())) {
      expected.replace(at, 4, page);
    }
    const ProgramRun run = runProgram(withProgram(args));
    EXPECT_EQ(run.out, expected);
    // A case whose run is meant to warn or fail cannot go in these tables; it needs a test that
    // states its message and status.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
  }
}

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
      {"the list's last letter alone counts", "<a f=1><area F=2><embed C=3>", {}, "1\n2\n3\n"},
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
      {"a base attribute that only begins with href changes nothing", "<base hreflang=en hrefx=y><a href=a>",
       {"-G", "http://h"}, "http://h/a\n"},
      {"base attributes never print", "<base href=http://b target=_top>", {}, ""},
      {"references are decoded", "<a href='?a=1&amp;b=2&#x26;c&copy;'>", {}, "?a=1&b=2&c&copy;\n"},
      {"a value ends at its first NUL", std::string("<a href='ab\0cd'>", 16), {}, "ab\n"},
      {"links in comments are skipped", "<!-- <a href=no> --><a href=yes>", {}, "yes\n"},
      {"an unterminated comment is searched", "<!-- <a href=yes>", {}, "yes\n"},
      {"a declaration is skipped", "<!DOCTYPE html><a href=x>", {}, "x\n"},
      {"a CR LF document", "<a\r\nhref=x\r\n>\r\n", {}, "x\n"},
  };
  runLinkCases(cases, "links");
}

TEST(QvlinksOptions, ResolvedLinks) {
  // The base ends in a file name on purpose. Resolving drops p.html, which plain joining would
  // keep, so a case that was joined by mistake shows at once.
  const std::vector<std::string> R = {"-R", "-G", "http://h/d/p.html"};
  // Takes the options by value and adds a base at the end. The list built here has no -G before
  // it, so this base is the one in force.
  auto with = [](std::vector<std::string> options, const char* base) {
    options.insert(options.end(), {"-G", base});
    return options;
  };
  const std::vector<LinkCase> cases = {
      {"relative, up and absolute-path links", "<a href=a.html><a href=../b.html><a href=/c.html><a href=./e/f>", R,
       "http://h/d/a.html\nhttp://h/b.html\nhttp://h/c.html\nhttp://h/d/e/f\n"},
      {"absolute links as they are", "<a href=https://o/p><a href=mailto:me@x><a href=javascript:go()><a href=data:,x>",
       R, "https://o/p\nmailto:me@x\njavascript:go()\ndata:,x\n"},
      {"a network-path link takes the base's scheme", "<a href=//cdn/x.js>", with({"-R"}, "https://h/"),
       "https://cdn/x.js\n"},
      {"query and fragment", "<a href=?q=1><a href=#top><a href=''>", R,
       "http://h/d/p.html?q=1\nhttp://h/d/p.html#top\nhttp://h/d/p.html\n"},
      {"whitespace around and line feeds inside", "<a href=' \n a\nb.html\t '><a href=\"x\r\ny\">", R,
       "http://h/d/ab.html\nhttp://h/d/xy\n"},
      {"a space inside is percent-encoded", "<a href=' a b.html '>", R, "http://h/d/a%20b.html\n"},
      {"a value that is no URL, as written after the whitespace rule", "<a href=' http://f:b/c '><a href='http://[::1'>",
       R, "http://f:b/c\nhttp://[::1\n"},
      {"-l marks a value that is no URL with a ! after the attribute", "<a href='http://[::1'><img src=a.png>",
       {"-R", "-l", "-G", "http://h/", "PAGE"}, "PAGE\t1\ta\thref!\thttp://[::1\nPAGE\t1\timg\tsrc\thttp://h/a.png\n"},
      {"-l without a base: a relative link unmarked, a broken one marked", "<a href=x.html><a href='//[::1'>",
       {"-R", "-l", "PAGE"}, "PAGE\t1\ta\thref\tx.html\nPAGE\t1\ta\thref!\t//[::1\n"},
      {"only the first base tag counts", "<base href=../x/><a href=1><base href=y/><a href=2>", R,
       "http://h/x/1\nhttp://h/x/2\n"},
      {"a relative base tag", "<base href=\"../\"><a href=a.html>", with({"-R"}, "http://h/d/e/"),
       "http://h/d/a.html\n"},
      {"a base keeps its trailing slash", "<base href=http://b/c/><a href=a>", R, "http://b/c/a\n"},
      {"a space in a base tag is percent-encoded", "<base href='a b/'><a href=c>", R, "http://h/d/a%20b/c\n"},
      {"a base tag that is no URL leaves the document's URL, and is still the first",
       "<base href='http://f:b/'><base href=http://b/><a href=c>", R, "http://h/d/c\n"},
      {"an absolute base tag without -G serves the links of the head before it too",
       "<link href=0><base href=http://b/c/d><a href=e>", {"-R"}, "http://b/c/0\nhttp://b/c/e\n"},
      {"a base tag after the head serves only the links after it", "<a href=0><base href=http://b/c/d><a href=e>",
       {"-R"}, "0\nhttp://b/c/e\n"},
      {"no absolute base: as written", "<base href=dir/><a href=' a.html'>", {"-R"}, "a.html\n"},
      {"a -G base that is no absolute URI resolves nothing", "<a href=../a>", with({"-R"}, "h/d/"), "../a\n"},
      {"hreflang never changes the base", "<base hreflang=en><a href=a>", R, "http://h/d/a\n"},
      // The first base tag: links before it wait, until the head has ended.
      {"the links of the head wait for the base", "<html><head><link href=a.css><script src=j.js></script>"
       "<base href=http://b/x/></head><body><a href=c>", R, "http://b/x/a.css\nhttp://b/x/j.js\nhttp://b/x/c\n"},
      {"a base tag's target alone is no base", "<link href=a><base target=_top><base href=http://b/><a href=c>", R,
       "http://b/a\nhttp://b/c\n"},
      {"the first href of a base tag", "<base href=http://b/ href=http://c/><a href=x>", R, "http://b/x\n"},
      {"</head> ends the wait", "<head><link href=a></head><base href=http://b/><a href=c>", R,
       "http://h/d/a\nhttp://b/c\n"},
      {"after </head> the wait is over: a later base tag serves only the links after it",
       "<link href=a></head><link href=b><base href=\"http://o/\"><a href=c>", R,
       "http://h/d/a\nhttp://h/d/b\nhttp://o/c\n"},
      {"<body> ends the wait", "<link href=a><body background=i.png><base href=http://b/><a href=c>", R,
       "http://h/d/a\nhttp://h/d/i.png\nhttp://b/c\n"},
      {"a start tag that cannot stand in a head ends the wait", "<link href=a><img src=i><base href=http://b/><a href=c>",
       R, "http://h/d/a\nhttp://h/d/i\nhttp://b/c\n"},
      {"tags that may stand in a head do not", "<title>t</title><meta name=x><noscript></noscript><style></style>"
       "<link href=a><base href=http://b/>", R, "http://b/a\n"},
      {"without a base tag, the waiting links come at the end", "<link href=a><link href='http://[::1'>", R,
       "http://h/d/a\nhttp://[::1\n"},
      {"waiting links keep their lines and marks", "<link href=a>\n<link href='http://[::1'>\n<base href=http://b/>",
       {"-R", "-l", "PAGE"}, "PAGE\t1\tlink\thref\thttp://b/a\nPAGE\t2\tlink\thref!\thttp://[::1\n"},
      {"a relative base tag resolves against -G", "<base href=../e/><a href=f>", R, "http://h/e/f\n"},
      {"IPv6 hosts stay compressed", "<a href='http://[::1]:8080/x'><a href='//[0:0::1]/'>", R,
       "http://[::1]:8080/x\nhttp://[::1]/\n"},
      {"what browsers accept", "<a href='\xC3\xBC b.html'><a href='a|b^c'><a href='x#y#z'><a href='%zz'>"
       "<a href=HTTPS://EXAMPLE.com><a href=http://0x7f.1/>", R,
       "http://h/d/%C3%BC%20b.html\nhttp://h/d/a|b%5Ec\nhttp://h/d/x#y#z\nhttp://h/d/%zz\nhttps://example.com/\n"
       "http://127.0.0.1/\n"},
      {"mailto after a base", "<base href=http://b/><a href=mailto:x@y>", R, "mailto:x@y\n"},
      // A browser freezes no data: or javascript: base, and a template's contents are no
      // part of the document.
      {"a data: base leaves the document's URL, and is still the first",
       "<base href=\"data:text/html,x\"><a href=\"rel.html\"><base href=http://b/>", {"-R", "-l", "-G", "http://h/d/", "PAGE"},
       "PAGE\t1\ta\thref\thttp://h/d/rel.html\n"},
      {"so does a javascript: base, in any case", "<base href=' JavaScript:void(0)'><a href=x>", R, "http://h/d/x\n"},
      {"a base in a template is none of the document's",
       "<template><base href=http://t/></template><link href=a><base href=http://b/><a href=c>", R,
       "http://b/a\nhttp://b/c\n"},
      {"nor in a template within a template", "<template><template></template><base href=http://t/></template>"
       "<base href=http://b/><a href=c>", R, "http://b/c\n"},
  };
  runLinkCases(cases, "resolved");
}

// -b: the faults of the default scan that the browser's tokenizer mends, each as a user meets it.
TEST(QvlinksOptions, BrowserReading) {
  const std::vector<std::string> B = {"-b", "-G", "http://h/d/p.html"};
  // Writes the byte order mark FF FE, then each character as its byte and a zero, low byte first.
  // This is right for ASCII text only, as the high byte is fixed at zero.
  auto utf16le = [](const std::string& ascii) {
    std::string s = "\xff\xfe";
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
  };
  // Of the long srcset, h has a negative density, i two densities, l no digit after its point, m
  // two widths and n something in parentheses, so each is dropped. 0x and 1e1x are valid. The open
  // parenthesis after p runs to the end and takes q with it. In windows-1251 the byte EF is the
  // letter whose UTF-8 form is D0 BF: a path shows %D0%BF, a query %EF. A character that encoding
  // lacks becomes its decimal reference, so &#x4E2D; gives 20013.
  const std::vector<LinkCase> cases = {
      {"a quoted value holding a line feed and a >", "<a href=\"x.html\" title=\"step one\n-> step two\">", B,
       "http://h/d/x.html\n"},
      {"markup in a quoted value is no tag", "<div data-content=\"<p>Hi</p>\n<a href=pop.html>\"><a href=real.html>", B,
       "http://h/d/real.html\n"},
      {"a stray < before a non-letter", "<p>(<) <a href=\"x.html\">", B, "http://h/d/x.html\n"},
      {"a stray < before a tag", "a <<a href=\"x.html\">", B, "http://h/d/x.html\n"},
      {"a no-break space between attributes", "<meta charset=utf-8><img src=\"x.png\"\xc2\xa0" "alt=\"\">", B,
       "http://h/d/x.png\n"},
      {"a / between attributes", "<img/src=\"x.png\"><a href=\"y.html\"/title=\"t\">", B,
       "http://h/d/x.png\nhttp://h/d/y.html\n"},
      {"comments ended by <!-->, <!---> and --!>", "<!--><a href=1><!---><a href=2><!-- x --!><a href=3>", B,
       "http://h/d/1\nhttp://h/d/2\nhttp://h/d/3\n"},
      {"the <!--<script> escape of a script", "<script><!--<script></script><a href=junk></script><a href=ok>", B,
       "http://h/d/ok\n"},
      {"attributes by whole name, srcset as -a reads it", "<img lowsrc=l.png src=s.png rc=r.png srcset=\"a.png 1x, b.png 2x\">",
       B, "http://h/d/l.png\nhttp://h/d/s.png\nhttp://h/d/a.png\nhttp://h/d/b.png\n"},
      {"srcset by the standard's parser: invalid descriptors drop their candidate",
       "<img srcset=\"a.png 1x, b.png 0w, c.png 1X, d.png 100w 2x, e.png 50h\">", B, "http://h/d/a.png\n"},
      {"srcset: widths, heights beside them, densities of any float form",
       "<img srcset=\"f.png 100w 50h, g.png 2.5x, h.png -1x, i.png 1x 2x, j.png 0x, k.png 1e1x, l.png 1.x,"
       "m.png 5w 5w, n.png (x) 1x, o.png,, p.png 1x (junk, q.png 3x\">",
       B, "http://h/d/f.png\nhttp://h/d/g.png\nhttp://h/d/j.png\nhttp://h/d/k.png\nhttp://h/d/o.png\n"},
      {"srcset without -b: every candidate, as -a reads it",
       "<img srcset=\"a.png 1x, b.png 0w, c.png 1X, d.png 100w 2x, e.png 50h\">", {"-a", "-R", "-G", "http://h/d/p.html"},
       "http://h/d/a.png\nhttp://h/d/b.png\nhttp://h/d/c.png\nhttp://h/d/d.png\nhttp://h/d/e.png\n"},
      // The first base serves every link of the document, wherever it stands.
      {"a base after the head serves the links before it, with their own lines and labels",
       "<p>text</p>\n<a href=a.html>\n<body><base href=\"//o.example/d/\"><img src=i.png>\n<base href=http://no/>",
       {"-b", "-l", "-G", "http://h/d/p.html", "PAGE"},
       "PAGE\t2\ta\thref\thttp://o.example/d/a.html\nPAGE\t3\timg\tsrc\thttp://o.example/d/i.png\n"},
      {"a base at the end of the body", "<a href=a><div><a href=b></div><base href=http://b/>", B,
       "http://b/a\nhttp://b/b\n"},
      {"no base: the document's URL at the end", "<a href=a><div></div></body><a href=b>", B,
       "http://h/d/a\nhttp://h/d/b\n"},
      {"a base in a template is none of the document's",
       "<a href=a><template><base href=http://t/></template><a href=b><base href=http://b/>", B,
       "http://b/a\nhttp://b/b\n"},
      {"a data: base leaves the document's URL", "<base href=\"data:text/html,x\"><a href=rel.html>", B,
       "http://h/d/rel.html\n"},
      // A query in the document's encoding; the path, the fragment, ws and wss in UTF-8.
      {"a query in windows-1251", "<meta charset=windows-1251><a href=\"/\xef?q=\xef\xf0\">", B,
       "http://h/%D0%BF?q=%EF%F0\n"},
      {"a query on an undeclared page, in windows-1252", "<a href=\"?q=\xe9\">", B, "http://h/d/p.html?q=%E9\n"},
      {"a character the encoding lacks as &#N;", "<meta charset=windows-1251><a href=\"?q=&#233;&#x4E2D;x\">", B,
       "http://h/d/p.html?q=%26%23233%3B%26%2320013%3Bx\n"},
      {"fragments, ws and non-special schemes in UTF-8",
       "<meta charset=windows-1251><a href=\"?\xef#\xef\"><a href=\"wss://w/?\xef\"><a href=\"mailto:m?\xef\">", B,
       "http://h/d/p.html?%EF#%D0%BF\nwss://w/?%D0%BF\nmailto:m?%D0%BF\n"},
      {"a query in Shift_JIS", "<meta charset=shift_jis><a href=\"?q=\x82\xa0\">", B,
       "http://h/d/p.html?q=%82%A0\n"},
      {"a base's query too", "<meta charset=windows-1251><base href=\"?\xef\"><a href=\"#f\">", B,
       "http://h/d/p.html?%EF#f\n"},
      {"a UTF-16 page", utf16le("<a href=x.html>"), B, "http://h/d/x.html\n"},
      {"script and style text is no markup", "<style><a href=no></style><script>'<a href=no>'</script><a href=y>", B,
       "http://h/d/y\n"},
      {"noscript is markup", "<noscript><img src=n.png></noscript>", B, "http://h/d/n.png\n"},
      {"labelled: the line of each tag's <", "<p>\n<a\nhref=x title='a\nb'>\n<img src=y>", {"-b", "-l", "-G", "http://h/d/", "PAGE"},
       "PAGE\t2\ta\thref\thttp://h/d/x\nPAGE\t5\timg\tsrc\thttp://h/d/y\n"},
      {"labelled: CR LF, a lone CR and LF each end a line, as a browser counts them",
       "<p>\r<a href=a>\r\n<a href=b>\n\r<a href=c title='\r\r'>\r\n\r<img src=d>", {"-b", "-l", "-G", "http://h/d/", "PAGE"},
       "PAGE\t2\ta\thref\thttp://h/d/a\nPAGE\t3\ta\thref\thttp://h/d/b\nPAGE\t5\ta\thref\thttp://h/d/c\n"
       "PAGE\t9\timg\tsrc\thttp://h/d/d\n"},
  };
  runLinkCases(cases, "browser");
}

// Past the prescan's 1024 bytes.
const std::string kLateMeta = "<!--" + std::string(1100, '-') + "-->";

// A page and its records. The options are the same for the whole table, as the test reads each
// page by three routes and compares each with the one expected output.
struct LateMetaCase {
  const char* what;
  std::string document;
  std::string out;
};

// A <meta> that names another encoding while the first is tentative has the page read again
// from its start in it, as a browser reads it: the same from a file and from a pipe that
// hands the page over in pieces, and no record written twice.
TEST(QvlinksOptions, BrowserReadsAgainInTheEncodingALateMetaNames) {
  // The comment in front is 1107 bytes long, so a meta after it lies past the first 1024. The
  // bytes of the link tell which reading won: 82 A0 is one letter in Shift_JIS, printed as
  // %E3%81%82, but two characters in windows-1252, printed as %E2%80%9A%C2%A0. A4 A2 is the same
  // letter in EUC-JP. Where the meta must not count, the expected output is that of the encoding
  // already in use.
  const std::vector<LateMetaCase> cases = {
      {"a meta after the first 1024 bytes", kLateMeta + "<meta charset=shift_jis><a href=\"/\x82\xa0\">",
       "http://h/%E3%81%82\n"},
      {"the first reading's records are not written again",
       "<base href=http://b/>" + kLateMeta + "<a href=one><meta charset=euc-jp><a href=\"/\xa4\xa2\">",
       "http://b/one\nhttp://b/%E3%81%82\n"},
      {"a content type's charset", kLateMeta + "<meta http-equiv=Content-Type content=\"text/html; charset=euc-jp\">"
                                               "<a href=\"/\xa4\xa2\">",
       "http://h/%E3%81%82\n"},
      {"a meta in the body", kLateMeta + "<p>text</p><div><meta charset=euc-jp></div><a href=\"/\xa4\xa2\">",
       "http://h/%E3%81%82\n"},
      {"a meta in a template's contents", kLateMeta + "<template><meta charset=euc-jp></template><a href=\"/\xa4\xa2\">",
       "http://h/%E3%81%82\n"},
      {"a query in the new encoding", kLateMeta + "<meta charset=shift_jis><a href=\"?q=\x82\xa0\">",
       "http://h/d/p.html?q=%82%A0\n"},
      {"a meta the prescan missed in a script's text: the tree's first meta",
       "<script>'<meta charset=shift_jis>'</script><meta charset=utf-8><a href=\"/\xe3\x81\x82\">",
       "http://h/%E3%81%82\n"},
      {"the first meta settles the encoding: a second changes nothing",
       kLateMeta + "<meta charset=windows-1252><meta charset=shift_jis><a href=\"/\x82\xa0\">",
       "http://h/%E2%80%9A%C2%A0\n"},
      {"a meta naming UTF-16 names UTF-8", kLateMeta + "<meta charset=utf-16le><a href=\"/\xe3\x81\x82\">",
       "http://h/%E3%81%82\n"},
      {"x-user-defined is read as windows-1252", kLateMeta + "<meta charset=x-user-defined><a href=\"/\x82\">",
       "http://h/%E2%80%9A\n"},
      {"a byte order mark is certain", "\xef\xbb\xbf" + kLateMeta + "<meta charset=shift_jis><a href=\"/\xe3\x81\x82\">",
       "http://h/%E3%81%82\n"},
      {"an unknown label is no meta of an encoding", kLateMeta + "<meta charset=nonesuch><a href=\"/\xe9\">",
       "http://h/%C3%A9\n"},
      {"the first of two charsets", kLateMeta + "<meta charset=euc-jp charset=windows-1252><a href=\"/\xa4\xa2\">",
       "http://h/%E3%81%82\n"},
      {"an end tag is no meta", kLateMeta + "</meta charset=shift_jis><a href=\"/\x82\xa0\">",
       "http://h/%E2%80%9A%C2%A0\n"},
  };
  int n = 0;
  for (const LateMetaCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = writeScratchFile("late-meta" + std::to_string(++n) + ".html", c.document);
    // The plain case: a named file, which can be read a second time from its start. Its result is
    // the measure for the two runs on standard input below.
    const ProgramRun fromFile = runProgram(withProgram({"-b", "-G", "http://h/d/p.html", page}));
    EXPECT_EQ(fromFile.out, c.out);
    EXPECT_EQ(fromFile.err, "");
    EXPECT_EQ(fromFile.exitCode, 0);
    ProgramInput piped;
    // The prescan's first bytes and the meta each cut across pieces.
    const size_t first = std::min<size_t>(700, c.document.size() / 2);
    // Halves what follows the first piece. A page of 1145 bytes, as the first case has, is cut at
    // 700 and 922; the short page with the script, 78 bytes, at 39 and 58.
    const size_t half = first + (c.document.size() - first) / 2;
    // The three pieces join up to the whole document without gap or overlap, so a difference from
    // the file's output can come only from how the input arrives.
    piped.stdinPieces = {c.document.substr(0, first), c.document.substr(first, half - first), c.document.substr(half)};
    const ProgramRun fromPipe = runProgram(withProgram({"-b", "-G", "http://h/d/p.html", "-"}), piped);
    // A pipe cannot be read twice, so the second reading depends on bytes kept from the first. If
    // records of the first reading had already gone out, they would appear twice here.
    EXPECT_EQ(fromPipe.out, c.out);
    EXPECT_EQ(fromPipe.err, "");
    EXPECT_EQ(fromPipe.exitCode, 0);
    // Standard input that is a file is read again from its offset, as a named file is.
    ProgramInput redirected;
    // The input is the file itself, opened as standard input, and is still named "-" on the
    // command line.
    redirected.stdinPath = page;
    const ProgramRun fromRedirect = runProgram(withProgram({"-b", "-G", "http://h/d/p.html", "-"}), redirected);
    EXPECT_EQ(fromRedirect.out, c.out);
    EXPECT_EQ(fromRedirect.err, "");
  }
}

// Labelled records of the reading again count their lines from the page's start.
TEST(QvlinksOptions, BrowserReadingAgainKeepsLines) {
  const std::string document = "<a href=a>\n" + kLateMeta + "\n<meta charset=euc-jp>\r\n<a href=\"\xa4\xa2\">\n";
  const std::string page = writeScratchFile("late-meta-lines.html", document);
  const ProgramRun run = runProgram(withProgram({"-b", "-l", "-G", "http://h/", page}));
  EXPECT_EQ(run.out, page + "\t1\ta\thref\thttp://h/a\n" + page + "\t4\ta\thref\thttp://h/%E3%81%82\n");
  EXPECT_EQ(run.exitCode, 0);
}

// Standard input is held from its start only so far: a meta past that leaves the first
// reading standing, and one line on standard error says so.
TEST(QvlinksOptions, BrowserReadingOfAPipePastWhatIsHeld) {
  // The filler of 5 MiB, 5242880 bytes, puts the meta beyond the 4194304 bytes that the expected
  // message names. The same link stands before and after the meta, to show that one encoding
  // serves the whole page.
  const std::string document =
      "<a href=\"/\xa4\xa2\">" + kLateMeta + "<!--" + std::string(size_t{5} << 20, 'x') +
      "--><meta charset=euc-jp><a href=\"/\xa4\xa2\">";
  ProgramInput piped;
  piped.stdinPieces = {document};
  const ProgramRun run = runProgram(withProgram({"-b", "-G", "http://h/", "-"}), piped);
  // In windows-1252 A4 and A2 are two characters, which UTF-8 writes as C2 A4 and C2 A2. The link
  // after the meta is read that way too, so the late meta changes nothing behind it either.
  EXPECT_EQ(run.out, "http://h/%C2%A4%C2%A2\nhttp://h/%C2%A4%C2%A2\n");
  // The message gives the encoding that was asked for and the one that was used. It is a note and
  // no failure: the status stays 0.
  EXPECT_EQ(run.err, "qvlinks: -: a <meta> names EUC-JP past the first 4194304 bytes; read as windows-1252\n");
  EXPECT_EQ(run.exitCode, 0);
  // The same page as a file is read again from its start, however far the meta stands.
  const std::string page = writeScratchFile("late-meta-far.html", document);
  const ProgramRun fromFile = runProgram(withProgram({"-b", "-G", "http://h/", page}));
  // Both links now print as the one EUC-JP letter, the first of them too, although it stands more
  // than 5 MiB before the meta.
  EXPECT_EQ(fromFile.out, "http://h/%E3%81%82\nhttp://h/%E3%81%82\n");
  EXPECT_EQ(fromFile.err, "");
}

// An encoding no later <meta> can change: the links need not wait for that.
const std::string kSettled = "<meta charset=utf-8>";

// The description is a std::string here, not a plain pointer, because some cases are made in a
// loop with a number in their text.
struct BaseAheadCase {
  std::string what;
  std::string document;
  std::string out;
};

// Text past the first window the reader scans: a base tag there is read after the file's
// links would already have been written, had its bytes been missed.
const std::string kFar(size_t{2} << 20, 'x');

// Pads the page so that the < of the base tag is byte baseAt. The start takes 30 bytes, and baseAt
// must not be less, or the subtraction would wrap round to a huge count. At 2097152 - 3 the 64 KiB
// block, which ends at 2097152, holds "<ba" and the next one begins with "se".
std::string linksThenBase(size_t baseAt) {
  std::string document = kSettled + "<a href=a>";
  document += std::string(baseAt - document.size(), 'x');
  return document + "<base href=http://b/>";
}

// A file that holds no base tag has its links written as they come, without waiting for
// one to its end; a pipe's wait as before. Each page gives the same records from a file, a
// pipe in pieces and standard input redirected from the file; where bytes might open a base
// tag the links wait, as where the encoding does not read ASCII as written.
TEST(QvlinksOptions, BrowserLinksOfAFileWithNoBaseTagAheadAreThoseOfAPipe) {
  auto utf16le = [](const std::string& ascii) {
    std::string s = "\xff\xfe";
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
  };
  // The links are numbered, so a record that is lost, doubled or out of order shows in the
  // comparison. The same links serve two cases, once resolved against the page's address and once
  // against a base at the very end.
  std::string manyLinks;
  for (int i = 0; i < 40000; ++i) manyLinks += "<a href=\"p" + std::to_string(i) + ".html#section\">";
  std::string manyOut;
  for (int i = 0; i < 40000; ++i) manyOut += "http://h/d/p" + std::to_string(i) + ".html#section\n";
  std::string manyBased;
  for (int i = 0; i < 40000; ++i) manyBased += "http://b/p" + std::to_string(i) + ".html#section\n";
  std::vector<BaseAheadCase> cases = {
      {"no base tag", kSettled + "<a href=a><p><a href=b>", "http://h/d/a\nhttp://h/d/b\n"},
      {"no base tag, the encoding tentative to the end", "<a href=a><p><a href=b>", "http://h/d/a\nhttp://h/d/b\n"},
      {"<base in a comment: the links wait, and the base after it serves them",
       kSettled + "<a href=a>" + kFar + "<!-- <base href=http://c/> --><base href=http://b/>", "http://b/a\n"},
      {"names that go on are no base tag", kSettled + "<a href=a><basefont href=http://f/><base1 href=http://g/>",
       "http://h/d/a\n"},
      {"a base in capitals", kSettled + "<a href=a>" + kFar + "<BASE HREF=http://b/>", "http://b/a\n"},
      {"a base whose name a slash ends", kSettled + "<a href=a>" + kFar + "<base/href=http://b/>", "http://b/a\n"},
      {"a base whose name a form feed ends", kSettled + "<a href=a>" + kFar + "<base\fhref=http://b/>", "http://b/a\n"},
      {"a base at the document's end, its > missing", kSettled + "<a href=a><base href=http://b/", "http://h/d/a\n"},
      {"ISO-2022-JP: an escape between the name's letters reads as nothing",
       "<meta charset=iso-2022-jp><a href=a>" + kFar + "<ba\x1b(Bse href=http://b/>", "http://b/a\n"},
      {"UTF-16: the name's characters are not its bytes", utf16le("<a href=a>" + kFar + "<base href=http://b/>"),
       "http://b/a\n"},
      {"a late meta that names the encoding in use: the links before it, then the rest",
       "<a href=a>" + kLateMeta + "<meta charset=windows-1252><a href=b>", "http://h/d/a\nhttp://h/d/b\n"},
      {"a late meta that names another: read again, no base ahead",
       "<a href=a>" + kLateMeta + "<meta charset=euc-jp><a href=\"\xa4\xa2\">",
       "http://h/d/a\nhttp://h/d/%E3%81%82\n"},
      {"more links than wait in memory, no base", kSettled + manyLinks, manyOut},
      {"more links than wait in memory, then a base", kSettled + manyLinks + "<base href=http://b/>", manyBased},
  };
  // The file is looked through 64 KiB at a time: a base whose name a block's end cuts.
  for (size_t back = 0; back <= 6; ++back)
    cases.push_back({"a base cut " + std::to_string(back) + " bytes before a block's end",
                     linksThenBase(kFar.size() - back), "http://b/a\n"});
  int n = 0;
  for (const BaseAheadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> args = {"-b", "-G", "http://h/d/p.html"};
    const std::string page = writeScratchFile("base-ahead" + std::to_string(++n) + ".html", c.document);
    std::vector<std::string> fileArgs = args;
    fileArgs.push_back(page);
    const ProgramRun fromFile = runProgram(withProgram(fileArgs));
    // sameBytes is used because the output of the cases with 40000 links is more than a megabyte.
    EXPECT_TRUE(sameBytes(fromFile.out, c.out));
    EXPECT_EQ(fromFile.err, "");
    EXPECT_EQ(fromFile.exitCode, 0);
    std::vector<std::string> inputArgs = args;
    inputArgs.push_back("-");
    ProgramInput piped;
    // For the pages with filler the cut falls inside the 2 MiB of text, so the link arrives in the
    // first piece and the base tag in the second.
    const size_t half = c.document.size() / 2;
    piped.stdinPieces = {c.document.substr(0, half), c.document.substr(half)};
    const ProgramRun fromPipe = runProgram(withProgram(inputArgs), piped);
    EXPECT_TRUE(sameBytes(fromPipe.out, c.out));
    EXPECT_EQ(fromPipe.exitCode, 0);
    ProgramInput redirected;
    // Redirected input is a regular file, which can be looked through ahead like a named one,
    // though its name on the command line is "-".
    redirected.stdinPath = page;
    const ProgramRun fromRedirect = runProgram(withProgram(inputArgs), redirected);
    EXPECT_TRUE(sameBytes(fromRedirect.out, c.out));
    EXPECT_EQ(fromRedirect.exitCode, 0);
  }
}

TEST(QvlinksOptions, LabelledAndNulRecords) {
  const std::vector<LinkCase> cases = {
      {"file, line, tag, attribute, link", "<p>\n<a href=x>\n\n<IMG\nSRC=y LowSrc=z>", {"-l", "PAGE"},
       "PAGE\t2\ta\thref\tx\nPAGE\t4\timg\tsrc\ty\nPAGE\t4\timg\tlowsrc\tz\n"},
      {"the line of the tag's <, counted by line feeds only", "\r\n\r<a\nhref=x>", {"-l", "PAGE"},
       "PAGE\t2\ta\thref\tx\n"},
      {"tab, line feed, CR and backslash escaped inside fields", "<a href='a\tb\nc\rd\\e'>", {"-l", "PAGE"},
       "PAGE\t1\ta\thref\ta\\tb\\nc\\rd\\\\e\n"},
      {"other bytes as they are in a pipe", "<a href='\x1b[31m\x7f'>", {"-l", "PAGE"},
       "PAGE\t1\ta\thref\t\x1b[31m\x7f\n"},
      {"the joined link is one field", "<a href=x>", {"-l", "-G", "http://h\tt", "PAGE"},
       "PAGE\t1\ta\thref\thttp://h\\tt/x\n"},
      {"-0 keeps line feeds in links", "<a href='a\nb'><a href=c>", {"-0"}, std::string("a\nb\0c\0", 6)},
      {"-0 with -l", "<a href='a\nb'>", {"-0", "-l", "PAGE"}, std::string("PAGE\t1\ta\thref\ta\\nb\0", 19)},
      {"lines counted past links in comments and skipped tags", "<!--\n<a href=no>\n-->\n<a href=yes>",
       {"-l", "PAGE"}, "PAGE\t4\ta\thref\tyes\n"},
  };
  runLinkCases(cases, "labelled");
}

// A record's tag and attribute are the names in lower case, whichever reading found them and
// however the page writes them: the link table's substring match finds pieces of its names too,
// and a value may be decoded, or be the name itself.
TEST(QvlinksOptions, RecordsNameTagsAndAttributesInLowerCase) {
  const std::string page =
      "<A HREF=x REF=y H=z Class=c>\n<IMG LowSrc=a SRC=b rc=c lowsrcs=d>\n<a href>\n<a href=\"a&amp;b&#x26;c\">\n"
      "<td background=t.png class=x><TABLE BACKGROUND=\"u v\">\n<a href=x href=y>\n<embed src=e href=f>"
      "<object data=o code=c>\n<img src=a srcset=\"b 1x, c 2x\" lowsrc=c><a ping=\"p q\" href=h>"
      "<meta http-equiv=refresh content=\"0;url=r\">";
  const std::string table =
      "PAGE\t1\ta\thref\tx\nPAGE\t1\ta\tref\ty\nPAGE\t1\ta\th\tz\nPAGE\t2\timg\tlowsrc\ta\nPAGE\t2\timg\tsrc\tb\n"
      "PAGE\t2\timg\trc\tc\nPAGE\t3\ta\thref\thref\nPAGE\t4\ta\thref\ta&b&c\nPAGE\t5\ttd\tbackground\tt.png\n"
      "PAGE\t5\ttable\tbackground\tu v\nPAGE\t6\ta\thref\tx\nPAGE\t6\ta\thref\ty\nPAGE\t7\tembed\tsrc\te\n"
      "PAGE\t7\tembed\thref\tf\nPAGE\t7\tobject\tdata\to\n";
  // Records follow the order of the attributes in the tag, and a value with several links gives
  // them all in its place: both srcset candidates come before lowsrc, and both ping addresses
  // before href.
  const std::string added =
      "PAGE\t8\timg\tsrc\ta\nPAGE\t8\timg\tsrcset\tb\nPAGE\t8\timg\tsrcset\tc\nPAGE\t8\timg\tlowsrc\tc\n"
      "PAGE\t8\ta\tping\tp\nPAGE\t8\ta\tping\tq\nPAGE\t8\ta\thref\th\nPAGE\t8\tmeta\tcontent\tr\n";
  const std::string tableOnly = "PAGE\t8\timg\tsrc\ta\nPAGE\t8\timg\tlowsrc\tc\nPAGE\t8\ta\thref\th\n";
  // The -R cases expect the same text as the joined ones because no base is given, so relative
  // links print as they are. The NUL case is 33 bytes, 16 for the first record and 17 for the
  // second. JSON records carry "ok" here, since -R and -b put the value through the URL parser.
  // With -b the pieces ref and rc no longer count.
  const std::vector<LinkCase> cases = {
      {"joined", page, {"-l", "PAGE"}, table + tableOnly},
      {"resolved, as the joined", page, {"-R", "-l", "PAGE"}, table + tableOnly},
      {"with the added rows", page, {"-a", "-l", "PAGE"}, table + added},
      {"resolved, with the added rows", page, {"-R", "-a", "-l", "PAGE"}, table + added},
      {"NUL-terminated", "<A HREF=x><IMG Src=y>", {"-R", "-0", "-l", "PAGE"},
       std::string("PAGE\t1\ta\thref\tx\0PAGE\t1\timg\tsrc\ty\0", 33)},
      {"JSON", "<A REF=x><TD BackGround='a&amp;b'>", {"-R", "-j", "PAGE"},
       "{\"file\":\"PAGE\",\"line\":1,\"tag\":\"a\",\"attr\":\"ref\",\"url\":\"x\",\"value\":\"x\",\"ok\":true}\n"
       "{\"file\":\"PAGE\",\"line\":1,\"tag\":\"td\",\"attr\":\"background\",\"url\":\"a&b\",\"value\":\"a&b\","
       "\"ok\":true}\n"},
      // The browser's reading keeps whole names only; every link waits to the end for a base.
      {"as a browser reads them", "<A HREF=x REF=y>\n<IMG LowSrc=a SRC=b rc=c>\n<base href=http://b/>",
       {"-b", "-l", "PAGE"}, "PAGE\t1\ta\thref\thttp://b/x\nPAGE\t2\timg\tlowsrc\thttp://b/a\nPAGE\t2\timg\tsrc\thttp://b/b\n"},
      {"as a browser reads them, in JSON", "<A HREF=x>", {"-b", "-j", "PAGE"},
       "{\"file\":\"PAGE\",\"line\":1,\"tag\":\"a\",\"attr\":\"href\",\"url\":\"x\",\"value\":\"x\",\"ok\":true}\n"},
  };
  // The two JSON cases also contain PAGE inside their expected text, where it is replaced by the
  // file's path as in the labelled ones. That works as long as the path needs no escaping in JSON.
  runLinkCases(cases, "names");
}

TEST(QvlinksOptions, RawTextAndAddedAttributes) {
  // Each kind of raw text holds a link, and its end tag is written in a different way: </style >
  // with a space, </TEXTAREA> in capitals, </xmp/> with a slash. If -s failed to see one of these
  // as the end, the links after it would be missing.
  const std::string scriptPage =
      "<title>Docs <a href=in-title.html></title>\n"
      "<script>document.write(\"<a href=in-script.html>\");\n"
      "var data = {\"html\": \"<a href=\\\"json.html\\\">\"};</script>\n"
      "<a href=after-script.html>\n"
      "<STYLE>a::after { content: \"<img src=in-style.png>\" }</style >\n"
      "<textarea><a href=in-textarea.html></TEXTAREA><xmp><img src=in-xmp.png></xmp/>\n"
      "<script src=app.js></script><a href=last.html>";
  // Without -s the link in the script's JSON text keeps its backslashes and quotes: the value
  // begins with a backslash, so it is read as unquoted and runs to the >. With -s, </scripts> does
  // not close a script, as the name goes on. A refresh is known only from both attributes of its
  // meta tag, so they are tried in either order.
  const std::vector<LinkCase> cases = {
      {"without -s raw text is searched", scriptPage, {},
       "in-title.html\nin-script.html\n\\\"json.html\\\"\nafter-script.html\nin-style.png\nin-textarea.html\n"
       "in-xmp.png\napp.js\nlast.html\n"},
      {"-s: script, style, textarea, title and xmp text is not", scriptPage, {"-s"},
       "after-script.html\napp.js\nlast.html\n"},
      {"-s: an unclosed script is text to the end", "<a href=1><script><a href=2>", {"-s"}, "1\n"},
      {"-s: a script end tag needs its name to end", "<script></scripts><a href=1></script><a href=2>", {"-s"},
       "2\n"},
      {"-s: a script tag that is given up starts nothing", "<script =x><a href=1>", {"-s"}, "1\n"},
      {"-s: a self-closing script still starts raw text", "<script/><a href=1></script><a href=2>", {"-s"}, "2\n"},
      {"-s: an end tag opens nothing", "</script><a href=1>", {"-s"}, "1\n"},
      {"-a: the added attributes", "<form action=f><button formaction=b><input formaction=i src=s>"
       "<video src=v poster=p><audio src=au><source src=so><track src=t><embed src=e><object data=o>"
       "<blockquote cite=bq><q cite=q><del cite=d><ins cite=in><html manifest=m><a href=h ping='p1 p2'>",
       {"-a"}, "f\nb\ni\ns\nv\np\nau\nso\nt\ne\no\nbq\nq\nd\nin\nm\nh\np1\np2\n"},
      {"-a: area ping", "<area href=a ping='p1 p2'>", {"-a"}, "a\np1\np2\n"},
      {"-a: added rows match names exactly", "<form actio=1 actions=2><video poste=3 src2=4><q cites=5>", {"-a"}, ""},
      {"without -a they print nothing", "<form action=f><video poster=p><img srcset=s>", {}, ""},
      {"-a: a srcset gives one link per candidate", "<img src=a.png srcset='b.png 2x, c,d.png 100w,e.png'>", {"-a"},
       "a.png\nb.png\nc,d.png\ne.png\n"},
      {"-a: source srcset and link imagesrcset", "<source srcset='x 1x,y 2x'><link href=l imagesrcset='i 1x'>", {"-a"},
       "x\ny\nl\ni\n"},
      {"-a: srcset links are joined and labelled", "<img srcset='b.png 2x'>", {"-a", "-l", "-G", "http://h"},
       "PAGE\t1\timg\tsrcset\thttp://h/b.png\n"},
      {"-a: meta refresh", "<meta http-equiv=Refresh content='5; URL=next.html'>", {"-a"}, "next.html\n"},
      {"-a: refresh content before http-equiv", "<meta content=\"0;url='n.html'\" http-equiv=refresh>", {"-a"},
       "n.html\n"},
      {"-a: other meta content is no link", "<meta name=description content='5; url=x'><meta http-equiv=x content=1;y>",
       {"-a"}, ""},
      {"-a: a refresh without a URL", "<meta http-equiv=refresh content=5>", {"-a"}, ""},
      {"-a: with -R", "<base href=http://b/d/><img srcset='../x.png 1x'><meta http-equiv=refresh content='1;url=y'>",
       {"-a", "-R"}, "http://b/x.png\nhttp://b/d/y\n"},
      {"-a keeps today's substring rule for today's rows", "<img rc=1 srcset=2>", {"-a"}, "1\n2\n"},
  };
  // In the last case rc counts as a piece of the image's list in the link table, while srcset
  // comes from the added rows, which take whole names only. Both rules thus apply to one tag when
  // -a is given.
  runLinkCases(cases, "added");
}

// Every combination of the new options, and of the ways to give a base, on one page
// where each option has its own visible effect.
TEST(QvlinksOptions, EveryCombination) {
  // One link on each of three lines: the first shows what -R does, the second disappears with -s
  // and the third appears with -a. The line number of a link is its index plus one, which the
  // labelled records below rely on.
  writeScratchFile("combo.html", "<a href=\"../x.html\">\n<script>\"<a href=in.html>\"</script>\n<img srcset=\"s.png 2x\">");
  // Named from the scratch directory, as -P wants it.
  const std::string page = "combo.html";
  // A way to give the base, with the three links as they print joined and resolved. Keeping both
  // forms here lets the loop pick one by the -R bit and not work out any URL itself.
  struct BaseWay {
    const char* what;
    std::vector<std::string> options;
    std::string joined[3];    // the three links without -R
    std::string resolved[3];  // with -R
  };
  // With -P the base of a page is the prefix, a slash and the file's name. Joined links are added
  // after that whole name; resolved ones take the place of combo.html.
  const std::string prefixed = "https://m/" + page;
  // The last two ways have no links of their own. The loop takes theirs from the way whose option
  // comes later, by index, so the order of this table must be kept.
  const std::vector<BaseWay> ways = {
      {"no base", {}, {"../x.html", "in.html", "s.png"}, {"../x.html", "in.html", "s.png"}},
      {"-G",
       {"-G", "http://h/d/e"},
       {"http://h/d/e/../x.html", "http://h/d/e/in.html", "http://h/d/e/s.png"},
       {"http://h/x.html", "http://h/d/in.html", "http://h/d/s.png"}},
      {"-P",
       {"-P", "https://m"},
       {prefixed + "/../x.html", prefixed + "/in.html", prefixed + "/s.png"},
       {"https://m/x.html", "https://m/in.html", "https://m/s.png"}},
      {"-G then -P", {"-G", "http://h/d/e", "-P", "https://m"}, {}, {}},
      {"-P then -G", {"-P", "https://m", "-G", "http://h/d/e"}, {}, {}},
  };
  // The place of a letter is its bit in set: R is 1, l is 2, 0 is 4, s is 8 and a is 16. The tests
  // of set further down use the same values, so the two must change together.
  const char* const letters = "Rl0sa";
  int runs = 0;
  for (size_t w = 0; w < ways.size(); ++w) {
    // The later of -G and -P holds.
    const BaseWay& links = w == 3 ? ways[2] : w == 4 ? ways[1] : ways[w];
    // Counts through the 32 subsets of the five letters. 18, for instance, is 2 + 16 and gives
    // "la": labelled records ended by line feeds, three of them, with joined links.
    for (unsigned set = 0; set < 32; ++set) {
      std::vector<std::string> args;
      std::string flags;
      for (unsigned bit = 0; bit < 5; ++bit) {
        if (set & (1u << bit)) flags += letters[bit];
      }
      // With no letters chosen the argument would be a lone "-", which names standard input, so it
      // is left out.
      if (!flags.empty()) args.push_back("-" + flags);
      args.insert(args.end(), ways[w].options.begin(), ways[w].options.end());
      args.push_back(page);
      SCOPED_TRACE(std::string(ways[w].what) + " -" + flags);
      const bool resolve = set & 1u, label = set & 2u, nul = set & 4u, skipRaw = set & 8u, added = set & 16u;
      const char* const tags[3] = {"a", "a", "img"};
      const char* const attributes[3] = {"href", "href", "srcset"};
      std::string expected;
      for (int i = 0; i < 3; ++i) {
        // The second link is in the script and goes with -s; the third is a srcset and needs -a.
        // The first one prints in each run, so no run expects empty output.
        if ((i == 1 && skipRaw) || (i == 2 && !added)) continue;
        if (label) expected += page + "\t" + std::to_string(i + 1) + "\t" + tags[i] + "\t" + attributes[i] + "\t";
        expected += resolve ? links.resolved[i] : links.joined[i];
        // Both choices are of type char, so a NUL is appended as one byte. A string literal
        // holding just a NUL would append nothing.
        expected += nul ? '\0' : '\n';
      }
      const ProgramRun run = runProgram(inScratchDir(withProgram(args)));
      EXPECT_EQ(run.out, expected);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exitCode, 0);
      ++runs;
    }
  }
  // Guards the loops themselves: five ways to give a base, each with 32 sets of options, make 160
  // runs.
  EXPECT_EQ(runs, 5 * 32);
}

// The fan-out recipe of the manual and the README: runs of 256 files on every core give,
// sorted, the records of one run over all the files.
TEST(QvlinksInput, FanOutOverCoresPrintsWhatOneRunPrints) {
  // Writes 600 small pages below one directory and reads them in two ways, by several qvlinks at
  // once and by a single one. The sorted records must be the same, since the order in which the
  // parallel runs finish is not fixed.
  const std::string site = scratchDir() + "/mirror";
  ASSERT_EQ(mkdir(site.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((site + "/example.org").c_str(), 0755), 0);
  for (int d = 0; d < 6; ++d) {
    ASSERT_EQ(mkdir((site + "/example.org/d" + std::to_string(d)).c_str(), 0755), 0);
    for (int i = 0; i < 100; ++i) {
      const std::string n = std::to_string(d * 100 + i);
      writeScratchFile("mirror/example.org/d" + std::to_string(d) + "/p" + n + ".html",
                       "<base href=../b" + n + "/>\n<a href='x" + n + ".html'>\n<img src=\"../i.png\">");
    }
  }
  // The single quotes keep a path with spaces in one word for the shell; the path must not hold a
  // single quote itself.
  const std::string q = "'" + kQvlinks + "'";
  const std::string inSite = "cd '" + site + "' && ";
  // 600 names in groups of at most 256 make three runs. They write to one pipe at the same time,
  // so the comparison after the sort also needs each record to arrive unbroken. The names are
  // passed NUL-terminated, which is what -print0 and -0 agree on.
  const ProgramRun fanned = runProgram(
      {"/bin/sh", "-c",
       inSite + "find . -name '*.html' -print0 | xargs -0 -n 256 -P \"$(nproc)\" " + q + " -R -l -P https:// | sort"});
  const ProgramRun once =
      runProgram({"/bin/sh", "-c", inSite + q + " -R -l -P https:// $(find . -name '*.html') | sort"});
  EXPECT_EQ(fanned.exitCode, 0);
  EXPECT_EQ(once.exitCode, 0);
  // The status of a pipeline is that of its last command, here sort, so trouble in one of the
  // parallel runs is looked for on standard error.
  EXPECT_EQ(fanned.err, "");
  // 600 pages with two links each. The base tags print nothing.
  EXPECT_EQ(std::count(once.out.begin(), once.out.end(), '\n'), 1200);
  EXPECT_TRUE(once.out == fanned.out);
  // One record in full, because two equal outputs could still both be wrong. The label keeps the
  // ./ that find puts before the name, and the resolved link has none.
  EXPECT_NE(once.out.find("./example.org/d0/p7.html\t2\ta\thref\thttps://example.org/b7/x7.html\n"), std::string::npos);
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
  // The first 1000 bytes come alone, and the rest after a pause. A reader that took a short read
  // for the end of the input would stop at about the twenty-fifth link.
  piped.stdinPieces = {page.substr(0, 1000), page.substr(1000)};
  piped.pauseMilliseconds = 100;
  const ProgramRun fromStdin = runProgram(withProgram({"-G", "http://h", "/dev/stdin"}), piped);
  EXPECT_TRUE(sameBytes(fromStdin.out, expected));
  EXPECT_EQ(fromStdin.exitCode, 0);
  // "-" and /dev/stdin must give the same records, though the second is opened by its path like
  // any other file.
  const ProgramRun fromDash = runProgram(withProgram({"-G", "http://h", "-"}), piped);
  EXPECT_EQ(fromDash.out, expected);
  EXPECT_EQ(fromDash.exitCode, 0);

  // The runner writes the FIFO once qvlinks opens it, and gives up if qvlinks ends first.
  ProgramInput fed;
  fed.fifoPath = scratchDir() + "/page.fifo";
  fed.fifoData = page;
  // The FIFO has to exist before the run, as both sides open it by name: qvlinks to read and the
  // runner to write.
  ASSERT_EQ(mkfifo(fed.fifoPath.c_str(), 0600), 0);
  const ProgramRun fromFifo = runProgram(withProgram({"-G", "http://h", fed.fifoPath}), fed);
  // Checked first, so that a run which never opened the FIFO is reported as that and not just as
  // missing output.
  EXPECT_TRUE(fromFifo.fifoOpened) << "qvlinks ended without opening the FIFO";
  EXPECT_TRUE(sameBytes(fromFifo.out, expected));
  EXPECT_EQ(fromFifo.exitCode, 0);
}

TEST(QvlinksInput, DashIsStandardInputAmongFiles) {
  const std::string page = writeScratchFile("dash-page.html", "<a href=file>");
  // A real file whose name is "-". It is given by its full path, so it must be read as a file,
  // while the bare "-" in the same run is standard input.
  const std::string dashFile = writeScratchFile("-", "<a href=dash-file>");
  const ProgramRun run = runWithStdin(withProgram({"-l", page, "-", dashFile}), "<a href=stdin>");
  // The label is the argument as given, so standard input appears as "-". The three records come
  // in the order of the arguments.
  EXPECT_EQ(run.out, page + "\t1\ta\thref\tfile\n-\t1\ta\thref\tstdin\n" + dashFile + "\t1\ta\thref\tdash-file\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  // A closed standard input fails like any file that cannot be read, and the run goes on.
  ProgramInput closed;
  closed.stdinClosed = true;
  const ProgramRun noInput = runProgram(withProgram({"-", page}), closed);
  EXPECT_EQ(noInput.out, "file\n");
  // The message names "-" because the run has more than one file. The page after it is still read,
  // and the status of the failed input stands at the end.
  EXPECT_EQ(noInput.err, "qvlinks: -: Bad file descriptor\n");
  EXPECT_EQ(noInput.exitCode, 9);
}

// Several files: a full disk still ends the run at once, with today's message.
TEST(QvlinksOutput, UnwritableOutputEndsARunOfSeveralFiles) {
  std::string expected;
  const std::string page = writeScratchFile("big-several.html", bigPage(&expected));
  ProgramInput full;
  // /dev/full is a Linux device on which each write fails as on a disk with no space left, so no
  // real disk has to be filled.
  full.stdoutPath = "/dev/full";
  const ProgramRun run = runProgram(withProgram({page, scratchDir() + "/missing-after.html"}), full);
  // The missing second file is not mentioned and the status is 1, not 2. This shows that the run
  // ended at the failed write and did not go on to the next argument.
  EXPECT_EQ(run.err, "\nCould not write");
  EXPECT_EQ(run.exitCode, 1);
}

TEST(QvlinksOutput, UnwritableOutputIsAFailure) {
  std::string expected;
  const std::string page = writeScratchFile("big.html", bigPage(&expected));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool closed;
  };
  // The links come to about a megabyte and the banner to one line, so both a write in the midst of
  // a run and a single short one must be noticed. A closed output differs from a full one: there
  // is no open descriptor at all.
  const std::vector<Case> cases = {
      {"links to a full disk", {page}, false},
      {"links to a closed standard output", {page}, true},
      {"the banner to a full disk", {"-V"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramInput input;
    if (c.closed) {
      // The two settings exclude each other: either standard output is not open, or it goes to the
      // device that refuses each write.
      input.stdoutClosed = true;
    } else {
      input.stdoutPath = "/dev/full";
    }
    const ProgramRun run = runProgram(withProgram(c.args), input);
    EXPECT_EQ(run.err, "\nCould not write");
    EXPECT_EQ(run.exitCode, 1);
  }
  // Usage exits 22 whatever became of its text, and says when it was lost.
  ProgramInput full;
  full.stdoutPath = "/dev/full";
  const ProgramRun usage = runProgram(withProgram({"-h"}), full);
  // The message about the lost text is added to the usage status and does not replace it: 22
  // stays, where the banner's failure above gives 1.
  EXPECT_EQ(usage.err, "\nCould not write");
  EXPECT_EQ(usage.exitCode, 22);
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
