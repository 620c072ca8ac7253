// Many qvlinks runs writing into one pipe or one file at once, as the fan-out recipes of
// the README and the manual run them: no record may be cut into by another run's, so the
// records, sorted, are those of one run over every file, each with all its fields.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;
const std::string kSourceDir = QV_SOURCE_DIR;

std::string shellWord(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun runScript(const std::string& script) { return runProgram({"/bin/sh", "-c", script}); }

// A tree of many pages with many links each, of many lengths, none near PIPE_BUF: each run
// of 256 pages writes many times, and the runs' writes meet in the one output.
void makeTree(const std::string& root) {
  ASSERT_EQ(runScript("rm -rf " + shellWord(root) + " && mkdir -p " + shellWord(root)).exitCode, 0);
  unsigned seed = 7;
  for (int d = 0; d < 8; ++d) {
    const std::string dir = root + "/example.org/d" + std::to_string(d);
    ASSERT_EQ(runScript("mkdir -p " + shellWord(dir)).exitCode, 0);
    for (int i = 0; i < 512; ++i) {
      std::string page = "<base href=../b" + std::to_string(i % 7) + "/>\n";
      for (int k = 0; k < 24; ++k) {
        seed = seed * 1103515245u + 12345u;
        page += "<a href='p" + std::to_string(d) + "-" + std::to_string(i) + "-" + std::to_string(k) + "-" +
                std::string(1 + (seed >> 16) % 160, static_cast<char>('a' + k)) + ".html'>\n";
      }
      std::ofstream(dir + "/p" + std::to_string(i) + ".html") << page;
    }
  }
}

std::vector<std::string> sortedRecords(const std::string& text) {
  std::vector<std::string> records;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      records.push_back(text.substr(start));
      break;
    }
    records.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::sort(records.begin(), records.end());
  return records;
}

