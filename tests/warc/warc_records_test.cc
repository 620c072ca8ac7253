// qvlinks -W on archives made by hand: the layouts public crawls and crawlers write, the
// HTTP layer of a response, the records that are passed over, and every kind of damage,
// each a row with the records, the messages and the exit code it must give.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/warc_builder.h"

namespace {

// Path of the program every test here runs as a child process; the tests look only at its output,
// its messages and its exit code.
const std::string kQvlinks = QV_QVLINKS_PATH;

// The folder in the path matters: against this address a.html resolves to /dir/a.html, while
// /i.png starts from the host's root, so kPage tests both ways of resolving a link.
const std::string kUri = "https://site.example/dir/page.html";
// Its links on lines 3 and 4 of the page.
const std::string kPage = "<html>\n<body>\n<a href=\"a.html\">A</a>\n<img src=\"/i.png\">\n</body></html>\n";
// What a run without -l must print for kPage at kUri: one resolved link a line, in page order,
// each ended by a newline. Rows that read the page twice expect this string twice, so records are
// not made unique.
const std::string kPageLinks = "https://site.example/dir/a.html\nhttps://site.example/i.png\n";

// A caller's header list replaces the default one and is not added to it. A row that sets a coding
// must therefore repeat Content-Type, and a row that passes an empty list gets a response without
// any type, which is how the sniffing rows are made.
std::string html(const std::string& body, const std::vector<std::string>& headers = {"Content-Type: text/html"}) {
  return httpResponse("200 OK", headers, body);
}

// The ordinary good record of these tests: a 200 response of type text/html whose WARC length is
// right. Tests join several of them and spoil or insert one between.
std::string page(const std::string& uri, const std::string& body) { return responseRecord(uri, html(body)); }

// A record of another kind, for uri.
std::string other(const std::string& type, const std::string& uri, const std::string& contentType,
                  const std::string& block) {
  // The block goes in as given, with no HTTP layer added, so a caller that wants a request or a
  // response must write its start line and headers itself.
  return warcRecord({"WARC-Type: " + type, "WARC-Target-URI: " + uri, "Content-Type: " + contentType}, block);
}

// Here contentType is the WARC header's own and the block is the document itself, so the type that
// decides whether it is a page comes from the record and not from an HTTP header.
std::string resource(const std::string& uri, const std::string& contentType, const std::string& block) {
  return other("resource", uri, contentType, block);
}

// Where the second member begins in the pipe row: its first two bytes are the last of the
// 4 MiB the reader holds at once while it searches after damage, its third comes in the next read.
constexpr size_t kMemberAfterWindow = (size_t{4} << 20) - 2;

// Text that compresses poorly, so that half a member holds about half the page.
std::string noise(size_t n) {
  // A linear congruential generator with a fixed start, so each run gives the same bytes and the
  // sizes and cut points derived from them stay the same. The text holds only lower-case letters
  // and spaces, so it can't open a tag or look like a record header.
  std::string s;
  unsigned x = 12345;
  // A turn can add a letter and a space together, so the result has n or n + 1 bytes; for n = 0 it
  // is empty.
  while (s.size() < n) {
    // Unsigned arithmetic wraps by definition, so the overflow here is intended. The first turn
    // gives x = 3554416254.
    x = x * 1103515245u + 12345u;
    // The letter comes from the bits from 16 up, because the low bits of such a generator repeat
    // after a short period and would compress well. On the first turn x >> 16 is 54236, which is 0
    // modulo 26, so the text begins with 'a'.
    s += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 9 == 0) s += ' ';
  }
  return s;
}

// One row of a table for runCases. Rows are filled by position, so the order of the fields is part
// of every table, and piped comes last with a default so that most rows can leave it out.
struct ArchiveCase {
  const char* what;
  std::string archive;
  std::vector<std::string> options;  // before the file
  // Compared whole and in order with standard output. It is a std::string and not a C string
  // because the -0 rows hold NUL bytes.
  std::string out;
  std::string err;  // "FILE" stands for the archive's path
  // A message does not by itself mean a failure status: the row for a record marked WARC-Truncated
  // by its writer expects a message and 0, while the rows with real damage expect 74.
  int exitCode;
  bool piped = false;  // the archive on standard input through a pipe, "-" in place of FILE
};

// Replaces each occurrence of name in text, which is taken by value and returned. The search goes
// on after the inserted text, so a path that itself contains name is not replaced again and the
// loop ends. name must not be empty, since an empty string is found at every position.
std::string replaced(std::string text, const std::string& name, const std::string& by) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + by.size())) {
    text.replace(at, name.size(), by);
  }
  return text;
}

