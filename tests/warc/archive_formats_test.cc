// qvlinks -W on the other forms collections hold archives in: zstd (made by the zstd command,
// a frame a record or one for all, with a trained dictionary), ARC files built here, plain
// and gzip record by record; and files that are no archive, each named in one line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/warc_builder.h"

namespace {

// Runs the built qvlinks program on archives made at test time and compares its output, error text
// and exit code with what is expected. Builder helpers make records as strings, shell helpers pass
// them through command-line compressors, and readArchive collects one run's results. The zstd
// tests use the plain archive's reading, or known links, as the yardstick; the ARC test compares
// several wrappings and option sets; the last test gives files of other kinds. The scratch
// directory is shared state: a helper writes a file there before a shell command or qvlinks reads
// it.
const std::string kQvlinks = QV_QVLINKS_PATH;

// Inside single quotes the shell treats nothing as special, so only a quote itself needs work:
// close the string, add an escaped quote, open it again. The input a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The script is parsed by the shell, so globs, loops and redirections work in it, and a path put
// into it needs shellQuote if it may hold special characters.
ProgramRun shell(const std::string& script) { return runProgram({"/bin/sh", "-c", script}); }

// It returns void because ASSERT macros can't be used in a function that returns a value.
void needTools(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    ASSERT_EQ(shell("command -v " + tool).exitCode, 0)
        << tool << " is not installed; `sh scripts/install-deps test` installs it";
  }
}

// The newline after the body tag puts both links on the second line. The link differs for each
// page, while the image name repeats every seven pages, so page 8 names the same image as page 1.
std::string pageBody(size_t i) {
  return "<html><head><title>Page " + std::to_string(i) +
         "</title></head><body>\n<p>Text of the page, with <a href=\"p" + std::to_string(i) +
         ".html\">a link</a> and <img src=\"/img/" + std::to_string(i % 7) + ".png\"></p>\n</body></html>\n";
}

// Records as a crawl lays them out: a request before each response, and a redirect among them.
std::vector<std::string> crawlRecords(size_t pages) {
  std::vector<std::string> records;
  // One warcinfo record leads, then two records a page: crawlRecords(120) gives 241 records.
  records.push_back(warcRecord({"WARC-Type: warcinfo", "Content-Type: application/warc-fields"}, "software: hand\r\n"));
  for (size_t i = 0; i < pages; ++i) {
    const std::string uri = "https://z.example/" + std::to_string(i) + "/";
    records.push_back(
        warcRecord({"WARC-Type: request", "WARC-Target-URI: " + uri, "Content-Type: application/http; msgtype=request"},
                   "GET /" + std::to_string(i) + "/ HTTP/1.1\r\nHost: z.example\r\n\r\n"));
    // Pages 3, 13, 23 and so on are redirects with an empty body, so their link can come only from
    // the Location header. With 120 pages there are 12 of them, and page 3 is the one the zstd
    // test looks for.
    if (i % 10 == 3) {
      records.push_back(responseRecord(uri, httpResponse("302 Found", {"Location: /moved/" + std::to_string(i)}, "")));
    } else {
      records.push_back(responseRecord(uri, httpResponse("200 OK", {"Content-Type: text/html"}, pageBody(i))));
    }
  }
  return records;
}

// Nothing is put between the parts, so each must bring its own ending, as arcRecord does with its
// last line feed.
std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

// Each record a file of its own in dir, for the zstd command to compress or train on.
std::vector<std::string> recordFiles(const std::string& dir, const std::vector<std::string>& records) {
  EXPECT_EQ(shell("mkdir -p " + shellQuote(dir)).exitCode, 0);
  std::vector<std::string> paths;
  for (size_t i = 0; i < records.size(); ++i) {
    char name[16];
    // Zero padding makes the shell's sorted glob list the files in record order: /00002 comes
    // before /00010. Without it the archives built by looping over the glob would hold the records
    // in another order than the plain one.
    std::snprintf(name, sizeof name, "/%05zu", i);
    paths.push_back(dir + name);
    // The record travels on standard input, not in the script, so its quotes and line ends need no
    // escaping.
    const ProgramRun w = runWithStdin({"/bin/sh", "-c", "cat > " + shellQuote(paths.back())}, records[i]);
    EXPECT_EQ(w.exitCode, 0);
  }
  return paths;
}

