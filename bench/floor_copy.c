/* The floor of the hex task: copy standard input to standard output in 64 KiB blocks. */
#include <unistd.h>

int main(void) {
  static char block[64 * 1024];
  ssize_t got;
  while ((got = read(0, block, sizeof block)) > 0) {
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(1, block + done, (size_t)(got - done));
      if (put <= 0) return 1;
      done += put;
    }
  }
  return got < 0;
}
