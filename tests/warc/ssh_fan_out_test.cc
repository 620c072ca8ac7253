// The fan-out recipes of the README and the manual over a real ssh hop: an sshd of the test's
// own on 127.0.0.1 stands for two hosts, each on a port of its own with a folder of its own,
// so that a page or an archive reaches a run only by GNU parallel's transfer, and comes back
// only by its return. The records, sorted, are one local run's, every one whole.
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/warc_builder.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;
const std::string kSourceDir = QV_SOURCE_DIR;
const std::string kChecker = QV_JSON_LINES_PATH;
const std::string kSshd = QV_SSHD_PATH;

std::string shellWord(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun shell(const std::string& script) { return runProgram({"/bin/sh", "-c", script}); }

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The README's ```sh block that holds marker.
std::string readmeBlock(const std::string& marker) {
  const std::string readme = readWhole(kSourceDir + "/README.md");
  const size_t at = readme.find(marker);
  if (at == std::string::npos) return "";
  const size_t open = readme.rfind("```sh\n", at);
  return readme.substr(open + 6, readme.find("```", at) - open - 6);
}

// The manual's .nf block that holds marker, as a reader copies it: roff's escapes undone.
std::string manualBlock(const std::string& marker) {
  const std::string page = readWhole(kSourceDir + "/man/qvlinks.1");
  std::string plain;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (page.compare(i, 4, "\\(aq") == 0) {
      plain += '\'';
      i += 3;
    } else if (page.compare(i, 2, "\\e") == 0) {
      plain += '\\';
      ++i;
    } else {
      plain += page[i];
    }
  }
  const size_t at = plain.find(marker);
  if (at == std::string::npos) return "";
  const size_t open = plain.rfind(".nf\n", at) + 4;
  return plain.substr(open, plain.find(".fi\n", at) - open);
}

// A port on 127.0.0.1 that nothing listens on now.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return 0;
  }
  close(fd);
  return ntohs(address.sin_port);
}

