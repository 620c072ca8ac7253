/* The floor of the link task: read the file in 1 MiB blocks through one reused buffer,
   counting "<" with memchr. No scan can read its input with less work. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  enum { kBlock = 1 << 20 };
  char *block = malloc(kBlock);
  if (!block) return 1;
  unsigned long count = 0;
  ssize_t got;
  while ((got = read(fd, block, kBlock)) > 0) {
    const char *p = block, *end = block + got;
    while ((p = memchr(p, '<', (size_t)(end - p))) != NULL) {
      ++count;
      ++p;
    }
  }
  if (got < 0) {
    perror(argv[1]);
    return 1;
  }
  printf("%lu\n", count);
  return 0;
}