// Runs the program once for each row and compares its output, messages and status. The checks are
// EXPECT, so a row that fails does not keep the later rows from running; SCOPED_TRACE puts the
// row's description into the failure.
void runCases(const std::vector<ArchiveCase>& cases) {
  int n = 0;
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // n goes up only for rows that need a file, so each file of one call has its own name. For a
    // piped row path is "-", which is both the argument and the name the program uses in its
    // messages.
    const std::string path = c.piped ? "-" : writeScratchFile("archive-" + std::to_string(n++) + ".warc", c.archive);
    std::vector<std::string> argv{kQvlinks};
    // The row's options come before -W and the file, so an option with a value, such as -G with
    // its address, keeps that value as the next argument.
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back("-W");
    argv.push_back(path);
    ProgramInput input;
    // The whole archive is one piece here; the program still can't seek in it, which is the point
    // of a piped row. Other rows leave the input as ProgramInput makes it.
    if (c.piped) input.stdinPieces.push_back(c.archive);
    const ProgramRun run = runProgram(argv, input);
    EXPECT_EQ(run.out, c.out);
    // The path is known only now, so the expected text carries FILE until this line; with a piped
    // row "qvlinks: FILE: offset 0" becomes "qvlinks: -: offset 0".
    EXPECT_EQ(run.err, replaced(c.err, "FILE", path));
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

// One table of archives that are all in order, so every row expects no message and status 0. A
// record that is no page must be passed over in silence, and a page must give its links whatever
// layout, coding or compression it came in.
TEST(ArchiveRecords, LayoutsRecordKindsAndTheHttpLayer) {
  // Names the same address as the page beside it, so the address alone can't tell the reader what
  // to read; the record's type has to.
  const std::string request = other("request", kUri, "application/http; msgtype=request",
                                    "GET /dir/page.html HTTP/1.1\r\nHost: site.example\r\n\r\n");
  const std::string metadata = other("metadata", kUri, "application/warc-fields", "fetchTimeMs: 12\r\n");
  const std::string warcinfo = warcRecord({"WARC-Type: warcinfo", "Content-Type: application/warc-fields"},
                                          "software: hand\r\nformat: WARC File Format 1.1\r\n");
  // A revisit holds the headers of a response seen before, and never a page.
  const std::string revisit =
      warcRecord({"WARC-Type: revisit", "WARC-Target-URI: " + kUri,
                  "WARC-Profile: http://netpreserve.org/warc/1.1/revisit/identical-payload-digest",
                  "Content-Type: application/http; msgtype=response"},
                 html("<a href=\"revisited.html\">"));
  // The second page lies on another host and in another folder, so a link resolved against the
  // neighbouring page's address would show at once in the output.
  const std::string second = "https://other.example/x/";
  const std::string payload = "<base href=\"/b/\"><a href=\"c.html\"><a href=\"../d.html\">";
  const std::string secondLinks = "https://other.example/b/c.html\nhttps://other.example/d.html\n";
  const std::string redirect =
      responseRecord("http://site.example/old",
                     httpResponse("301 Moved Permanently", {"Location: /new/place.html", "Content-Type: text/html"},
                                  "<a href=\"never-shown.html\">moved</a>"));
  // Plain HTML in spite of its name: the rows that use it compress whole records, or the whole
  // archive, and not this body.
  const std::string gzipBody = "<a href=\"gzipped.html\">";
  const std::vector<ArchiveCase> cases = {
      {"a public crawl's layout: warcinfo, request, response, metadata, revisit",
       warcinfo + request + page(kUri, kPage) + metadata + revisit,
       {},
       kPageLinks,
       "",
       0},
      {"a crawler's layout: WARC/1.0, the URI in angle brackets",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: <" + kUri + ">",
                   "Content-Type: application/http;msgtype=response"},
                  html(kPage), "WARC/1.0"),
       {},
       kPageLinks,
       "",
       0},
      {"every page against its own URI, a base tag in force within its page",
       page(kUri, kPage) + page(second, payload) + page(kUri, kPage),
       {},
       kPageLinks + secondLinks + kPageLinks,
       "",
       0},
      {"the links a page left waiting for a base tag are its own, not the next page's",
       page("https://site.example/one/", "<link href=a.css>") +
           page("https://site.example/two/", "<base href=\"http://other/\"><a href=b.html>"),
       {},
       "https://site.example/one/a.css\nhttp://other/b.html\n",
       "",
       0},
      {"-l: the URI first, lines counted within the page",
       page(kUri, kPage),
       {"-l"},
       kUri + "\t3\ta\thref\thttps://site.example/dir/a.html\n" + kUri + "\t4\timg\tsrc\thttps://site.example/i.png\n",
       "",
       0},
      {"-0 ends each record with a NUL",
       page(kUri, kPage),
       {"-0"},
       std::string("https://site.example/dir/a.html\0https://site.example/i.png\0", 59),
       "",
       0},
      {"a redirect's Location is a record, resolved against the URI; its body is never shown",
       redirect,
       {"-l"},
       "http://site.example/old\t0\thttp\tlocation\thttp://site.example/new/place.html\n",
       "",
       0},
      {"a redirect without -l", redirect, {}, "http://site.example/new/place.html\n", "", 0},
      {"a large body without a type whose first bytes begin as HTML: sniffed, read",
       responseRecord(kUri, html("\n <html><a href=\"big.html\">" + std::string(size_t{2} << 20, 'x'), {})),
       {},
       "https://site.example/dir/big.html\n",
       "",
       0},
      {"a large body without a type, HTML only past the bytes a browser sniffs: no page",
       responseRecord(kUri, html(std::string(1500, ' ') + "<html><a href=\"big.html\">" +
                                     std::string(size_t{2} << 20, 'x'),
                                 {})),
       {},
       "",
       "",
       0},
      {"a large resource of unknown type, sniffed as a page",
       resource(kUri, "unknown/unknown", "<!DOCTYPE html><a href=\"r.html\">" + std::string(size_t{2} << 20, 'x')) +
           resource(kUri, "unknown/unknown", std::string(size_t{2} << 20, 'y') + "<a href=\"no.html\">"),
       {},
       "https://site.example/dir/r.html\n",
       "",
       0},
      {"a redirect with two Locations: the first",
       responseRecord("http://site.example/old",
                      httpResponse("302 Found", {"Location: /first", "Location: /second"}, "")),
       {},
       "http://site.example/first\n",
       "",
       0},
      {"a 304 with a Location is no redirect: its empty body is the page",
       responseRecord("http://site.example/old",
                      httpResponse("304 Not Modified", {"Location: /new/place.html", "Content-Type: text/html"}, "")),
       {},
       "",
       "",
       0},
      {"300 Multiple Choices with a Location: the body is shown",
       responseRecord("http://site.example/old",
                      httpResponse("300 Multiple Choices", {"Location: /a.html", "Content-Type: text/html"},
                                   "<a href=\"b.html\">")),
       {},
       "http://site.example/b.html\n",
       "",
       0},
      {"307 and 308 are redirects",
       responseRecord("http://site.example/old", httpResponse("307 Temporary Redirect", {"Location: /t.html"}, "")) +
           responseRecord("http://site.example/old", httpResponse("308 Permanent Redirect", {"Location: /p.html"}, "")),
       {},
       "http://site.example/t.html\nhttp://site.example/p.html\n",
       "",
       0},
      {"a Content-Length with leading zeros, 19 digits and more",
       "WARC/1.1\r\nWARC-Type: response\r\nWARC-Target-URI: " + kUri + "\r\nContent-Length: 0000000000000000000" +
           std::to_string(html(kPage).size()) + "\r\n\r\n" + html(kPage) + "\r\n\r\n",
       {},
       kPageLinks,
       "",
       0},
      {"an image whose gzip body is damaged is not decoded, so not found damaged",
       responseRecord(kUri, html("\x1f\x8b garbage", {"Content-Type: image/png", "Content-Encoding: gzip"})),
       {},
       "",
       "",
       0},
      {"a resource record's block is the page",
       resource(kUri, "text/html; charset=utf-8", kPage),
       {},
       kPageLinks,
       "",
       0},
      {"a resource that is no page", resource(kUri, "text/plain", kPage), {}, "", "", 0},
      {"application/http without msgtype: the block begins as a response",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: " + kUri, "Content-Type: application/http"}, html(kPage)),
       {},
       kPageLinks,
       "",
       0},
      {"a response record without a Content-Type",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: " + kUri}, html(kPage)),
       {},
       kPageLinks,
       "",
       0},
      {"a response record holding a request",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: " + kUri, "Content-Type: application/http;msgtype=request"},
                  html(kPage)),
       {},
       "",
       "",
       0},
      {"a response record of another protocol",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: dns:site.example", "Content-Type: text/dns"}, kPage),
       {},
       "",
       "",
       0},
      {"XHTML is a page",
       responseRecord(kUri, html(kPage, {"Content-Type: application/xhtml+xml"})),
       {},
       kPageLinks,
       "",
       0},
      {"an image is not, whatever its bytes",
       responseRecord(kUri, html(kPage, {"Content-Type: image/png"})),
       {},
       "",
       "",
       0},
      {"the HTTP Content-Type decides, not WARC-Identified-Payload-Type",
       responseRecord(kUri, html(kPage, {"Content-Type: text/plain"})),
       {},
       "",
       "",
       0},
      {"no Content-Type: bytes that begin as HTML are a page",
       responseRecord(kUri, html("\r\n  <HTML>" + kPage, {})),
       {},
       kPageLinks,
       "",
       0},
      {"no Content-Type: any other bytes are not",
       responseRecord(kUri, html("text <a href=\"x\">", {})),
       {},
       "",
       "",
       0},
      {"unknown/unknown is sniffed",
       responseRecord(kUri, html("<p>" + kPage, {"Content-Type: unknown/unknown"})),
       {},
       kPageLinks,
       "",
       0},
      {"an interim response before the final one",
       responseRecord(kUri, "HTTP/1.1 100 Continue\r\n\r\n" + html(kPage)),
       {},
       kPageLinks,
       "",
       0},
      {"a chunked body",
       responseRecord(kUri, html(chunked(kPage, 7), {"Content-Type: text/html", "Transfer-Encoding: chunked"})),
       {},
       kPageLinks,
       "",
       0},
      {"gzip",
       responseRecord(kUri, html(gzipMember(kPage), {"Content-Type: text/html", "Content-Encoding: gzip"})),
       {},
       kPageLinks,
       "",
       0},
      {"gzip in two members, one after the other",
       responseRecord(
           kUri, html(gzipMember(kPage.substr(0, kPage.find("<img"))) + gzipMember(kPage.substr(kPage.find("<img"))),
                      {"Content-Type: text/html", "Content-Encoding: gzip"})),
       {},
       kPageLinks,
       "",
       0},
      {"deflate in zlib's wrapper",
       responseRecord(kUri, html(zlibWrapped(kPage), {"Content-Type: text/html", "Content-Encoding: deflate"})),
       {},
       kPageLinks,
       "",
       0},
      {"deflate sent raw, as some servers do",
       responseRecord(kUri, html(rawDeflate(kPage), {"Content-Type: text/html", "Content-Encoding: deflate"})),
       {},
       kPageLinks,
       "",
       0},
      {"br",
       responseRecord(kUri, html(brotli(kPage), {"Content-Type: text/html", "Content-Encoding: br"})),
       {},
       kPageLinks,
       "",
       0},
      {"gzip, then chunks",
       responseRecord(kUri, html(chunked(gzipMember(kPage), 5),
                                 {"Content-Type: text/html", "Content-Encoding: gzip", "Transfer-Encoding: chunked"})),
       {},
       kPageLinks,
       "",
       0},
      {"two codings, undone from the last",
       responseRecord(kUri, html(brotli(gzipMember(kPage)), {"Content-Type: text/html", "Content-Encoding: gzip, br"})),
       {},
       kPageLinks,
       "",
       0},
      {"a coding this reader does not know: passed over",
       responseRecord(kUri, html("zstd bytes", {"Content-Type: text/html", "Content-Encoding: zstd"})),
       {},
       "",
       "",
       0},
      {"gzip record by record, as .warc.gz files hold them",
       gzipEach({warcinfo, request, page(kUri, kPage), page("https://s.example/", gzipBody), metadata}),
       {},
       kPageLinks + "https://s.example/gzipped.html\n",
       "",
       0},
      {"a whole archive in one gzip member",
       gzipMember(warcinfo + page(kUri, kPage) + page("https://s.example/", gzipBody)),
       {},
       kPageLinks + "https://s.example/gzipped.html\n",
       "",
       0},
      {"line ends between records are no damage",
       page(kUri, kPage) + "\r\n\r\n" + page(kUri, kPage),
       {},
       kPageLinks + kPageLinks,
       "",
       0},
      {"an empty file", "", {}, "", "", 0},
      {"-G and -P are not used: each page has its URI",
       page(kUri, kPage),
       {"-G", "http://ignored/"},
       kPageLinks,
       "",
       0},
      {"-W among other letters",
       page(kUri, kPage),
       {"-l0"},
       kUri + "\t3\ta\thref\thttps://site.example/dir/a.html" + '\0' + kUri +
           "\t4\timg\tsrc\thttps://site.example/i.png" + '\0',
       "",
       0},
      {"-s and -a reach the pages",
       page(kUri, "<script><a href=\"s.html\"></script><img srcset=\"x.png 2x\">"),
       {"-s", "-a"},
       "https://site.example/dir/x.png\n",
       "",
       0},
  };
  runCases(cases);
}

