// Real archives from a real client: wget crawls a small site served on 127.0.0.1 and writes
// it both as a WARC file and as a mirror. qvlinks -W on the archive must give the records a
// run over the mirror gives, each page against its own address; and GNU parallel runs it
// over a folder of archives, on this host as on many.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;
const std::string kServer = std::string(QV_SOURCE_DIR) + "/tests/warc/site_server.py";

// The pages of the site as wget names them in its mirror, below host:port/.
const std::vector<std::string> kMirrorPages = {"index.html",      "docs/a.html",      "docs/b.html",
                                               "docs/b.html?x=1", "docs/spaced.html", "chunked.html",
                                               "gzip.html",       "latin.html",       "sniffed"};

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun shell(const std::string& script) { return runProgram({"/bin/sh", "-c", script}); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each page's records, by the page's address: labelled records split at their first tab.
using PageRecords = std::map<std::string, std::vector<std::string>>;

// The site, served for the whole suite of this file by a process of its own.
class SiteCrawl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"wget", "parallel"}) {
      ASSERT_EQ(shell(std::string("command -v ") + tool).exitCode, 0)
          << tool << " is not installed; `sh scripts/install-deps test` installs it";
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      // The server ends with this process, however it ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl("/usr/bin/python3", "python3", kServer.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string first;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    ASSERT_FALSE(first.empty()) << "the site's server did not start";
    port_ = first;
    host_ = "127.0.0.1:" + port_;
    dir_ = scratchDir() + "/crawl";
    // One crawl writes the archive gzip record by record, as by default; one writes it plain.
    for (const char* kind : {"gzip", "plain"}) {
      const std::string compression = std::string(kind) == "plain" ? " --no-warc-compression" : "";
      const ProgramRun run =
          shell("mkdir -p " + shellQuote(dir_) + " && cd " + shellQuote(dir_) +
                " && wget -q --recursive --level=inf --no-parent -e robots=off --compression=auto" + compression +
                " --warc-file=site-" + kind + " -P mirror-" + kind + " http://" + host_ + "/");
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
  }

  static void TearDownTestSuite() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = 0;
    }
  }

  static std::string archive(const char* kind) {
    return dir_ + "/site-" + kind + (std::string(kind) == "plain" ? ".warc" : ".warc.gz");
  }

  // Labelled records grouped by page; the same page fetched twice must give the same records.
  static PageRecords byPage(const std::string& out, const std::string& addressPrefix, bool indexIsRoot) {
    PageRecords pages;
    std::string current;
    std::vector<std::string> group;
    auto close = [&] {
      if (current.empty()) return;
      auto found = pages.find(current);
      if (found == pages.end()) {
        pages[current] = group;
      } else {
        EXPECT_EQ(found->second, group) << current << " fetched twice gives other records";
      }
      group.clear();
    };
    for (const std::string& line : lines(out)) {
      const size_t tab = line.find('\t');
      std::string page = addressPrefix + line.substr(0, tab);
      if (indexIsRoot && page.size() >= 10 && page.compare(page.size() - 10, 10, "index.html") == 0) {
        page.resize(page.size() - 10);
      }
      if (page != current) {
        close();
        current = page;
      }
      group.push_back(line.substr(tab + 1));
    }
    close();
    return pages;
  }

  static pid_t server_;
  static std::string port_;
  static std::string host_;
  static std::string dir_;
};

pid_t SiteCrawl::server_ = 0;
std::string SiteCrawl::port_;
std::string SiteCrawl::host_;
std::string SiteCrawl::dir_;

TEST_F(SiteCrawl, TheArchiveGivesTheMirrorsRecords) {
  std::string names;
  for (const std::string& p : kMirrorPages) names += " " + shellQuote(host_ + "/" + p);
  const ProgramRun mirror =
      shell("cd " + shellQuote(dir_ + "/mirror-gzip") + " && " + shellQuote(kQvlinks) + " -R -l -P http://" + names);
  ASSERT_EQ(mirror.exitCode, 0) << mirror.err;
  const ProgramRun warc = runProgram({kQvlinks, "-W", "-l", archive("gzip")});
  ASSERT_EQ(warc.exitCode, 0) << warc.err;
  EXPECT_EQ(warc.err, "");

  // The redirect exists only in the archive: wget saved what it led to under the old name.
  std::string archived;
  std::vector<std::string> redirects;
  for (const std::string& line : lines(warc.out)) {
    if (line.find("\thttp\tlocation\t") != std::string::npos) {
      redirects.push_back(line);
    } else {
      archived += line + "\n";
    }
  }
  const std::string site = "http://" + host_ + "/";
  EXPECT_EQ(redirects, std::vector<std::string>{site + "old\t0\thttp\tlocation\t" + site + "docs/a.html"});

  // wget saved / and /index.html as one file: the archive holds both, with the same records.
  const PageRecords fromArchive = byPage(archived, "", true);
  const PageRecords fromMirror = byPage(mirror.out, "http://", true);
  EXPECT_EQ(fromArchive, fromMirror);
  // Every page of the mirror gave records; what is no page (text, script, style, image) gave none.
  EXPECT_EQ(fromMirror.size(), kMirrorPages.size());
  EXPECT_EQ(warc.out.find("not-a-link.html"), std::string::npos);
  EXPECT_EQ(warc.out.find("js.html"), std::string::npos);
  // The chunked and the gzip-encoded pages are read through their coding.
  EXPECT_EQ(fromArchive.count(site + "chunked.html"), 1u);
  EXPECT_EQ(fromArchive.count(site + "gzip.html"), 1u);
}

