// qvlinks writing to standard outputs that a file or pipe test does not reach: a
// non-blocking pipe that fills up, and a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

struct Captured {
  std::string out;
  int exitCode = -1;
};

[[noreturn]] void execQvlinks(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kQvlinks.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads fd to its end, slowly at first so that a pipe fills up behind the reader.
std::string drain(int fd, int slowReads) {
  std::string got;
  char buf[4096];
  for (int reads = 0;; ++reads) {
    if (reads < slowReads) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end, or EIO once a terminal's other side is gone
    }
  }
  return got;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QvlinksStdout, AFullNonBlockingPipeIsWaitedOn) {
  std::string page;
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    page += "<a href=\"/p" + std::to_string(i) + ".html\">";
    expected += "/p" + std::to_string(i) + ".html\n";
  }
  const std::string path = writeScratchFile("nonblocking.html", page);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The flag belongs to the open pipe, so the program inherits it.
  ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execQvlinks({path});
  }
  close(fds[1]);
  const std::string out = drain(fds[0], 200);
  close(fds[0]);
  EXPECT_EQ(waitFor(pid), 0);
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

// Runs qvlinks with a pseudo-terminal as standard output and standard error, as in a
// shell's window, in raw mode so that the terminal changes no byte on the way.
Captured runOnTerminal(const std::vector<std::string>& args) {
  Captured run;
  int master = -1;
  int slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    execQvlinks(args);
  }
  close(slave);
  run.out = drain(master, 0);
  close(master);
  run.exitCode = waitFor(pid);
  return run;
}

TEST(QvlinksStdout, ATerminalSeesControlBytesEscaped) {
  const std::string page = writeScratchFile(
      "terminal.html", std::string("<a href='\x1b]0;title\x07x\x7f'><a href='a\tb\rc\nd\\e'><a href='\x01\x1f ok'>"));
  const std::string one = writeScratchFile("terminal-one.html", "<a href=one>");
  const std::string missing = scratchDir() + "/terminal-missing.html";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "PAGE" stands for the page above, "ONE" and "MISSING" for the two files
    std::string out;                // standard output and standard error, as the terminal shows them
    int exitCode = 0;
  };
  const std::vector<Case> cases = {
      {"links", {"PAGE"}, "\\x1B]0;title\\x07x\\x7F\na\\x09b\\x0Dc\nd\\e\n\\x01\\x1F ok\n"},
      {"labelled records escape their own bytes first", {"-l", "PAGE"},
       page + "\t1\ta\thref\t\\x1B]0;title\\x07x\\x7F\n" + page + "\t1\ta\thref\ta\\tb\\rc\\nd\\\\e\n" + page +
           "\t2\ta\thref\t\\x01\\x1F ok\n"},
      {"the base too", {"-G", "http://\x1b[2J", "PAGE"}, "http://\\x1B[2J/\\x1B]0;title\\x07x\\x7F\n"
       "http://\\x1B[2J/a\\x09b\\x0Dc\nd\\e\nhttp://\\x1B[2J/\\x01\\x1F ok\n"},
      {"NUL-terminated records keep their NUL", {"-0", "PAGE"},
       std::string("\\x1B]0;title\\x07x\\x7F\0a\\x09b\\x0Dc\nd\\e\0\\x01\\x1F ok\0", 50)},
      // Each record reaches the terminal as it ends, ahead of a later file's message.
      {"records and messages in the order they come", {"ONE", "MISSING", "ONE"},
       "one\nqvlinks: " + missing + ": No such file or directory\none\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "PAGE" ? page : a == "ONE" ? one : a == "MISSING" ? missing : a);
    const Captured run = runOnTerminal(args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
  // The banner and the usage text are no links: they go out as they are.
  EXPECT_EQ(runOnTerminal({"-V"}).out, "\nThis is Quorvel " QV_VERSION " win");
}

}  // namespace