// A page larger than the reader holds is read as its block comes; its end is found as a held
// page's is, so that it gives the same links.
TEST(ArchiveRecords, LargePagesAreReadAsTheyCome) {
  const size_t lines = 400000;  // of 6 bytes: past the mebibyte a block is held up to
  // 400000 lines of 6 bytes make 2,400,000 bytes without any markup, so the only links are the
  // ones a row puts around the filler.
  std::string filler;
  for (size_t i = 0; i < lines; ++i) filler += "text.\n";
  const std::string uri = "https://big.example/";
  const std::string body = "<a href=\"a.html\">\n" + filler + "<a href=\"z.html\">";
  const std::string large = html(body);
  const std::string whole = responseRecord(uri, large);
  // Builds the same record with a WARC Content-Length wrong by the given number of bytes; the
  // block itself stays whole. At +1000000 the length runs past the small records that follow and
  // past the end of the file. At -100 it leaves out the block's last 100 bytes, among them the 17
  // bytes of the z.html link, so that row expects only a.html.
  auto lying = [&](long by) {
    return warcRecord({"WARC-Type: response", "WARC-Target-URI: " + uri,
                       "Content-Type: application/http; msgtype=response"},
                      large, "WARC/1.1", static_cast<long>(large.size()) + by);
  };
  // The two records after the large page each have a host of their own, so the output shows which
  // of them the reader found again after the wrong length.
  const std::string second = page("https://two.example/", "<a href=\"2.html\">");
  const std::string third = page("https://three.example/", "<a href=\"3.html\">");
  const std::string az = "https://big.example/a.html\nhttps://big.example/z.html\n";
  const std::string links23 = "https://two.example/2.html\nhttps://three.example/3.html\n";
  // A complete record as it would stand in an archive, blank lines around it. It has no link, so
  // it leaves the expected output alone; what it could do is end the page early, and z.html would
  // then be missing.
  const std::string embedded = "\r\n\r\nWARC/1.1\r\nWARC-Type: resource\r\nContent-Length: 3\r\n\r\nabc\r\n\r\n";
  // With filler on both sides the record's text stands about 2.4 MB into the page, well past what
  // is held of a block, so the reader meets it while it streams the page.
  const std::string withRecordText =
      responseRecord(uri, html("<a href=\"a.html\">\n" + filler + embedded + filler + "<a href=\"z.html\">"));
  // The offset is that of the damaged record's first byte, 0 here since the large page comes
  // first, and not the place where the length ran out.
  const std::string notEnd = "qvlinks: FILE: offset 0: Content-Length does not end the record\n";
  // The row that halves the file cuts in the middle of the filler, since everything else in the
  // record is tiny beside it: a.html is already past and z.html is lost. The row compressed by
  // record reports offset 0 as well, where the first member begins.
  const std::vector<ArchiveCase> cases = {
      {"its length right: the page whole, then the next", whole + second, {}, az + "https://two.example/2.html\n", "", 0},
      {"-l: lines counted across the pieces",
       whole,
       {"-l"},
       uri + "\t1\ta\thref\thttps://big.example/a.html\n" + uri + "\t" + std::to_string(lines + 2) +
           "\ta\thref\thttps://big.example/z.html\n",
       "",
       0},
      {"a record's text inside a page whose length is right is the page's", withRecordText, {}, az, "", 0},
      {"a length 1 MB too long: the next header ends the page", lying(1000000) + second + third, {}, az + links23,
       notEnd, 74},
      {"the same through a pipe", lying(1000000) + second + third, {}, az + links23, notEnd, 74, true},
      {"a length too short: the page as long as it says, the search after it",
       lying(-100) + second + third,
       {},
       "https://big.example/a.html\n" + links23,
       notEnd,
       74},
      {"the file ends inside the page: its links up to there",
       whole.substr(0, whole.size() / 2),
       {},
       "https://big.example/a.html\n",
       "qvlinks: FILE: offset 0: record truncated: the file ends inside it\n",
       74},
      {"gzip record by record, a length too long: the next member ends the page",
       gzipMember(lying(1000000)) + gzipMember(second) + gzipMember(third),
       {},
       az + links23,
       notEnd,
       74},
  };
  runCases(cases);
}