// Labelled records: file, line, tag, attribute and link.
void expectWholeRecords(const std::vector<std::string>& records) {
  size_t torn = 0;
  std::string firstTorn;
  for (const std::string& r : records) {
    if (std::count(r.begin(), r.end(), '\t') == 4) continue;
    if (torn++ == 0) firstTorn = r;
  }
  EXPECT_EQ(torn, 0u) << "records without their 5 fields, the first: " << firstTorn.substr(0, 300);
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a README code block that holds `marker`.
std::string readmeBlock(const std::string& marker) {
  const std::string readme = readWhole(kSourceDir + "/README.md");
  const size_t at = readme.find(marker);
  if (at == std::string::npos) return "";
  const size_t open = readme.rfind("```sh\n", at);
  const size_t close = readme.find("```", at);
  return readme.substr(open + 6, close - open - 6);
}

// The manual's lines from the last one holding `first` before the one holding `last`, as a
// reader copies them: roff's escapes undone, each "$ " prompt dropped.
std::string manualLines(const std::string& first, const std::string& last) {
  const std::string page = readWhole(kSourceDir + "/man/qvlinks.1");
  const size_t end = page.find(last);
  if (end == std::string::npos || page.rfind(first, end) == std::string::npos) return "";
  const size_t from = page.rfind('\n', page.rfind(first, end)) + 1;
  const std::string text = page.substr(from, page.find('\n', end) + 1 - from);
  std::string plain;
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (lineStart && text.compare(i, 2, "$ ") == 0) {
      ++i;
    } else if (text.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (text.compare(i, 4, "\\(aq") == 0) {
      plain += '\'';
      i += 3;
    } else if (text.compare(i, 2, "\\e") == 0) {
      plain += '\\';
      ++i;
    } else {
      plain += text[i];
    }
    lineStart = text[i] == '\n';
  }
  return plain;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// qvlinks by its name on PATH, and an nproc that answers 16, so that the recipes run at
// least 8 processes on any machine; parallel's notice is answered in a HOME of the test's.
std::string recipeEnvironment() {
  static const std::string setup = [] {
    const std::string bin = scratchDir() + "/recipe-bin";
    const std::string home = scratchDir() + "/recipe-home";
    const std::string script = "mkdir -p " + shellWord(bin) + " " + shellWord(home + "/.parallel") + " && ln -sf " +
                               shellWord(kQvlinks) + " " + shellWord(bin + "/qvlinks") + " && printf '#!/bin/sh\\necho 16\\n' > " +
                               shellWord(bin + "/nproc") + " && chmod +x " + shellWord(bin + "/nproc") + " && touch " +
                               shellWord(home + "/.parallel/will-cite");
    if (runScript(script).exitCode != 0) ADD_FAILURE() << "could not set up " << bin;
    return "PATH=" + shellWord(bin) + ":\"$PATH\"; HOME=" + shellWord(home) + "; export PATH HOME\n";
  }();
  return setup;
}

// One run over every page of the tree, its records sorted: what every recipe must give.
std::vector<std::string> oneRun(const std::string& dir, const std::string& find, const std::string& options) {
  const ProgramRun run =
      runScript("cd " + shellWord(dir) + " && " + find + " -print0 | xargs -0 " + shellWord(kQvlinks) + " " + options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return sortedRecords(run.out);
}

class FanOut : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    top = scratchDir() + "/fan-out";
    makeTree(top + "/mirror");
    makeTree(top + "/site");
  }
  static std::string top;
};

std::string FanOut::top;

TEST_F(FanOut, TheReadmeRecipeThroughOnePipe) {
  const std::string recipe = readmeBlock("xargs -0 -n 256");
  ASSERT_NE(recipe.find("-P \"$(nproc)\""), std::string::npos) << recipe;
  ASSERT_NE(recipe.find("> links.tsv"), std::string::npos) << recipe;
  const ProgramRun run = runScript(recipeEnvironment() + "cd " + shellWord(top) + "\n" + recipe);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> fanned = sortedRecords(readWhole(top + "/mirror/links.tsv"));
  expectWholeRecords(fanned);
  const std::vector<std::string> once = oneRun(top + "/mirror", "find . -name '*.html'", "-R -l -P https://");
  EXPECT_EQ(once.size(), 8u * 512 * 24);
  EXPECT_TRUE(fanned == once) << fanned.size() << " records, one run gives " << once.size();
}

TEST_F(FanOut, TheManualRecipeThroughOnePipe) {
  const std::string recipe = manualLines("$ find site", "$ xargs");
  ASSERT_NE(recipe.find("-P \"$(nproc)\""), std::string::npos) << recipe;
  const ProgramRun run = runScript(recipeEnvironment() + "cd " + shellWord(top) + "\n" + recipe);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> once = oneRun(top, "find site -name '*.html'", "-R -P https://");
  EXPECT_EQ(once.size(), 8u * 512 * 24);
  EXPECT_TRUE(sortedRecords(run.out) == once) << "one run gives " << once.size() << " records";
}

// GNU parallel on this machine alone: ":" is its name for the local host, where files
// need no transfer (it says so on standard error). On a loaded machine it also warns that
// starting its jobs was slow, which says nothing of the records.
void expectOnlyTransferWarnings(const std::string& err) {
  for (size_t start = 0; start < err.size();) {
    const size_t end = err.find('\n', start);
    const std::string line = err.substr(start, end - start);
    const bool expected = line.rfind("parallel: Warning: --transferfile ignored", 0) == 0 ||
                          line.rfind("parallel: Warning: Starting ", 0) == 0 ||
                          line.rfind("parallel: Warning: Consider adjusting -j", 0) == 0;
    EXPECT_TRUE(expected) << line;
    start = end == std::string::npos ? err.size() : end + 1;
  }
}

TEST_F(FanOut, TheParallelRecipesOnTheLocalHost) {
  ASSERT_EQ(runScript("command -v parallel").exitCode, 0) << "parallel is not installed; `sh scripts/install-deps "
                                                             "test` installs it";
  struct Recipe {
    const char* what;
    std::string text;
    std::string dir;  // where it runs
    std::string find;
    std::string options;
  };
  const Recipe recipes[] = {
      {"the README's", readmeBlock("parallel -0"), top + "/mirror", "find . -name '*.html'", "-R -l -P https://"},
      {"the manual's", manualLines("find site \\-name", "\\-\\-transferfile {}"), top, "find site -name '*.html'",
       "-l"},
  };
  for (const Recipe& r : recipes) {
    SCOPED_TRACE(r.what);
    ASSERT_NE(r.text.find("16/host1,16/host2"), std::string::npos) << r.text;
    const std::string local = replaced(r.text, "16/host1,16/host2", "16/:");
    const ProgramRun run = runScript(recipeEnvironment() + "cd " + shellWord(r.dir) + "\n" + local);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    expectOnlyTransferWarnings(run.err);
    const std::vector<std::string> fanned = sortedRecords(readWhole(r.dir + "/links.tsv"));
    expectWholeRecords(fanned);
    EXPECT_TRUE(fanned == oneRun(r.dir, r.find, r.options)) << fanned.size() << " records";
  }
}

// Runs that each open the one file for appending, and runs that share the shell's opening.
TEST_F(FanOut, ManyRunsAppendingToOneFile) {
  const struct {
    const char* what;
    std::string command;
  } ways[] = {
      {"each run opens the file", "xargs -0 -n 64 -P 16 sh -c 'exec qvlinks -l \"$@\" >> ../shared.tsv' sh"},
      {"the runs share one opening", "xargs -0 -n 64 -P 16 qvlinks -l >> ../shared.tsv"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string shared = top + "/shared.tsv";
    unlink(shared.c_str());
    const ProgramRun run = runScript(recipeEnvironment() + "cd " + shellWord(top + "/mirror") +
                                     " && find . -name '*.html' -print0 | " + way.command);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> appended = sortedRecords(readWhole(shared));
    expectWholeRecords(appended);
    EXPECT_TRUE(appended == oneRun(top + "/mirror", "find . -name '*.html'", "-l")) << appended.size() << " records";
  }
}

// Records longer than the output buffer: to a file each still goes out in one write, so runs
// appending to one file keep even those whole.
TEST_F(FanOut, LongRecordsAppendedWhole) {
  const std::string dir = top + "/long";
  ASSERT_EQ(runScript("mkdir -p " + shellWord(dir)).exitCode, 0);
  for (int p = 0; p < 16; ++p) {
    std::string page;
    for (int k = 0; k < 12; ++k)
      page += "<a href='" + std::to_string(p) + "-" + std::to_string(k) + "-" +
              std::string(70000 + 9000 * k, static_cast<char>('a' + k)) + "'>\n";
    std::ofstream(dir + "/p" + std::to_string(p) + ".html") << page;
  }
  const std::string shared = top + "/long.tsv";
  unlink(shared.c_str());
  const ProgramRun run = runScript(recipeEnvironment() + "cd " + shellWord(dir) +
                                   " && find . -name '*.html' -print0 | xargs -0 -n 1 -P 16 sh -c "
                                   "'exec qvlinks -l \"$@\" >> ../long.tsv' sh");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> appended = sortedRecords(readWhole(shared));
  expectWholeRecords(appended);
  EXPECT_TRUE(appended == oneRun(dir, "find . -name '*.html'", "-l")) << appended.size() << " records";
}

// Records with long pieces written to a file, where a long piece goes out from where the
// program holds it, beside the same records through a pipe, where every byte is copied.
TEST(SharedOutput, LongPiecesReachAFileAsTheyReachAPipe) {
  const std::string run(300000, 'r');
  std::string tabbed;  // under -l each tab is escaped: twelve long runs between escapes
  for (int i = 0; i < 12; ++i) tabbed += run + "\t";
  std::string shortOnes;
  for (int i = 0; i < 5000; ++i) shortOnes += "<a href='s" + std::to_string(i) + "'>";
  struct Shape {
    const char* name;
    std::vector<std::string> options;
    std::string page;
  };
  const std::vector<Shape> shapes = {
      {"one long link", {}, "<a href=first><a href='" + run + "'><a href=last>"},
      {"a long link after a buffer of short ones", {}, shortOnes + "<a href='" + run + "'>" + shortOnes},
      {"long links back to back", {"-0"}, "<a href='" + run + "'><img src='" + run + "x'>"},
      {"twelve long runs between escapes", {"-l"}, "<a href='" + tabbed + "'><a href=after>"},
      // The escapes after the long run fill the buffer while the run still waits in place.
      {"a long run, then escapes past the buffer", {"-l"},
       shortOnes + "<a href='" + run + std::string(200000, '\t') + "x'><a href=after>"},
      {"a long JSON string", {"-j"}, "<a href='" + run + "\"" + run + "'>"},
      {"a long path, query and fragment", {"-R", "-G", "http://h/"},
       "<a href='" + run + "?" + run + "#" + run + "'><a href=after>"},
      {"a long path, query and fragment labelled", {"-R", "-l", "-G", "http://h/"},
       "<a href='" + run + "?" + run + "#" + run + "'><a href=after>"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string path = writeScratchFile("long-pieces.html", shape.page);
    std::vector<std::string> command = {kQvlinks};
    command.insert(command.end(), shape.options.begin(), shape.options.end());
    command.push_back(path);
    ProgramInput toPipe;
    toPipe.digestOutput = true;
    const ProgramRun piped = runProgram(command, toPipe);
    const ProgramRun filed = runProgram(command);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(filed.exitCode, 0);
    EXPECT_GT(filed.out.size(), run.size());
    StreamDigest written;
    addToDigest(written, filed.out.data(), filed.out.size());
    EXPECT_EQ(written.size, piped.outDigest.size);
    EXPECT_TRUE(written == piped.outDigest) << "the file begins: " << filed.out.substr(0, 100);
  }
}

// Each write seen on its own, through a socket that keeps messages apart: at most PIPE_BUF
// bytes, ending at a record's end; only a record longer than that comes in pieces. Labelled
// records are written field by field; a resolved link alone, in one call.
TEST(SharedOutput, EachWriteToAPipeEndsAtARecordsEnd) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<a href='" + std::string(1 + (i * 37) % 300, 'x') + "'>";
  page += "<a href='" + std::string(3 * PIPE_BUF, 'L') + "'><a href=after>";
  page += "<a href='" + std::string(200000, 'M') + "'><a href=end>";
  const std::string path = writeScratchFile("records.html", page);
  const std::vector<std::vector<std::string>> optionSets = {
      {"-l"}, {"-R", "-G", "http://h/"}, {"-b", "-G", "http://h/"}, {"-R", "-0", "-G", "http://h/"}};
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(options[0] + (options.size() > 1 ? " " + options[1] : ""));
    const bool nul = std::find(options.begin(), options.end(), "-0") != options.end();
    const char terminator = nul ? '\0' : '\n';
    std::vector<std::string> command = {kQvlinks};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(path);
    const std::string expected = runProgram(command).out;

    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(kQvlinks.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string got;
    std::string longRecord;  // the pieces of a record longer than PIPE_BUF so far
    size_t writes = 0;
    std::vector<char> message(1 << 20);
    for (;;) {
      const ssize_t n = recv(fds[0], message.data(), message.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ++writes;
      const std::string m(message.data(), static_cast<size_t>(n));
      got += m;
      EXPECT_LE(m.size(), static_cast<size_t>(PIPE_BUF)) << "write " << writes;
      if (m.back() != terminator) {
        longRecord += m;
        continue;
      }
      // The write that ends a long record's pieces begins with the rest of that record.
      if (!longRecord.empty()) {
        EXPECT_EQ(longRecord.find(terminator), std::string::npos) << "write " << writes;
        EXPECT_GT(longRecord.size() + m.find(terminator) + 1, static_cast<size_t>(PIPE_BUF)) << "write " << writes;
        longRecord.clear();
      }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(got == expected) << got.size() << " bytes, want " << expected.size();
    EXPECT_GT(writes, expected.size() / PIPE_BUF);
  }
}

}  // namespace
