#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

void writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the program stopped reading; that is its business
    }
    done += static_cast<size_t>(n);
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

  int pipeFds[2] = {-1, -1};
  const bool usePipe = input.stdinPath.empty() && !input.stdinClosed;
  if (usePipe && pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");

  // A reader that has gone away must not kill the test binary.
  signal(SIGPIPE, SIG_IGN);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (usePipe) {
      dup2(pipeFds[0], 0);
      close(pipeFds[0]);
      close(pipeFds[1]);
    } else if (input.stdinClosed) {
      close(0);
    } else {
      int fd = open(input.stdinPath.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    }
    if (input.stdoutClosed) {
      close(1);
    } else {
      int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    }
    int efd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (efd < 0) _exit(126);
    dup2(efd, 2);
    close(efd);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }

  if (usePipe) {
    close(pipeFds[0]);
    for (size_t i = 0; i < input.stdinPieces.size(); ++i) {
      if (i > 0 && input.pauseMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(input.pauseMilliseconds));
      writeAll(pipeFds[1], input.stdinPieces[i]);
    }
    close(pipeFds[1]);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (input.stdoutPath.empty() && !input.stdoutClosed) run.out = readFile(outPath);
  run.err = readFile(errPath);
  unlink(errPath.c_str());
  if (input.stdoutPath.empty()) unlink(outPath.c_str());
  return run;
}

ProgramRun runWithStdin(const std::vector<std::string>& argv, const std::string& data) {
  ProgramInput input;
  input.stdinPieces.push_back(data);
  return runProgram(argv, input);
}