// Large pages with lengths that lie, a record's text inside, a version line begun, cut
// short: read from the file and through a pipe in pieces of any size, the same records and
// the same messages, whichever way the bytes came.
TEST(ArchiveRecords, LargePagesGiveTheSameRecordsInAnyPieces) {
  // A fixed seed, and mt19937's sequence is set by the C++ standard, so a round that fails gives
  // the same archive on the next run.
  std::mt19937 random(20261221);
  // A number from 0 to n - 1; n must not be 0. The modulo is used and not a standard distribution,
  // whose results may differ from one library to another.
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const std::string uri = "https://big.example/";
  // Two small good records after the large one. They show whether the reader found its place
  // again, and in a round with too long a length they are what the length runs into.
  const std::string tail = page("https://two.example/", "<a href=\"2.html\">") +
                           page("https://three.example/", "<a href=\"3.html\">");
  // The four texts put inside the page: nothing, a whole record, the start of a version line that
  // breaks off, and the empty lines that stand between records. The last three look to different
  // degrees like a record's end or beginning.
  const char* const inserts[] = {
      "", "\r\n\r\nWARC/1.1\r\nWARC-Type: resource\r\nContent-Length: 3\r\n\r\nabc\r\n\r\n", "\nWARC/1.", "\r\n\r\n"};
  // The round number picks the combination. round % 4 chooses the insert and round / 4 % 3 the
  // length: true in rounds 0 to 3 and 12 to 15, too long in 4 to 7, too short in 8 to 11, so each
  // insert meets each kind of length. Rounds 4, 9 and 14 are also cut, one of each kind of length.
  // With fewer than 12 rounds some pairs would be left out.
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string body;
    // From 150000 to 349999 lines of mostly 6 bytes, about 0.9 to 2.1 MB, so a page can fall on
    // either side of the mebibyte up to which a block is held.
    const size_t lines = 150000 + below(200000);
    // Less than lines, so the insert is placed in every round, exactly once.
    const size_t at = below(lines);
    for (size_t i = 0; i < lines; ++i) {
      // A link every 1000 lines, named after its line's index, so that a piece lost, read twice or
      // out of order anywhere in the page shows in the records.
      body += (i % 1000 == 0) ? "<a href=\"l" + std::to_string(i) + ".html\">\n" : "text.\n";
      // The line before it has just ended, so the insert starts at the beginning of a line, where
      // a real record header would stand.
      if (i == at) body += inserts[round % 4];
    }
    const std::string block = html(body);
    // The error in the length: 0, or 1 to 3000000 bytes too many, or 1 to 5000 too few. The long
    // ones can go past the end of the archive, the short ones leave the end of the page outside
    // the block.
    const long lie = (round / 4 % 3 == 0) ? 0 : (round / 4 % 3 == 1) ? 1 + static_cast<long>(below(3000000))
                                                                    : -1 - static_cast<long>(below(5000));
    std::string archive =
        warcRecord({"WARC-Type: response", "WARC-Target-URI: " + uri, "Content-Type: application/http; msgtype=response"},
                   block, "WARC/1.1", static_cast<long>(block.size()) + lie) +
        tail;
    // Keeps at least the first half and drops at least one byte. Depending on the sizes, the cut
    // falls in the large page or in the records after it.
    if (round % 5 == 4) archive.resize(archive.size() / 2 + below(archive.size() / 2));
    const std::string path = writeScratchFile("pieces-" + std::to_string(round) + ".warc", archive);
    // This run over the file is the measure for the piped one. No expected records are written
    // out, because the archive is random; the test holds the two ways of reading against each
    // other.
    const ProgramRun file = runProgram({kQvlinks, "-W", "-l", path}, ProgramInput{});
    ProgramInput input;
    for (size_t from = 0; from < archive.size();) {
      // About one piece in four has 1 to 16 bytes, small enough to split a version line or a line
      // end; the others have 1 to 200000. The smallest size is 1, so the loop always moves on, and
      // the minimum keeps the last piece within the archive.
      const size_t n = std::min(archive.size() - from, 1 + below(below(4) == 0 ? 16 : 200000));
      input.stdinPieces.push_back(archive.substr(from, n));
      from += n;
    }
    // Without a pause the pieces could run together in the pipe before the program reads them, and
    // their sizes would test little.
    input.pauseMilliseconds = 1;
    const ProgramRun piped = runProgram({kQvlinks, "-W", "-l", "-"}, input);
    EXPECT_EQ(piped.out, file.out);
    // Both runs must give the same messages at the same offsets; only the name differs, the path
    // in one and "-" in the other.
    EXPECT_EQ(piped.err, replaced(file.err, path, "-"));
    EXPECT_EQ(piped.exitCode, file.exitCode);
    EXPECT_GT(file.out.size(), 0u);
  }
}