// host1 and host2: one sshd, a port each, each session in its host's own folder with qvlinks
// on its PATH, as if installed there. Keys, configuration and folders in the scratch directory.
class SshHosts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"ssh", "ssh-keygen", "parallel", "rsync", "jq"}) {
      ASSERT_EQ(shell(std::string("command -v ") + tool).exitCode, 0)
          << tool << " is not installed; `sh scripts/install-deps test` installs it";
    }
    ASSERT_EQ(access(kSshd.c_str(), X_OK), 0) << kSshd << ": `sh scripts/install-deps test` installs openssh-server";
    dir_ = scratchDir() + "/ssh";
    const std::string d = shellWord(dir_);
    ASSERT_EQ(shell("mkdir -p " + d + "/bin " + d + "/host1 " + d + "/host2 " + d + "/local && ln -sf " +
                    shellWord(kQvlinks) + " " + d + "/bin/qvlinks && ssh-keygen -q -t ed25519 -N '' -f " + d +
                    "/host_key && ssh-keygen -q -t ed25519 -N '' -f " + d + "/user_key && cp " + d + "/user_key.pub " +
                    d + "/authorized_keys")
                  .exitCode,
              0);
    const int ports[2] = {freePort(), freePort()};
    ASSERT_TRUE(ports[0] && ports[1] && ports[0] != ports[1]);
    std::string sshd = "HostKey " + dir_ + "/host_key\nPidFile none\nAuthorizedKeysFile " + dir_ +
                       "/authorized_keys\nAuthenticationMethods publickey\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                       // The scratch folder is nobody's home, and no PAM stack is set up for this sshd.
                       "StrictModes no\nUsePAM no\n"
                       // Both hosts' 16 runs at once, each with its transfers.
                       "MaxStartups 1000\nMaxSessions 1000\n";
    for (int port : ports) sshd += "ListenAddress 127.0.0.1:" + std::to_string(port) + "\n";
    std::string client;
    std::string known;
    for (int h = 0; h < 2; ++h) {
      const std::string host = "host" + std::to_string(h + 1);
      const std::string port = std::to_string(ports[h]);
      // Each session counted, so that the test sees both hosts used.
      sshd += "Match LocalPort " + port + "\n  ForceCommand echo >> " + dir_ + "/" + host + ".sessions; PATH=" + dir_ +
              "/bin:$PATH; export PATH; cd " + dir_ + "/" + host + " && eval \"$SSH_ORIGINAL_COMMAND\"\n";
      client += "Host " + host + "\n  HostName 127.0.0.1\n  Port " + port + "\n";
      known += std::string(h ? "," : "") + "[127.0.0.1]:" + port;
    }
    const std::string user = shell("id -un").out;
    client += "Host *\n  User " + user.substr(0, user.find('\n')) + "\n  IdentityFile " + dir_ +
              "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + dir_ +
              "/known_hosts\n  StrictHostKeyChecking yes\n  BatchMode yes\n  LogLevel ERROR\n";
    std::ofstream(dir_ + "/sshd_config") << sshd;
    std::ofstream(dir_ + "/ssh_config") << client;
    std::ofstream(dir_ + "/known_hosts") << known << " " << readWhole(dir_ + "/host_key.pub");
    // Run as root, sshd wants its privilege separation folder, which the package's service makes.
    if (geteuid() == 0) {
      ASSERT_EQ(shell("mkdir -p /run/sshd").exitCode, 0);
    }
    ASSERT_EQ(shell(kSshd + " -t -f " + d + "/sshd_config").exitCode, 0) << "the sshd_config does not hold";

    sshd_ = fork();
    ASSERT_GE(sshd_, 0);
    if (sshd_ == 0) {
      // sshd ends with this process, however it ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string log = dir_ + "/sshd.log";
      freopen(log.c_str(), "w", stderr);
      execl(kSshd.c_str(), kSshd.c_str(), "-D", "-e", "-f", (dir_ + "/sshd_config").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    environment_ = "PARALLEL_SSH=" + shellWord("ssh -F " + dir_ + "/ssh_config") + "; HOME=" + d +
                   "/local; export PARALLEL_SSH HOME\n";
    ASSERT_EQ(shell("mkdir -p " + d + "/local/.parallel && touch " + d + "/local/.parallel/will-cite").exitCode, 0);
    bool up = false;
    for (int tries = 0; tries < 100 && !up; ++tries) {
      up = shell(environment_ + "$PARALLEL_SSH host1 true && $PARALLEL_SSH host2 true").exitCode == 0;
      if (!up) usleep(50000);
    }
    ASSERT_TRUE(up) << "sshd did not answer: " << readWhole(dir_ + "/sshd.log");
  }

  static void TearDownTestSuite() {
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
      sshd_ = 0;
    }
  }

  void SetUp() override {
    // A set-up that could not start sshd has said why; the recipes cannot run without it.
    if (!sshd_) FAIL() << "no sshd running";
    ASSERT_EQ(shell("rm -f " + shellWord(dir_) + "/host*.sessions").exitCode, 0);
  }

  // Runs a recipe in the local folder, as a user runs it: qvlinks is on the hosts' PATH only.
  static ProgramRun runRecipe(const std::string& recipe) {
    return shell(environment_ + "cd " + shellWord(dir_ + "/local") + "\n" + recipe);
  }

  // Both hosts ran some of the jobs; neither keeps a file of them.
  static void expectBothHostsUsedAndCleaned() {
    for (const char* host : {"host1", "host2"}) {
      SCOPED_TRACE(host);
      EXPECT_FALSE(readWhole(dir_ + "/" + host + ".sessions").empty()) << "no session";
      const ProgramRun left = shell("cd " + shellWord(dir_ + "/" + host) + " && find . -type f | head");
      EXPECT_EQ(left.out, "") << "left behind on the host";
    }
  }

  // Every line is a JSON object, to jq and to Python's json.
  static void expectWholeJsonLines(const std::string& path) {
    const ProgramRun parsed = runProgram({QV_PYTHON_PATH, kChecker, "parse", path});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
    const ProgramRun jq = shell("jq -c . < " + shellWord(path) + " | wc -l");
    EXPECT_EQ(jq.err, "");
    EXPECT_EQ(jq.out, shell("wc -l < " + shellWord(path)).out) << "jq's lines are not the file's";
  }

  // The hosts' shells may say what they like (a login script's noise); neither parallel nor
  // qvlinks may complain.
  static void expectNoComplaints(const std::string& err) {
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      EXPECT_NE(line.rfind("parallel:", 0), 0u) << line;
      EXPECT_NE(line.rfind("qvlinks", 0), 0u) << line;
    }
  }

  static pid_t sshd_;
  static std::string dir_;
  static std::string environment_;
};

pid_t SshHosts::sshd_ = 0;
std::string SshHosts::dir_;
std::string SshHosts::environment_;

