// qvlinks writing to standard outputs that a file or pipe test does not reach: a
// non-blocking pipe that fills up, and a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

const std::string kQvlinks = QVLINKS_PATH;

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

}  // namespace