// Each row places damage beside good records and expects three things: the links that can still be
// read, a message with the offset where the damaged record or member begins, and the status.
TEST(ArchiveRecords, DamageIsReportedAndTheRestIsRead) {
  // Three good records, each with a host and a link number of its own, so the expected output
  // names exactly the records that were read.
  const std::string first = page("https://one.example/", "<a href=\"1.html\">");
  const std::string second = page("https://two.example/", "<a href=\"2.html\">");
  const std::string third = page("https://three.example/", "<a href=\"3.html\">");
  const std::string links12 = "https://one.example/1.html\nhttps://two.example/2.html\n";
  // For the rows where the second record is lost: the third must still be read.
  const std::string links13 = "https://one.example/1.html\nhttps://three.example/3.html\n";
  const std::string m1 = gzipMember(first);
  // Offsets in messages count bytes of the file as it lies on disk. In a compressed archive the
  // second record is at the size of the first member, in a plain one at the size of the first
  // record, so the two kinds of rows need a number each.
  const std::string at1 = std::to_string(m1.size());
  const std::string plainAt1 = std::to_string(first.size());
  // Reserved flag bits set in the member's header: zlib and libdeflate both refuse it.
  std::string badFlags = gzipMember(second);
  // Index 3 is the flag byte of a gzip header, after the two magic bytes and the method byte.
  // Those three stay right, so the member is recognised as one and then refused.
  badFlags[3] = static_cast<char>(0xE0);
  // A page whose first link comes early and whose last comes after the noise.
  const std::string longPage = "<a href=\"early.html\">" + noise(4000) + "<a href=\"late.html\">";
  const std::string longRecord = page("https://long.example/", longPage);
  // The noise between the links hardly compresses, so the first half of the member's bytes unpacks
  // to about half the record: early.html is in it and late.html is not.
  const std::string longMember = gzipMember(longRecord);
  // A long record that is no page. Half of its member, followed by a good one, is damage the
  // reader can notice only by decompressing, and no link of it can appear in the output.
  const std::string request = other("request", "https://two.example/", "application/http; msgtype=request",
                                    "GET / HTTP/1.1\r\n\r\n" + noise(3000));
  const std::string requestMember = gzipMember(request);
  const std::string early = "https://long.example/early.html\n";
  // The record's block is whole; the HTTP body inside it breaks off.
  const std::string brokenChunks = chunked(longPage, 10).substr(0, 3 * 14);
  // Only the HTTP body is compressed here, while longMember is the whole record compressed. Half
  // of this one goes into a record whose WARC length is right, so the damage belongs to the
  // Content-Encoding and the next record is found without a search.
  const std::string gzipped = gzipMember(longPage);
  // The declared length takes in 60 bytes beyond the block, which reach into the header of the
  // record that follows. The reader has to give those bytes back, or that record would be lost.
  const std::string lyingLonger =
      warcRecord({"WARC-Type: response", "WARC-Target-URI: https://one.example/"}, html("<a href=\"1.html\">"),
                 "WARC/1.1", static_cast<long>(html("<a href=\"1.html\">").size() + 60));
  // The declared length is that of the same response with its first link only, so the block ends
  // before the second. cut-off.html must not be in the output, though its bytes are in the file.
  const std::string lyingShorter = warcRecord({"WARC-Type: response", "WARC-Target-URI: https://one.example/"},
                                              html("<a href=\"1.html\"><a href=\"cut-off.html\">"), "WARC/1.1",
                                              static_cast<long>(html("<a href=\"1.html\">").size()));
  // The block has 18 bytes and the header says 200, so passing over the record by its length alone
  // would skip the beginning of the next one.
  const std::string lyingRequest = warcRecord({"WARC-Type: request", "WARC-Target-URI: https://one.example/"},
                                              "GET / HTTP/1.1\r\n\r\n", "WARC/1.1", 200);
  // Lengths that overshoot on records that are no page, by more than the reader holds.
  auto lyingBy = [](const std::string& type, uint64_t extra) {
    // 37 bytes of request; the claimed length is this plus extra, so 5000000 gives 5000037.
    const std::string block = "GET / HTTP/1.1\r\nHost: two.example\r\n\r\n";
    return warcRecord({"WARC-Type: " + type, "WARC-Target-URI: https://two.example/"}, block, "WARC/1.1",
                      static_cast<long>(block.size() + extra));
  };
  const std::string image = httpResponse("200 OK", {"Content-Type: image/png"}, "\x89PNG....");
  // A response, unlike the request rows, but of a type that is no page, so its block is passed
  // over too. 5,000,000 extra bytes are more than the 4,194,304 the reader holds at once, and more
  // than these small archives contain.
  const std::string lyingImage = warcRecord({"WARC-Type: response", "WARC-Target-URI: https://two.example/i.png"},
                                            image, "WARC/1.1", static_cast<long>(image.size() + 5000000));
  // The two sizes of error differ in scale: 5 MB is just past what the reader holds, a thousand
  // million bytes far past it. Both must lead back to the record right after the block.
  const std::string overLong = lyingBy("request", 5000000);
  const std::string farOver = lyingBy("request", 1000000000);
  // Where the second member begins in the archives made by gzipEach, whose first record is
  // compressed by itself just as here.
  const std::string at1gz = std::to_string(gzipMember(first).size());
  // The address alone is a mebibyte and a few bytes, so any header that contains it is over the
  // limit of 1048576 bytes named in the message.
  const std::string longUri = "https://long.example/" + std::string(size_t{1} << 20, 'x');
  // The Content-Length of this record is right, which is what lets the reader step over the block
  // to the next record. lost.html must not be printed, as the record is given up with its header.
  const std::string longHeader =
      warcRecord({"WARC-Type: response", "WARC-Target-URI: " + longUri}, html("<a href=\"lost.html\">"));
  // The row drops the last 30 bytes of this record. They fall within the 60 filler letters and the
  // record's end, so the link before them survives and both messages are about the same offset.
  const std::string truncatedAndCut =
      warcRecord({"WARC-Type: response", "WARC-Target-URI: https://two.example/", "WARC-Truncated: time"},
                 html("<a href=\"2.html\">" + std::string(60, 'x')));
  // Damage that runs on without a good member in between gives one message, at its start: badFlags
  // followed by padding is reported once, as a bad member. With a good record between them, two
  // damages give two messages. The chunk size 8000000000000000 is hexadecimal for 2^63, one more
  // than a signed 64-bit number can hold. In the piped row the zero bytes fill the file up to byte
  // 4194302, so the next member's first two bytes are the last of the first 4 MiB.
  const std::vector<ArchiveCase> cases = {
      {"a request's length 5 MB too long, plain: the search goes back to its block",
       first + overLong + second + third,
       {},
       links12 + "https://three.example/3.html\n",
       "qvlinks: FILE: offset " + plainAt1 + ": Content-Length does not end the record\n",
       74},
      {"a request's length 10^9 too long, past the file's end",
       first + farOver + second + third,
       {},
       links12 + "https://three.example/3.html\n",
       "qvlinks: FILE: offset " + plainAt1 + ": Content-Length does not end the record\n",
       74},
      {"an image's length 5 MB too long",
       first + lyingImage + second,
       {},
       links12,
       "qvlinks: FILE: offset " + plainAt1 + ": Content-Length does not end the record\n",
       74},
      {"gzip record by record: the next member begins the next record, whatever the length",
       gzipEach({first, overLong, second, farOver, third}),
       {},
       links12 + "https://three.example/3.html\n",
       "qvlinks: FILE: offset " + at1gz + ": Content-Length does not end the record\nqvlinks: FILE: offset " +
           std::to_string(gzipMember(first).size() + gzipMember(overLong).size() + gzipMember(second).size()) +
           ": Content-Length does not end the record\n",
       74},
      {"a header over the limit: reported, its block passed over by its length",
       first + longHeader + second,
       {},
       links12,
       "qvlinks: FILE: offset " + plainAt1 + ": record header longer than 1048576 bytes\n",
       74},
      {"a header over the limit in a gzip file record by record: at its member",
       gzipEach({first, longHeader, second}),
       {},
       links12,
       "qvlinks: FILE: offset " + at1gz + ": record header longer than 1048576 bytes\n",
       74},
      {"a header over the limit with no Content-Length: no header, the next record read",
       first + "WARC/1.1\r\nWARC-Type: response\r\nWARC-Target-URI: " + longUri + "\r\n\r\n" +
           html("<a href=\"lost.html\">") + "\r\n\r\n" + second,
       {},
       links12,
       "qvlinks: FILE: offset " + plainAt1 + ": not a record header\n",
       74},
      {"WARC-Truncated: the links written, the record noted; the writer's mark is no damage",
       warcRecord({"WARC-Type: response", "WARC-Target-URI: https://one.example/", "WARC-Truncated: length"},
                  html("<a href=\"1.html\">")) +
           second,
       {},
       links12,
       "qvlinks: FILE: offset 0: record truncated by its writer, WARC-Truncated: length\n",
       0},
      {"WARC-Truncated on a record the file also cuts: noted, and the cut is damage",
       first + truncatedAndCut.substr(0, truncatedAndCut.size() - 30),
       {},
       links12,
       "qvlinks: FILE: offset " + plainAt1 + ": record truncated by its writer, WARC-Truncated: time\nqvlinks: FILE: offset " +
           plainAt1 + ": record truncated: the file ends inside it\n",
       74},
      {"the file ends inside a page: its links up to there",
       first + longRecord.substr(0, longRecord.size() / 2),
       {},
       "https://one.example/1.html\n" + early,
       "qvlinks: FILE: offset " + plainAt1 + ": record truncated: the file ends inside it\n",
       74},
      {"the file ends inside a header",
       first + "WARC/1.1\r\nWARC-Type: resp",
       {},
       "https://one.example/1.html\n",
       "qvlinks: FILE: offset " + plainAt1 + ": record truncated: the file ends inside it\n",
       74},
      {"the file ends inside a record passed over",
       first + request.substr(0, 100),
       {},
       "https://one.example/1.html\n",
       "qvlinks: FILE: offset " + plainAt1 + ": record truncated: the file ends inside it\n",
       74},
      {"a bad gzip member between good ones",
       m1 + badFlags + gzipMember(third),
       {},
       links13,
       "qvlinks: FILE: offset " + at1 + ": bad gzip member\n",
       74},
      {"a gzip member the file ends inside: the links it gave",
       m1 + longMember.substr(0, longMember.size() / 2),
       {},
       "https://one.example/1.html\n" + early,
       "qvlinks: FILE: offset " + at1 + ": gzip member cut short: the file ends inside it\n",
       74},
      {"a gzip member cut short, then a whole one",
       m1 + requestMember.substr(0, requestMember.size() / 2) + gzipMember(third),
       {},
       links13,
       "qvlinks: FILE: offset " + at1 + ": bad gzip member\n",
       74},
      {"bytes between gzip members",
       m1 + "padding" + gzipMember(second),
       {},
       links12,
       "qvlinks: FILE: offset " + at1 + ": not a gzip member\n",
       74},
      {"bytes between gzip members holding a magic without its method: no member there",
       m1 + std::string("junk\x1f\x8b\x00junk", 11) + gzipMember(second),
       {},
       links12,
       "qvlinks: FILE: offset " + at1 + ": not a gzip member\n",
       74},
      {"the search for the next member across the end of a full window, through a pipe",
       m1 + std::string(kMemberAfterWindow - m1.size(), '\0') + gzipMember(second),
       {},
       links12,
       "qvlinks: -: offset " + at1 + ": not a gzip member\n",
       74,
       true},
      {"a chunk size too large to be true breaks off before its data",
       responseRecord("https://one.example/", html("8000000000000000\r\n<a href=\"1.html\">\r\n0\r\n\r\n",
                                                   {"Content-Type: text/html", "Transfer-Encoding: chunked"})) +
           second,
       {},
       "https://two.example/2.html\n",
       "qvlinks: FILE: offset 0: chunked body breaks off\n",
       74},
      {"a chunked body that breaks off: the links before the break",
       responseRecord("https://long.example/",
                      html(brokenChunks, {"Content-Type: text/html", "Transfer-Encoding: chunked"})) +
           second,
       {},
       early + "https://two.example/2.html\n",
       "qvlinks: FILE: offset 0: chunked body breaks off\n",
       74},
      {"a gzip body that breaks off",
       responseRecord("https://long.example/", html(gzipped.substr(0, gzipped.size() / 2),
                                                    {"Content-Type: text/html", "Content-Encoding: gzip"})),
       {},
       early,
       "qvlinks: FILE: offset 0: damaged Content-Encoding: gzip\n",
       74},
      {"a Content-Length too long: the next record's header ends the block",
       lyingLonger + second + third,
       {},
       links12 + "https://three.example/3.html\n",
       "qvlinks: FILE: offset 0: Content-Length does not end the record\n",
       74},
      {"a Content-Length too long at the file's end",
       lyingLonger + second,
       {},
       links12,
       "qvlinks: FILE: offset 0: Content-Length does not end the record\n",
       74},
      {"a Content-Length too short: the block as long as it says, then the next header",
       lyingShorter + second,
       {},
       links12,
       "qvlinks: FILE: offset 0: Content-Length does not end the record\n",
       74},
      {"a record passed over whose length lies",
       lyingRequest + second,
       {},
       "https://two.example/2.html\n",
       "qvlinks: FILE: offset 0: Content-Length does not end the record\n",
       74},
      {"a header in mid-line is none: passed over to the next line's",
       first + "junk" +
           warcRecord({"WARC-Type: response", "WARC-Target-URI: https://two.example/"}, html("<a href=\"2.html\">"),
                      "WARC/1.0") +
           third,
       {},
       links13,
       "qvlinks: FILE: offset " + plainAt1 + ": not a record header\n",
       74},
      {"bytes between records",
       first + "not a record\r\n" + second,
       {},
       links12,
       "qvlinks: FILE: offset " + plainAt1 + ": not a record header\n",
       74},
      {"a file that is no archive: said once, as a whole",
       "<a href=\"x.html\">",
       {},
       "",
       "qvlinks: FILE: not a web archive (no WARC or ARC header at offset 0)\n",
       74},
      {"a header without a Content-Length is none",
       "WARC/1.1\r\nWARC-Type: response\r\n\r\n" + second,
       {},
       "https://two.example/2.html\n",
       "qvlinks: FILE: offset 0: not a record header\n",
       74},
      {"each damage its own line",
       m1 + badFlags + "padding" + gzipMember(third),
       {},
       links13,
       "qvlinks: FILE: offset " + at1 + ": bad gzip member\n",
       74},
      {"two damages apart",
       lyingShorter + second + "junk\r\n" + third,
       {},
       links12 + "https://three.example/3.html\n",
       "qvlinks: FILE: offset 0: Content-Length does not end the record\nqvlinks: FILE: offset " +
           std::to_string(lyingShorter.size() + second.size()) + ": not a record header\n",
       74},
  };
  runCases(cases);
}