TEST_F(SshHosts, ArchivesSentAndTheirRecordsReturned) {
  const std::string marker = "--return {}.jsonl";
  const std::string recipe = readmeBlock(marker);
  ASSERT_NE(recipe, "") << "the README has no recipe with " << marker;
  EXPECT_EQ(manualBlock(marker), recipe) << "the manual's recipe is not the README's";
  ASSERT_NE(recipe.find("--sshlogin 16/host1,16/host2"), std::string::npos) << recipe;

  // Archives plain and compressed, many pages each, with their redirects.
  const std::string crawls = dir_ + "/local/crawls";
  ASSERT_EQ(shell("rm -rf " + shellWord(crawls) + " && mkdir -p " + shellWord(crawls)).exitCode, 0);
  std::string names;
  for (int a = 0; a < 12; ++a) {
    std::vector<std::string> records;
    for (int p = 0; p < 40; ++p) {
      const std::string site = "http://h" + std::to_string(a) + ".example/";
      std::string page;
      for (int k = 0; k < 30; ++k) page += "<a href='p" + std::to_string(k) + std::string(k * 7, 'x') + ".html'>\n";
      records.push_back(responseRecord(site + "d/" + std::to_string(p) + "/",
                                       httpResponse("200 OK", {"Content-Type: text/html"}, page)));
      if (p % 10 == 0) {
        records.push_back(responseRecord(site + "old" + std::to_string(p),
                                         httpResponse("302 Found", {"Location: /d/" + std::to_string(p) + "/"}, "")));
      }
    }
    const bool gzip = a % 2 == 0;
    const std::string name = "a" + std::to_string(a) + (gzip ? ".warc.gz" : ".warc");
    std::string plain;
    for (const std::string& r : records) plain += r;
    std::ofstream(crawls + "/" + name, std::ios::binary) << (gzip ? gzipEach(records) : plain);
    names += " " + name;
  }
  const ProgramRun once = shell("cd " + shellWord(crawls) + " && " + shellWord(kQvlinks) + " -W -j" + names);
  ASSERT_EQ(once.exitCode, 0) << once.err;

  const ProgramRun run = runRecipe(recipe);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  expectNoComplaints(run.err);
  const std::string links = dir_ + "/local/links.jsonl";
  expectWholeJsonLines(links);
  const std::vector<std::string> fanned = sortedLines(readWhole(links));
  const std::vector<std::string> local = sortedLines(once.out);
  EXPECT_EQ(fanned.size(), 12u * (40 * 30 + 4));
  EXPECT_TRUE(fanned == local) << fanned.size() << " records, one run gives " << local.size();
  expectBothHostsUsedAndCleaned();
}

TEST_F(SshHosts, PagesSentAndTheirRecordsWrittenBack) {
  const std::string marker = "qvlinks -j {} > links.jsonl";
  const std::string recipe = readmeBlock(marker);
  ASSERT_NE(recipe, "") << "the README has no recipe with " << marker;
  EXPECT_EQ(manualBlock(marker), recipe) << "the manual's recipe is not the README's";
  ASSERT_NE(recipe.find("--sshlogin 16/host1,16/host2"), std::string::npos) << recipe;

  // Pages with links of many lengths, a base tag in each.
  const std::string site = dir_ + "/local/site";
  ASSERT_EQ(shell("rm -rf " + shellWord(site)).exitCode, 0);
  for (int d = 0; d < 4; ++d) {
    const std::string folder = site + "/d" + std::to_string(d);
    ASSERT_EQ(shell("mkdir -p " + shellWord(folder)).exitCode, 0);
    for (int i = 0; i < 8; ++i) {
      std::string page = "<base href=../b" + std::to_string(i % 7) + "/>\n";
      for (int k = 0; k < 12; ++k) {
        page += "<a href='p" + std::to_string(d) + "-" + std::to_string(i) + "-" +
                std::string(1 + (i * 31 + k * 17) % 150, static_cast<char>('a' + k)) + "\"\\.html'>\n";
      }
      std::ofstream(folder + "/p" + std::to_string(i) + ".html") << page;
    }
  }
  const ProgramRun once = shell("cd " + shellWord(dir_ + "/local") + " && find site -name '*.html' -print0 | xargs -0 " +
                                shellWord(kQvlinks) + " -j");
  ASSERT_EQ(once.exitCode, 0) << once.err;

  const ProgramRun run = runRecipe(recipe);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  expectNoComplaints(run.err);
  const std::string links = dir_ + "/local/links.jsonl";
  expectWholeJsonLines(links);
  const std::vector<std::string> fanned = sortedLines(readWhole(links));
  const std::vector<std::string> local = sortedLines(once.out);
  EXPECT_EQ(local.size(), 4u * 8 * 12);
  EXPECT_TRUE(fanned == local) << fanned.size() << " records, one run gives " << local.size();
  expectBothHostsUsedAndCleaned();
}

}  // namespace
