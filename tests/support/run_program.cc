#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

std::string makeScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  std::string dir(buf.data());
  static std::string removeAtExit;
  removeAtExit = dir;
  std::atexit([] {
    std::string cmd = "rm -rf '" + removeAtExit + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", removeAtExit.c_str());
  });
  return dir;
}

// A FIFO's writer blocks in open until a reader comes: opened without blocking and tried
// again until the program opens its end, or has ended without doing so.
int openFifoWhileRunning(const std::string& path, const std::atomic<bool>& ended) {
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if ((errno != ENXIO && errno != EINTR) || ended.load()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string scratchDir() {
  static const std::string dir = makeScratchDir();
  return dir;
}

std::string writeScratchFile(const std::string& name, const std::string& contents) {
  std::string path = scratchDir() + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!f) throw std::runtime_error("could not write " + path);
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

ProgramRun runProgram(const std::vector<std::string>& argv, const ProgramInput& input) {
  static int counter = 0;
  const std::string base = scratchDir() + "/run" + std::to_string(++counter);
  const std::string outPath = input.stdoutPath.empty() ? base + ".out" : input.stdoutPath;
  const std::string errPath = base + ".err";
  const bool stdinPipe = input.stdinPath.empty() && !input.stdinClosed;
  const bool stdoutPipe = input.digestOutput && input.stdoutPath.empty() && !input.stdoutClosed;
  const bool stdoutFile = !stdoutPipe && !input.stdoutClosed;

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (stdinPipe && pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (stdoutPipe && pipe(out) != 0) throw std::runtime_error("pipe failed");

  // A reader that has gone away must not kill the test binary.
  signal(SIGPIPE, SIG_IGN);

  // Made before the fork: the child only execs.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(input.environment.begin(), input.environment.end(), [&](const std::string& mine) {
      return mine.compare(0, mine.find('=') + 1, entry, 0, mine.find('=') + 1) == 0;
    });
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), input.environment.begin(), input.environment.end());
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (input.addressSpaceLimit) {
      const rlimit limit{input.addressSpaceLimit, input.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    const int ifd = stdinPipe ? in[0] : input.stdinClosed ? -1 : open(input.stdinPath.c_str(), O_RDONLY);
    const int ofd = stdoutPipe ? out[1] : stdoutFile ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    const int efd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (efd < 0 || (ifd < 0 && !input.stdinClosed) || (ofd < 0 && !input.stdoutClosed)) _exit(126);
    if (input.stdinClosed)
      close(0);
    else
      dup2(ifd, 0);
    if (input.stdoutClosed)
      close(1);
    else
      dup2(ofd, 1);
    dup2(efd, 2);
    // Nothing of the test's own, above all no end of its pipes, goes on into the program.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }

  std::atomic<bool> ended{false};
  ProgramRun run;
  std::thread stdinWriter;
  if (stdinPipe) {
    close(in[0]);
    stdinWriter = std::thread([fd = in[1], &input] {
      bool open = true;
      for (size_t i = 0; open && i < input.stdinPieces.size(); ++i) {
        if (i > 0 && input.pauseMilliseconds > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(input.pauseMilliseconds));
        open = writeAll(fd, input.stdinPieces[i].data(), input.stdinPieces[i].size());
      }
      if (open) writePiecesTo(fd, input.stdinRepeated);
      close(fd);
    });
  }
  std::thread fifoWriter;
  if (!input.fifoPath.empty()) {
    fifoWriter = std::thread([&] {
      const int fd = openFifoWhileRunning(input.fifoPath, ended);
      if (fd < 0) return;
      run.fifoOpened = true;
      writeAll(fd, input.fifoData.data(), input.fifoData.size());
      close(fd);
    });
  }
  if (stdoutPipe) {
    close(out[1]);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = read(out[0], buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (run.outHead.size() < kOutHead)
        run.outHead.append(buffer.data(), std::min(static_cast<size_t>(n), kOutHead - run.outHead.size()));
      addToDigest(run.outDigest, buffer.data(), static_cast<size_t>(n));
    }
    close(out[0]);
  }

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ended.store(true);
  if (stdinWriter.joinable()) stdinWriter.join();
  if (fifoWriter.joinable()) fifoWriter.join();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.maxRssKilobytes = usage.ru_maxrss;
  run.cpuMicroseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
                        usage.ru_stime.tv_usec;
  if (stdoutFile && input.stdoutPath.empty()) {
    run.out = readFile(outPath);
    unlink(outPath.c_str());
  }
  run.err = readFile(errPath);
  unlink(errPath.c_str());
  return run;
}

ProgramRun runWithStdin(const std::vector<std::string>& argv, const std::string& data) {
  ProgramInput input;
  input.stdinPieces.push_back(data);
  return runProgram(argv, input);
}
