/* The second floor of the link task: read the file whole into one block, count "<" with memchr. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  size_t size = (size_t)st.st_size;
  char *block = malloc(size ? size : 1);
  if (!block) return 1;
  size_t length = 0;
  while (length < size) {
    ssize_t got = read(fd, block + length, size - length);
    if (got <= 0) break;
    length += (size_t)got;
  }
  unsigned long count = 0;
  const char *p = block, *end = block + length;
  while ((p = memchr(p, '<', (size_t)(end - p))) != NULL) {
    ++count;
    ++p;
  }
  printf("%lu\n", count);
  return 0;
}
