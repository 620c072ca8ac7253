/* Runs a command and prints "SECONDS PEAK_KIB STATUS CPU_SECONDS": wall time from fork to
 * reaped child, the child's peak resident set (wait4's ru_maxrss), its exit status, and the
 * processor time it took, user and system (what compares two builds on a busy machine).
 *   timer [-i IN] [-o OUT] -- COMMAND ARGS...
 *   timer -l LIST [-o OUT] -- COMMAND ARGS... {}
 * With -l the command runs once per line of LIST, one after the other, "{}" standing
 * for the line; the time is the total, the peak the largest, the status the first
 * that is not 0, and OUT holds the output of all the runs. Standard error goes to /dev/null: the tools' warnings are no result. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int open_or_die(const char *name, int flags) {
  int fd = open(name, flags, 0644);
  if (fd < 0) {
    perror(name);
    exit(125);
  }
  return fd;
}

static int inFd, outFd, errFd;

static double cpuTime;

static double secondsOf(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

/* Runs argv once; adds its time to *seconds and returns its wait status. */
static int run(char **argv, long *peak, double *seconds) {
  /* A fresh start for standard input: the runs of -l share it. */
  lseek(inFd, 0, SEEK_SET);
  double start = now();
  pid_t child = fork();
  if (child < 0) {
    perror("fork");
    exit(125);
  }
  if (child == 0) {
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    close(inFd);
    close(outFd);
    close(errFd);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("wait4");
    exit(125);
  }
  *seconds += now() - start;
  cpuTime += secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  if (usage.ru_maxrss > *peak) *peak = usage.ru_maxrss;
  return status;
}

int main(int argc, char **argv) {
  const char *in = NULL, *outName = NULL, *list = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "+i:o:l:")) != -1) {
    switch (opt) {
      case 'i': in = optarg; break;
      case 'o': outName = optarg; break;
      case 'l': list = optarg; break;
      default: return 125;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "usage: timer [-i IN] [-o OUT] [-l LIST] -- COMMAND ARGS...\n");
    return 125;
  }
  char **command = argv + optind;
  /* With -l, the output of all the runs, one after the other. */
  inFd = open_or_die(in ? in : "/dev/null", O_RDONLY);
  outFd = open_or_die(outName ? outName : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC);
  errFd = open_or_die("/dev/null", O_WRONLY);
  long peak = 0;
  double seconds = 0;
  int firstBad = 0;
  if (!list) {
    firstBad = run(command, &peak, &seconds);
  } else {
    int slot = -1;
    for (int i = 0; command[i]; ++i) {
      if (strcmp(command[i], "{}") == 0) slot = i;
    }
    if (slot < 0) {
      fprintf(stderr, "timer: -l needs {} in the command\n");
      return 125;
    }
    FILE *names = fopen(list, "r");
    if (!names) {
      perror(list);
      return 125;
    }
    char *line = NULL;
    size_t size = 0;
    ssize_t n;
    while ((n = getline(&line, &size, names)) > 0) {
      if (line[n - 1] == '\n') line[n - 1] = '\0';
      command[slot] = line;
      int status = run(command, &peak, &seconds);
      if (status != 0 && firstBad == 0) firstBad = status;
    }
    free(line);
    fclose(names);
  }
  int code = WIFEXITED(firstBad) ? WEXITSTATUS(firstBad) : 128 + WTERMSIG(firstBad);
  printf("%.6f %ld %d %.6f\n", seconds, peak, code, cpuTime);
  return 0;
}
