// qvlinks -j as the programs that read its records read them: every line through jq and
// through Python's json, and each record's fields those of -l's record for the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/warc_builder.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;
const std::string kChecker = QV_JSON_LINES_PATH;

std::string shellWord(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun shell(const std::string& script) { return runProgram({"/bin/sh", "-c", script}); }

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += " " + shellWord(w);
  return out;
}

// Runs qvlinks in dir with -j and with -l, the same other options and files; holds the
// JSON records to jq, to Python's json and to the labelled records. The JSON file's path.
std::string expectJsonLikeLabels(const std::string& dir, const std::vector<std::string>& options,
                                 const std::vector<std::string>& files, const std::string& name) {
  const std::string json = scratchDir() + "/" + name + ".jsonl";
  const std::string tsv = scratchDir() + "/" + name + ".tsv";
  const std::string cd = "cd " + shellWord(dir) + " && " + shellWord(kQvlinks) + joined(options);
  const ProgramRun j = shell(cd + " -j" + joined(files) + " > " + shellWord(json));
  const ProgramRun l = shell(cd + " -l" + joined(files) + " > " + shellWord(tsv));
  EXPECT_EQ(j.exitCode, l.exitCode) << j.err;
  EXPECT_EQ(j.err, l.err);
  // jq reads every line as one value, and writes one line for each.
  const ProgramRun jq = shell("jq -c . < " + shellWord(json) + " | wc -l; wc -l < " + shellWord(json));
  const size_t cut = jq.out.find('\n');
  EXPECT_EQ(jq.exitCode, 0) << jq.err;
  EXPECT_EQ(jq.err, "");
  EXPECT_EQ(jq.out.substr(0, cut + 1), jq.out.substr(cut + 1)) << "jq's lines, then the output's";
  const ProgramRun parsed = runProgram({QV_PYTHON_PATH, kChecker, "parse", json});
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  const ProgramRun same = runProgram({QV_PYTHON_PATH, kChecker, "like-labels", json, tsv});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, parsed.out);
  EXPECT_NE(parsed.out, "0\n") << "no records";
  return json;
}

// The ways of reading a page, each one run of the same files.
const std::vector<std::vector<std::string>> kModes = {
    {},
    {"-a", "-s"},
    {"-G", "https://example.org/docs/"},
    {"-R"},
    {"-R", "-G", "https://example.org/docs/"},
    {"-R", "-a", "-P", "https://example.org"},
    {"-b"},
    {"-b", "-G", "https://example.org/docs/"},
};

TEST(JsonRecords, TheDocumentationCorpus) {
  const std::string dir = scratchDir() + "/json-corpus";
  ASSERT_EQ(shell("mkdir -p " + shellWord(dir)).exitCode, 0);
  const ProgramRun made = runProgram({QV_GEN_PATH, "docs", dir + "/docs.html", "2000000"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  int n = 0;
  for (const auto& mode : kModes) {
    SCOPED_TRACE(joined(mode));
    expectJsonLikeLabels(dir, mode, {"docs.html"}, "corpus-" + std::to_string(n++));
  }
}

// Bytes that are no UTF-8, controls, NUL, quotes and backslashes, in values and in the file's name.
const char kHostileBytes[] =
    "<a href=\"a\0b\">\n"
    "<a href='q\"uote\\back\\\\'>\n"
    "<a href=\"tab\there\nline\rcr\">\n"
    "<a href=\"\xff\xfe\xc3\x28\xe2\x82\xf0\x9f\x98\">\n"
    "<a href=\"ctl\x01\x1f\x7f\x08\x0c\">\n"
    "<img src=\"ok\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\">\n"
    "<a href=\"&quot;&amp;&#0;&#x80;&#xD800;&#x1F600;\\\">\n"
    "<a href=un\xed\xa0\x80quoted\xc0\xaf>\n"
    "<base href=\"http://b.example/\xff/\"><a href=\"\\\\x\" ping=\"p\x01 q\xe0\x80\">\n"
    "<img srcset=\"\xf4\x90\x80\x80 1x, \\\" 2x\">\n";
const std::string kHostilePage(kHostileBytes, sizeof kHostileBytes - 1);
const std::string kHostileName = "h\xff\x01\"\\ q.html";

TEST(JsonRecords, AHostilePage) {
  const std::string dir = scratchDir() + "/json-hostile";
  ASSERT_EQ(shell("mkdir -p " + shellWord(dir)).exitCode, 0);
  writeScratchFile("json-hostile/" + kHostileName, kHostilePage);
  int n = 0;
  for (const auto& mode : kModes) {
    SCOPED_TRACE(joined(mode));
    const std::string json = expectJsonLikeLabels(dir, mode, {kHostileName}, "hostile-" + std::to_string(n++));
    if (mode.empty()) {
      // Before the base tag each link is its value as it was read.
      const ProgramRun differ = shell("jq -c 'select(.line < 9 and .url != .value)' < " + shellWord(json));
      EXPECT_EQ(differ.out, "");
    }
  }
  // The name, the controls and the bad bytes as Python reads them too.
  const ProgramRun first =
      shell("cd " + shellWord(dir) + " && " + shellWord(kQvlinks) + " -j " + shellWord(kHostileName) + " | head -n 1");
  EXPECT_EQ(first.out,
            "{\"file\":\"h\xEF\xBF\xBD\\u0001\\\"\\\\ q.html\",\"line\":1,\"tag\":\"a\",\"attr\":\"href\","
            "\"url\":\"a\",\"value\":\"a\"}\n");
}

// Values the URL parser turns away: ok is false exactly where -l marks the attribute.
TEST(JsonRecords, ValuesTheUrlParserRejects) {
  const std::vector<std::string> rejected = {"http://[::1",    "https://exa mple.org/", "http://a b/",
                                             "http://%zz/",    "https://[1:2]/",        "http://1.2.3.4.5/",
                                             "http://[::1]x/", "https://0x100000000/",  "http://a%00b/"};
  std::string page = "<a href=fine.html>\n";
  for (const std::string& value : rejected) page += "<a href=\"" + value + "\">\n";
  const std::string dir = scratchDir() + "/json-rejected";
  ASSERT_EQ(shell("mkdir -p " + shellWord(dir)).exitCode, 0);
  writeScratchFile("json-rejected/page.html", page);
  int n = 0;
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {"-R"}, {"-R", "-G", "https://example.org/"}, {"-b", "-G", "https://example.org/"}}) {
    SCOPED_TRACE(joined(mode));
    const std::string json = expectJsonLikeLabels(dir, mode, {"page.html"}, "rejected-" + std::to_string(n++));
    const ProgramRun counts = shell("jq -c .ok < " + shellWord(json) + " | sort | uniq -c | tr -s ' '");
    EXPECT_EQ(counts.out, " " + std::to_string(rejected.size()) + " false\n 1 true\n");
  }
}