// The first failure's status, across files and kinds of failure.
TEST(ArchiveRecords, ExitCodeIsTheFirstFailures) {
  const std::string good = writeScratchFile("good.warc", page(kUri, kPage));
  // Four bytes that begin no record, so the whole file is reported as no archive, and not a record
  // at some offset in it.
  const std::string damaged = writeScratchFile("damaged.warc", "junk");
  // Nothing creates this file, so opening it fails, a different kind of failure from damage inside
  // an archive.
  const std::string missing = scratchDir() + "/missing.warc";
  struct Row {
    std::vector<std::string> files;
    std::string err;
    int exitCode;
  };
  const std::string damage = "qvlinks: " + damaged + ": not a web archive (no WARC or ARC header at offset 0)\n";
  const std::string noFile = "qvlinks: " + missing + ": No such file or directory\n";
  // The same two failures stand in both orders: both messages are written each time, in the order
  // of the files, while the status is 2 or 74 after the one that came first. The scratch directory
  // serves as a file whose reading fails. Named alone it gives the short message, which starts
  // with a newline and has none at its end, and 21; after a damaged file it gets a full line of
  // its own and the status stays 74.
  const std::vector<Row> rows = {
      {{damaged, good}, damage, 74},
      {{good, damaged}, damage, 74},
      {{missing, damaged}, noFile + damage, 2},
      {{damaged, missing}, damage + noFile, 74},
      {{good, good}, "", 0},
      // One file named: the bare message of a failed read, as without -W.
      {{scratchDir()}, "\nCould not read", 21},
      {{damaged, scratchDir()}, damage + "qvlinks: " + scratchDir() + ": Is a directory\n", 74},
  };
  for (const Row& r : rows) {
    std::vector<std::string> argv{kQvlinks, "-W"};
    argv.insert(argv.end(), r.files.begin(), r.files.end());
    const ProgramRun run = runProgram(argv);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.exitCode, r.exitCode);
  }
}

