#include "links/scan/read_available.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

apr_status_t readAvailable(int fd, char* to, size_t n, size_t* got) {
  for (;;) {
    const ssize_t r = read(fd, to, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return APR_SUCCESS;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return APR_FROM_OS_ERROR(errno);
    } else if (errno != EINTR) {
      return APR_FROM_OS_ERROR(errno);
    }
  }
}