TEST_F(SiteCrawl, PlainAndGzipArchivesGiveTheSameRecords) {
  const ProgramRun gzip = runProgram({kQvlinks, "-W", "-l", archive("gzip")});
  const ProgramRun plain = runProgram({kQvlinks, "-W", "-l", archive("plain")});
  EXPECT_EQ(plain.out, gzip.out);
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_FALSE(gzip.out.empty());
  // And through standard input.
  ProgramInput input;
  input.stdinPath = archive("gzip");
  EXPECT_EQ(runProgram({kQvlinks, "-W", "-l", "-"}, input).out, gzip.out);
}

// -j on the crawl's archives, plain and gzip: every line parses with jq and Python's json, the
// fields are -l's, and each record's offset is where its record begins.
TEST_F(SiteCrawl, JsonLinesOfTheArchives) {
  for (const char* kind : {"plain", "gzip"}) {
    SCOPED_TRACE(kind);
    const std::string json = dir_ + "/site-" + kind + ".jsonl";
    const std::string tsv = dir_ + "/site-" + kind + ".tsv";
    for (const std::string& options : {std::string("-W"), std::string("-W -b")}) {
      SCOPED_TRACE(options);
      ASSERT_EQ(
          shell(shellQuote(kQvlinks) + " " + options + " -j " + shellQuote(archive(kind)) + " > " + shellQuote(json))
              .exitCode,
          0);
      ASSERT_EQ(
          shell(shellQuote(kQvlinks) + " " + options + " -l " + shellQuote(archive(kind)) + " > " + shellQuote(tsv))
              .exitCode,
          0);
      const ProgramRun jq = shell("jq -c . < " + shellQuote(json) + " | wc -l");
      EXPECT_EQ(jq.err, "");
      EXPECT_EQ(jq.out, shell("wc -l < " + shellQuote(json)).out);
      for (const char* check : {"parse", "like-labels", "seek"}) {
        SCOPED_TRACE(check);
        const std::string against = std::string(check) == "seek" ? archive(kind) : tsv;
        std::vector<std::string> args = {QV_PYTHON_PATH, QV_JSON_LINES_PATH, check, json};
        if (std::string(check) != "parse") args.push_back(against);
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
      }
      // wget writes every record's date and ID; the redirect and the pages carry their status.
      const ProgramRun fields =
          shell("jq -r '[(.date | type), (.record | type), .status] | @tsv' < " + shellQuote(json) + " | sort -u");
      EXPECT_EQ(fields.out, "string\tstring\t200\nstring\tstring\t301\n");
    }
  }
}

// The recipe of the README and the manual page: one process per archive with GNU parallel,
// on this host, and in the form for many hosts with ":" (parallel's name for this one).
TEST_F(SiteCrawl, ParallelOverAFolderOfArchives) {
  const std::string crawls = dir_ + "/crawls";
  ASSERT_EQ(shell("mkdir -p " + shellQuote(crawls) + " && cp " + shellQuote(archive("gzip")) + " " +
                  shellQuote(crawls + "/a.warc.gz") + " && cp " + shellQuote(archive("plain")) + " " +
                  shellQuote(crawls + "/b.warc") + " && cp " + shellQuote(archive("gzip")) + " " +
                  shellQuote(crawls + "/c.warc.gz"))
                .exitCode,
            0);
  const ProgramRun one =
      shell("cd " + shellQuote(crawls) + " && " + shellQuote(kQvlinks) + " -W -l a.warc.gz b.warc c.warc.gz | sort");
  ASSERT_FALSE(one.out.empty());
  const std::string path = "PATH=" + shellQuote(kQvlinks.substr(0, kQvlinks.rfind('/'))) + ":$PATH; ";
  const ProgramRun local = shell("cd " + shellQuote(crawls) + " && " + path +
                                 "find . -name '*.warc*' -print0 | parallel -0 --will-cite qvlinks -W -l {} | sort");
  EXPECT_EQ(local.out, one.out) << local.err;
  const ProgramRun hosts = shell("cd " + shellQuote(crawls) + " && " + path +
                                 "find . -name '*.warc*' -print0 | parallel -0 --will-cite --sshlogin 2/: "
                                 "--transferfile {} --cleanup qvlinks -W -l {} | sort");
  EXPECT_EQ(hosts.out, one.out) << hosts.err;
}

}  // namespace
