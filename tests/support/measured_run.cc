/*
 * Forks, connects the child's standard streams to files or pipes, and runs the program in it. The
 * parent feeds input from a second thread while it reads output itself, then waits for the child
 * and collects its status, peak memory and error text. Standard error goes to a scratch file, so
 * it needs no third reader and is read back only after the child has ended.
 */
#include "measured_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "run_program.h"

// The child's peak counts the pages it shared with this process when it was forked, so
// the test keeps nothing large in memory while it starts one.
MeasuredRun runMeasured(const std::vector<std::string>& argv, const MeasuredInput& input) {
  static int counter = 0;
  const std::string errPath = scratchDir() + "/measured" + std::to_string(++counter) + ".err";
  const bool stdinPipe = input.stdinPath.empty();
  const bool stdoutPipe = input.stdoutPath.empty() && !input.stdoutClosed;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (stdinPipe && pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (stdoutPipe && pipe(out) != 0) throw std::runtime_error("pipe failed");
  // A child that stops reading early then makes writeAll return false instead of killing this
  // process. An ignored signal stays ignored across exec, so the child sets the default again.
  signal(SIGPIPE, SIG_IGN);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int efd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int ifd = stdinPipe ? in[0] : open(input.stdinPath.c_str(), O_RDONLY);
    const int ofd = stdoutPipe ? out[1] : input.stdoutClosed ? -1 : open(input.stdoutPath.c_str(), O_WRONLY);
    // _exit skips the exit handlers and buffered output that the child inherited from this
    // process.
    if (efd < 0 || ifd < 0 || (ofd < 0 && !input.stdoutClosed)) _exit(126);
    dup2(ifd, 0);
    dup2(efd, 2);
    if (input.stdoutClosed) close(1);
    else dup2(ofd, 1);
    // Also closes the child's copy of in[1]; if it stayed open, the program would never see the
    // end of its own input.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }

  std::thread writer;
  if (stdinPipe) {
    close(in[0]);
    // With one thread for both, a full input pipe and a full output pipe could leave parent and
    // child waiting for each other.
    writer = std::thread([fd = in[1], &input] {
      writePiecesTo(fd, input.stdinPieces);
      close(fd);
    });
  }
  MeasuredRun run;
  if (stdoutPipe) {
    // While this process holds a write end, the loop below can't reach the end of the output.
    close(out[1]);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = read(out[0], buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (run.outHead.size() < kOutHead)
        run.outHead.append(buffer.data(), std::min(static_cast<size_t>(n), kOutHead - run.outHead.size()));
      addToDigest(run.out, buffer.data(), static_cast<size_t>(n));
    }
    close(out[0]);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Once the child is gone its input pipe has no reader, so a blocked write fails and the thread
  // ends.
  if (writer.joinable()) writer.join();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.maxRssKilobytes = usage.ru_maxrss;
  run.err = readFile(errPath);
  unlink(errPath.c_str());
  return run;
}