// Standard input, and the bytes arriving in small pieces with pauses: the same records.
TEST(ArchiveRecords, StandardInputInPieces) {
  // Two gzip members, then the first ten bytes of an uncompressed record. Once a file is read as
  // gzip, plain text after a member is damage even when it begins like a WARC header, so the last
  // page is not expected.
  const std::string archive = gzipEach({page(kUri, kPage), page("https://s.example/", "<a href=\"s.html\">")}) +
                              page(kUri, kPage).substr(0, 10);
  ProgramInput input;
  // Pieces of 97 bytes pay no regard to where members begin or end, so headers and compressed data
  // are split between reads. The last piece is whatever is left, as substr stops at the end.
  for (size_t i = 0; i < archive.size(); i += 97) input.stdinPieces.push_back(archive.substr(i, 97));
  input.pauseMilliseconds = 1;
  const ProgramRun run = runProgram({kQvlinks, "-W", "-"}, input);
  EXPECT_EQ(run.out, kPageLinks + "https://s.example/s.html\n");
  // The stray bytes are the last ten, so the message gives the archive's size less 10, which
  // counts bytes of the compressed stream even though it came through a pipe.
  EXPECT_EQ(run.err, "qvlinks: -: offset " + std::to_string(archive.size() - 10) + ": not a gzip member\n");
  EXPECT_EQ(run.exitCode, 74);
}

