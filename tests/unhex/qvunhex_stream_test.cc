// qvunhex between pipes: what it has decoded comes out before it waits for more, and
// descriptors left non-blocking by a parent are waited on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/unhex/case_name.h"

namespace {

const std::string kProgram = QV_QVUNHEX_PATH;

// Long enough for any machine to run a few instructions; a program that waits for more
// input before writing never passes it.
constexpr int kPatienceMilliseconds = 20000;

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child start(const std::vector<std::string>& args, bool stdinNonBlocking, bool stdoutNonBlocking) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe";
  if (stdinNonBlocking) fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  if (stdoutNonBlocking) fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  child.in = in[1];
  child.out = out[0];
  return child;
}

void send(const Child& child, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(child.in, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

// Reads until `count` bytes have come or the child has waited for longer than any run needs.
std::string receive(const Child& child, size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd ready{child.out, POLLIN, 0};
    if (poll(&ready, 1, kPatienceMilliseconds) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(child.out, buffer, std::min(sizeof buffer, count - got.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

int finish(Child& child, std::string& rest) {
  close(child.in);
  rest = receive(child, static_cast<size_t>(-1));
  close(child.out);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct LiveCase {
  const char* name;
  std::vector<std::string> args;
  bool stdinNonBlocking;
  bool stdoutNonBlocking;
  std::string first;       // sent, then the writer waits
  std::string firstBytes;  // what must come out meanwhile
  std::string last;        // sent once they have, then the end of input
  std::string lastBytes;
};

inline void PrintTo(const LiveCase& row, std::ostream* os) { *os << row.name; }

class Live : public testing::TestWithParam<LiveCase> {};

TEST_P(Live, DecodedBytesComeOutWhileTheWriterWaits) {
  const LiveCase& c = GetParam();
  Child child = start(c.args, c.stdinNonBlocking, c.stdoutNonBlocking);
  send(child, c.first);
  EXPECT_EQ(receive(child, c.firstBytes.size()), c.firstBytes);
  send(child, c.last);
  std::string rest;
  EXPECT_EQ(finish(child, rest), 0);
  EXPECT_EQ(rest, c.lastBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, Live,
    testing::Values(
        LiveCase{"OnePair", {}, false, false, "41\n", "A", "42\n", "B"},
        LiveCase{"OnePairOfAFile", {"-"}, false, false, "41\n", "A", "42\n", "B"},
        LiveCase{"PairWithoutItsSeparator", {}, false, false, "41", "A", " 42\n", "B"},
        LiveCase{"ManyPairs", {}, false, false, std::string(3 * 10000, '4'), std::string(10000, '\x44'), "41\n", "A"},
        LiveCase{"PlainOnePair", {"-p"}, false, false, "41", "A", "42\n", "B"},
        LiveCase{"PlainAcrossLines", {"-p"}, false, false, "4142\n4", "AB", "3\n", "C"},
        LiveCase{"StrictOnePair", {"-s"}, false, false, "41\n", "A", "42\n", "B"},
        LiveCase{"StrictPlainOnePair", {"-ps"}, false, false, "41", "A", "42", "B"},
        LiveCase{"NonBlockingInput", {}, true, false, "41 ", "A", "42\n", "B"},
        LiveCase{"NonBlockingOutput", {}, false, true, "41 ", "A", "42\n", "B"},
        LiveCase{"NonBlockingBoth", {}, true, true, "41 ", "A", "42\n", "B"}),
    CaseName());

// Output that outgrows the pipe while nobody reads it: the program must wait for room,
// not fail on a descriptor its parent left non-blocking.
TEST(NonBlockingOutput, IsWaitedOnWhenThePipeIsFull) {
  Child child = start({}, true, true);
  const size_t pairs = 1 << 20;
  std::thread writer([&] {
    std::string text;
    for (size_t i = 0; i < pairs; ++i) text += "4f\n";
    send(child, text);
    close(child.in);
    child.in = -1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // lets the pipe fill; passes without it too
  const std::string got = receive(child, pairs);
  writer.join();
  std::string rest;
  EXPECT_EQ(finish(child, rest), 0);
  EXPECT_EQ(got, std::string(pairs, 'O'));
  EXPECT_EQ(rest, "");
}

}  // namespace