// Written byte by byte, lowest first, so the result doesn't depend on the host's byte order:
// 0x184D2A5D becomes 5D 2A 4D 18.
std::string littleEndian32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The IIPC layout's dictionary frame: a skippable frame of magic 0x184D2A5D holding it.
std::string dictionaryFrame(const std::string& dictionary) {
  // The length counts the bytes as stored, so for a compressed dictionary it is the compressed
  // size.
  return littleEndian32(0x184D2A5D) + littleEndian32(static_cast<uint32_t>(dictionary.size())) + dictionary;
}

struct Reading {
  std::string out;
  std::string err;
  int exitCode;
};

// Passing {} gives an empty option list, not the default -l; the output is then bare URLs, one a
// line.
Reading readArchive(const std::string& path, const std::vector<std::string>& options = {"-l"}) {
  std::vector<std::string> argv{kQvlinks};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("-W");
  argv.push_back(path);
  const ProgramRun run = runProgram(argv);
  return Reading{run.out, run.err, run.exitCode};
}

// The same records are packed in five ways, and each must read exactly like the plain archive. The
// last check reads dictionary-compressed frames with no dictionary in front.
TEST(ArchiveFormats, ZstdArchivesGiveThePlainArchivesRecords) {
  needTools({"zstd"});
  const std::vector<std::string> records = crawlRecords(120);
  const std::string dir = scratchDir() + "/zstd-records";
  const std::vector<std::string> files = recordFiles(dir, records);
  const std::string plain = writeScratchFile("crawl.warc", joined(records));
  const Reading expected = readArchive(plain);
  ASSERT_EQ(expected.exitCode, 0);
  ASSERT_EQ(expected.err, "");
  // Proves the yardstick holds real links, a redirect's among them; otherwise two empty outputs
  // would compare as equal.
  ASSERT_NE(expected.out.find("https://z.example/3/\t0\thttp\tlocation\thttps://z.example/moved/3\n"),
            std::string::npos);

  // The star stays outside quotes so that the shell expands it.
  const std::string list = dir + "/*";
  const std::string perRecord = scratchDir() + "/per-record.warc.zst";
  ASSERT_EQ(shell("for f in " + list + "; do zstd -q -c \"$f\"; done > " + shellQuote(perRecord)).exitCode, 0);
  const std::string oneFrame = scratchDir() + "/one-frame.warc.zst";
  // The whole archive goes in as one input, so record boundaries fall inside the frame instead of
  // at frame ends.
  ASSERT_EQ(shell("zstd -q -19 -c " + shellQuote(plain) + " > " + shellQuote(oneFrame)).exitCode, 0);
  const std::string dictionary = scratchDir() + "/records.dict";
  ASSERT_EQ(shell("zstd -q --train " + list + " --maxdict=8192 -o " + shellQuote(dictionary)).exitCode, 0);
  const std::string frames = scratchDir() + "/dictionary-frames";
  // These frames alone are not yet a readable archive; the dictionary frame is put before them
  // below.
  ASSERT_EQ(shell("for f in " + list + "; do zstd -q -D " + shellQuote(dictionary) + " -c \"$f\"; done > " +
                  shellQuote(frames))
                .exitCode,
            0);
  const std::string withDictionary =
      writeScratchFile("dictionary.warc.zst", dictionaryFrame(readFile(dictionary)) + readFile(frames));
  // The proposal lets the dictionary itself be compressed.
  const std::string packedDictionary = scratchDir() + "/records.dict.zst";
  ASSERT_EQ(shell("zstd -q -c " + shellQuote(dictionary) + " > " + shellQuote(packedDictionary)).exitCode, 0);
  // The compressed records are the same bytes as in the previous archive; only the form of the
  // dictionary differs.
  const std::string withPackedDictionary =
      writeScratchFile("packed-dictionary.warc.zst", dictionaryFrame(readFile(packedDictionary)) + readFile(frames));
  // A writer's own skippable frame elsewhere is passed over.
  const std::string skippable = writeScratchFile(
      "skippable.warc.zst", readFile(perRecord) + littleEndian32(0x184D2A50) + littleEndian32(5) + "notes");

  for (const std::string& path : {perRecord, oneFrame, withDictionary, withPackedDictionary, skippable}) {
    SCOPED_TRACE(path);
    const Reading r = readArchive(path);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
  // The frames without their dictionary cannot be read: each is damage, none gives a link.
  const Reading without = readArchive(frames);
  EXPECT_EQ(without.out, "");
  EXPECT_EQ(without.exitCode, 74);
  // Compares only the first message, since later frames add their own. If there were no newline,
  // npos + 1 wraps to 0 and the empty string fails the comparison.
  EXPECT_EQ(without.err.substr(0, without.err.find('\n') + 1), "qvlinks: " + frames + ": offset 0: bad zstd frame\n");
}

TEST(ArchiveFormats, DamagedZstdFramesCostOnlyTheirRecords) {
  needTools({"zstd"});
  const std::string one = responseRecord("https://one.example/",
                                         httpResponse("200 OK", {"Content-Type: text/html"}, "<a href=\"1.html\">"));
  const std::string two = responseRecord("https://two.example/",
                                         httpResponse("200 OK", {"Content-Type: text/html"}, "<a href=\"2.html\">"));
  const std::vector<std::string> files = recordFiles(scratchDir() + "/zstd-damage", {one, two});
  const std::string first = scratchDir() + "/first.zst";
  const std::string second = scratchDir() + "/second.zst";
  ASSERT_EQ(shell("zstd -q -c " + files[0] + " > " + first + " && zstd -q -c " + files[1] + " > " + second).exitCode,
            0);
  const std::string a = readFile(first);
  const std::string b = readFile(second);
  std::string broken = a;
  // XOR with a nonzero value is sure to change the byte, and the length stays the same, so the
  // second frame still starts where it did.
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x55);
  struct Row {
    const char* what;
    std::string archive;
    std::string out;
    std::string err;
  };
  // The first frame's size is the offset of whatever follows it: the cut frame in one row, the
  // junk bytes in another.
  const std::string at = std::to_string(a.size());
  const std::vector<Row> rows = {
      {"a damaged frame, then a whole one", broken + b, "https://two.example/2.html\n",
       "qvlinks: FILE: offset 0: bad zstd frame\n"},
      {"the file ends inside a frame's checksum: the record it gave is read", a + b.substr(0, b.size() - 3),
       "https://one.example/1.html\nhttps://two.example/2.html\n",
       "qvlinks: FILE: offset " + at + ": zstd frame cut short: the file ends inside it\n"},
      {"bytes between frames", a + "junk" + b, "https://one.example/1.html\nhttps://two.example/2.html\n",
       "qvlinks: FILE: offset " + at + ": not a zstd frame\n"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = writeScratchFile("zstd-damage-" + std::to_string(n++) + ".warc.zst", r.archive);
    const Reading got = readArchive(path, {});
    EXPECT_EQ(got.out, r.out);
    std::string err = r.err;
    // The rows are written before their files exist, so FILE stands in for the path until it is
    // known.
    err.replace(err.find("FILE"), 4, path);
    EXPECT_EQ(got.err, err);
    // Damage sets the exit code even when links were read from the other records.
    EXPECT_EQ(got.exitCode, 74);
  }
}

// An ARC record: the URL line, then the block (an HTTP response for a fetched page) and a line feed.
std::string arcRecord(const std::string& url, const std::string& contentType, const std::string& block) {
  // The length covers the block but not the line feed after it. The dns record's block is 15 + 32
  // = 47 bytes, so its URL line ends in 47.
  return url + " 192.0.2.7 20240611093000 " + contentType + " " + std::to_string(block.size()) + "\n" + block + "\n";
}

std::string arcFileRecord(const std::string& name) {
  // The second line names the five fields in the order arcRecord writes them.
  const std::string block = "1 0 Hand\nURL IP-address Archive-date Content-type Archive-length\n";
  return arcRecord("filedesc://" + name, "text/plain", block);
}

TEST(ArchiveFormats, ArcFilesReadAsResponses) {
  const std::string page1 = httpResponse("200 OK", {"Content-Type: text/html"},
                                         "<html>\n<a href=\"one.html\">\n<img src=\"/i.png\">\n</html>\n");
  const std::string page2 =
      httpResponse("200 OK", {"Content-Type: text/html; charset=windows-1252"}, "<a href=\"caf\xe9.html\">");
  // The body holds a link on purpose: as the type is image/gif, it must not show up in the output.
  const std::string image = httpResponse("200 OK", {"Content-Type: image/gif"}, "GIF89a<a href=\"no.html\">");
  const std::string moved = httpResponse("301 Moved Permanently", {"Location: /new/"}, "");
  const std::vector<std::string> records = {
      arcFileRecord("hand.arc"),
      arcRecord("http://arc.example/dir/", "text/html", page1),
      arcRecord("http://arc.example/img.gif", "image/gif", image),
      arcRecord("dns:arc.example", "text/dns", "20240611093000\narc.example. 300 IN A 192.0.2.7\n"),
      arcRecord("http://arc.example/old", "text/html", moved),
      arcRecord("https://arc.example/latin", "text/html", page2),
  };
  const std::string labelled =
      "http://arc.example/dir/\t2\ta\thref\thttp://arc.example/dir/one.html\n"
      "http://arc.example/dir/\t3\timg\tsrc\thttp://arc.example/i.png\n"
      "http://arc.example/old\t0\thttp\tlocation\thttp://arc.example/new/\n"
      "https://arc.example/latin\t1\ta\thref\thttps://arc.example/caf%E9.html\n";
  // Version 2's URL line: five fields more before the length.
  const std::string v2 = "http://arc.example/v2 192.0.2.7 20240611093000 text/html 200 - - 0 hand.arc " +
                         std::to_string(page1.size()) + "\n" + page1 + "\n";
  std::vector<std::string> members;
  // Each record is compressed alone, so the joined result is a run of gzip members, not one
  // stream.
  for (const std::string& r : records) members.push_back(gzipMember(r));
  struct Row {
    const char* what;
    std::string archive;
    std::vector<std::string> options;
    std::string out;
  };
  // In the -j row the expected offset is the size of the file header record, because the redirect
  // starts right after it.
  const std::vector<Row> rows = {
      {"plain, -l", joined(records), {"-l"}, labelled},
      {"gzip record by record, as .arc.gz files hold them", joined(members), {"-l"}, labelled},
      {"-b reads each page in its HTTP header's encoding",
       joined(records),
       {"-b"},
       "http://arc.example/dir/one.html\nhttp://arc.example/i.png\nhttp://arc.example/new/\n"
       "https://arc.example/caf%C3%A9.html\n"},
      {"a version 2 line",
       arcFileRecord("hand.arc") + v2,
       {},
       "http://arc.example/one.html\nhttp://arc.example/i.png\n"},
      {"-j: the line's date as a WARC-Date, no record id",
       arcFileRecord("hand.arc") + arcRecord("http://arc.example/old", "text/html", moved),
       {"-j"},
       "{\"uri\":\"http://arc.example/old\",\"date\":\"2024-06-11T09:30:00Z\",\"status\":301,\"offset\":" +
           std::to_string(arcFileRecord("hand.arc").size()) +
           ",\"line\":0,\"tag\":\"http\",\"attr\":\"location\",\"url\":\"http://arc.example/new/\","
           "\"value\":\"/new/\",\"ok\":true}\n"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = writeScratchFile("hand-" + std::to_string(n++) + ".arc", r.archive);
    const Reading got = readArchive(path, r.options);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exitCode, 0);
  }
}

TEST(ArchiveFormats, OtherFilesAreNamedAndTheNextFileRead) {
  needTools({"xz", "bzip2", "lz4", "tar", "python3"});
  const std::string record = responseRecord("https://next.example/",
                                            httpResponse("200 OK", {"Content-Type: text/html"}, "<a href=\"n.html\">"));
  const std::string plain = writeScratchFile("next.warc", record);
  const std::string dir = scratchDir();
  const std::string q = shellQuote(plain);
  // Working inside the scratch directory lets tar and zip store the bare file name. The Python
  // code has single quotes of its own, which shellQuote escapes.
  ASSERT_EQ(shell("cd " + shellQuote(dir) + " && xz -c " + q + " > a.warc.xz && bzip2 -c " + q +
                  " > a.warc.bz2 && lz4 -q -c " + q + " > a.warc.lz4 && tar cf a.tar next.warc && python3 -c " +
                  shellQuote("import zipfile; zipfile.ZipFile('a.zip', 'w').write('next.warc')"))
                .exitCode,
            0);
  const std::string html = writeScratchFile("page.html", "<!DOCTYPE html>\n<a href=\"x.html\">\n");
  struct Row {
    std::string file;
    std::string what;
  };
  const std::vector<Row> rows = {
      {dir + "/a.warc.xz", "an xz-compressed file, not a web archive"},
      {dir + "/a.warc.bz2", "a bzip2-compressed file, not a web archive"},
      {dir + "/a.warc.lz4", "an lz4-compressed file, not a web archive"},
      {dir + "/a.tar", "a tar file, not a web archive"},
      {dir + "/a.zip", "a zip file, not a web archive"},
      {html, "not a web archive (no WARC or ARC header at offset 0)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // The foreign file comes first, so the link from the second file shows that reading went on
    // after the error.
    const ProgramRun run = runProgram({kQvlinks, "-W", r.file, plain});
    EXPECT_EQ(run.err, "qvlinks: " + r.file + ": " + r.what + "\n");
    EXPECT_EQ(run.out, "https://next.example/n.html\n");
    // The good second file doesn't clear the failure of the first.
    EXPECT_EQ(run.exitCode, 74);
  }
}

}  // namespace