// A hostile page in an archive, and a redirect: the URI with its bad bytes, the record's
// headers, and each record's offset that of the record it came in.
TEST(JsonRecords, AHostilePageInAnArchive) {
  const std::string dir = scratchDir() + "/json-archive";
  ASSERT_EQ(shell("mkdir -p " + shellWord(dir)).exitCode, 0);
  const std::string uri = "http://h.example/\xff\"q\\/";
  const std::vector<std::string> records = {
      warcRecord({"WARC-Type: warcinfo", "WARC-Record-ID: <urn:uuid:00000000-0000-0000-0000-000000000000>"},
                 "software: by hand\r\n"),
      warcRecord({"WARC-Type: resource", "WARC-Target-URI: " + uri, "WARC-Date: 2024-05-01T10:00:00Z",
                  "WARC-Record-ID: <urn:uuid:11111111-1111-1111-1111-111111111111>", "Content-Type: text/html"},
                 kHostilePage),
      warcRecord({"WARC-Type: response", "WARC-Target-URI: <http://h.example/old>", "WARC-Date: 2024-05-01T10:00:01Z",
                  "WARC-Record-ID: <urn:uuid:22222222-2222-2222-2222-222222222222>",
                  "Content-Type: application/http; msgtype=response"},
                 httpResponse("301 Moved", {"Location: /new\"\xff"}, "")),
      responseRecord("http://h.example/page", httpResponse("200 OK", {"Content-Type: text/html"}, kHostilePage)),
  };
  std::string plain;
  for (const std::string& r : records) plain += r;
  writeScratchFile("json-archive/plain.warc", plain);
  writeScratchFile("json-archive/each.warc.gz", gzipEach(records));
  for (const char* archive : {"plain.warc", "each.warc.gz"}) {
    SCOPED_TRACE(archive);
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{{"-W"}, {"-W", "-b"}}) {
      SCOPED_TRACE(joined(mode));
      const std::string json =
          expectJsonLikeLabels(dir, mode, {archive}, std::string("archive-") + archive + mode.back());
      const ProgramRun seek = runProgram({QV_PYTHON_PATH, kChecker, "seek", json, dir + "/" + archive});
      EXPECT_EQ(seek.exitCode, 0) << seek.err;
      const ProgramRun redirect =
          shell("jq -c 'select(.tag == \"http\") | [.status, .line, .url, .ok]' < " + shellWord(json));
      EXPECT_EQ(redirect.out, "[301,0,\"http://h.example/new%22%FF\",true]\n");
      // A resource record carries no HTTP status; every record names its date and ID, or has none.
      const ProgramRun fields = shell("jq -c '[.status, .date, .record]' < " + shellWord(json) + " | sort -u");
      EXPECT_EQ(fields.out,
                "[200,\"2026-01-01T00:00:00Z\",\"<urn:uuid:00000000-0000-4000-8000-000000000001>\"]\n"
                "[301,\"2024-05-01T10:00:01Z\",\"<urn:uuid:22222222-2222-2222-2222-222222222222>\"]\n"
                "[null,\"2024-05-01T10:00:00Z\",\"<urn:uuid:11111111-1111-1111-1111-111111111111>\"]\n");
    }
  }
}

}  // namespace
