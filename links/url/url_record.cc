#include "url_record.h"

int32_t defaultPort(const UrlText& scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? 80 : -2;
    case 3:
      return scheme == "ftp" ? 21 : scheme == "wss" ? 443 : -2;
    case 4:
      return scheme == "http" ? 80 : scheme == "file" ? -1 : -2;
    case 5:
      return scheme == "https" ? 443 : -2;
    default:
      return -2;
  }
}
