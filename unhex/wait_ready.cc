#include "unhex/wait_ready.h"

#include <poll.h>

#include <cerrno>

#include <apr_portable.h>

namespace {

// A file that is no pipe of the runtime's own, or one it was told to wait on (a negative
// timeout), meets EAGAIN only when its descriptor came with O_NONBLOCK set, and the runtime
// then polls for no time and times out; a pipe given a timeout of 0 means the EAGAIN.
bool waitsOnDescriptor(apr_file_t* file, apr_status_t status) {
  if (!APR_STATUS_IS_EAGAIN(status) && !APR_STATUS_IS_TIMEUP(status)) return false;
  apr_interval_time_t timeout = 0;
  return apr_file_pipe_timeout_get(file, &timeout) != APR_SUCCESS || timeout < 0;
}

apr_status_t waitFor(apr_file_t* file, short events) {
  apr_os_file_t fd = -1;
  if (apr_os_file_get(&fd, file) != APR_SUCCESS) return APR_EBADF;
  pollfd ready{fd, events, 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return APR_SUCCESS;
    if (errno != EINTR) return APR_FROM_OS_ERROR(errno);
  }
}

}  // namespace

apr_status_t readWaiting(apr_file_t* file, void* buffer, apr_size_t* length) {
  const apr_size_t wanted = *length;
  for (;;) {
    const apr_status_t status = apr_file_read(file, buffer, length);
    if (*length != 0 || !waitsOnDescriptor(file, status)) return status;
    const apr_status_t waited = waitFor(file, POLLIN);
    if (waited != APR_SUCCESS) return waited;
    *length = wanted;
  }
}

apr_status_t writeWaiting(apr_file_t* file, const void* buffer, apr_size_t length) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (length != 0) {
    apr_size_t written = length;
    const apr_status_t status = apr_file_write(file, bytes, &written);
    bytes += written;
    length -= written;
    if (status == APR_SUCCESS) continue;
    if (!waitsOnDescriptor(file, status)) return status;
    const apr_status_t waited = waitFor(file, POLLOUT);
    if (waited != APR_SUCCESS) return waited;
  }
  return APR_SUCCESS;
}