// -W with -b: each page read as a browser does, in the encoding its record's HTTP header gives.
TEST(ArchiveRecords, BrowserReadingOfEachPage) {
  // Passes the type on whole, charset included, since the charset in this HTTP header is what most
  // rows vary.
  auto typed = [](const std::string& contentType, const std::string& body) {
    return responseRecord(kUri, html(body, {"Content-Type: " + contentType}));
  };
  // Links come out percent-encoded, which shows the encoding used to read them. The byte e9 is é
  // in windows-1252 and gives %C3%A9, its UTF-8 form. A query stays in the page's encoding: in
  // windows-1251 ef f0 is kept as %EF%F0, and é, which that encoding lacks, becomes a character
  // reference. The bytes a4 a2 give %E3%81%82 as euc-jp but %C2%A4%C2%A2 as windows-1252, so the
  // last row proves the header's charset was kept. The UTF-16 row states 22 bytes because of its
  // NULs: a 2-byte mark and ten characters.
  const std::vector<ArchiveCase> cases = {
      {"the charset of the HTTP header",
       typed("text/html; charset=windows-1252", "<a href=\"caf\xe9.html\">"),
       {"-b"},
       "https://site.example/dir/caf%C3%A9.html\n",
       "",
       0},
      {"the HTTP header's charset before the page's meta",
       typed("text/html; charset=utf-8", "<meta charset=windows-1252><a href=\"caf\xc3\xa9.html\">"), {"-b"},
       "https://site.example/dir/caf%C3%A9.html\n", "", 0},
      {"the page's meta without one", typed("text/html", "<meta charset=windows-1252><a href=\"caf\xe9.html\">"),
       {"-b"}, "https://site.example/dir/caf%C3%A9.html\n", "", 0},
      {"a query in the charset of the HTTP header, the path in UTF-8",
       typed("text/html; charset=windows-1251", "<a href=\"\xef?q=\xef\xf0&#233;\">"), {"-b"},
       "https://site.example/dir/%D0%BF?q=%EF%F0%26%23233%3B\n", "", 0},
      {"a UTF-16 page", typed("text/html", std::string("\xff\xfe<\0a\0 \0h\0r\0e\0f\0=\0x\0>\0", 22)), {"-b"},
       "https://site.example/dir/x\n", "", 0},
      {"markup the default reading trips on",
       typed("text/html", "<a href=\"x.html\" title=\"a\n-> b\"><img/src=y.png><!--><a href=z.html>"), {"-b"},
       "https://site.example/dir/x.html\nhttps://site.example/dir/y.png\nhttps://site.example/dir/z.html\n", "", 0},
      // A <meta> past the prescan's 1024 bytes: the payload read again in the encoding it names.
      {"a late meta without a charset in the header",
       typed("text/html", "<!--" + std::string(1100, '-') + "--><meta charset=euc-jp><a href=\"\xa4\xa2.html\">"),
       {"-b"}, "https://site.example/dir/%E3%81%82.html\n", "", 0},
      {"a late meta in a page coded with gzip: decoded again from its start",
       responseRecord(kUri, html(gzipMember("<!--" + std::string(1100, '-') +
                                            "--><a href=\"a.html\"><meta charset=euc-jp><a href=\"\xa4\xa2.html\">"),
                                 {"Content-Type: text/html", "Content-Encoding: gzip"})),
       {"-b"}, "https://site.example/dir/a.html\nhttps://site.example/dir/%E3%81%82.html\n", "", 0},
      // A page whose text opens no base tag has its links written as they come: the same ones.
      {"a certain charset, a base after the links serves them",
       typed("text/html; charset=utf-8", "<a href=a.html><!-- <base --><p><base href=\"/b/\"><a href=c.html>"),
       {"-b", "-l"},
       std::string(kUri) + "\t1\ta\thref\thttps://site.example/b/a.html\n" + kUri +
           "\t1\ta\thref\thttps://site.example/b/c.html\n",
       "", 0},
      {"a certain charset and no base tag", typed("text/html; charset=utf-8", "<a href=a.html><basefont><a href=c.html>"),
       {"-b"}, "https://site.example/dir/a.html\nhttps://site.example/dir/c.html\n", "", 0},
      {"an ISO-2022-JP page: an escape between the name's letters reads as nothing",
       typed("text/html; charset=iso-2022-jp", "<a href=a.html><ba\x1b(Bse href=\"/b/\">"), {"-b"},
       "https://site.example/b/a.html\n", "", 0},
      {"a late meta, read again: a base after the links still serves them",
       typed("text/html", "<!--" + std::string(1100, '-') +
                              "--><a href=a.html><meta charset=euc-jp><base href=\"/b/\"><a href=\"\xa4\xa2.html\">"),
       {"-b"}, "https://site.example/b/a.html\nhttps://site.example/b/%E3%81%82.html\n", "", 0},
      {"a late meta against the header's charset, which is certain",
       typed("text/html; charset=windows-1252",
             "<!--" + std::string(1100, '-') + "--><meta charset=euc-jp><a href=\"\xa4\xa2.html\">"),
       {"-b"}, "https://site.example/dir/%C2%A4%C2%A2.html\n", "", 0},
  };
  runCases(cases);
}

}  // namespace
