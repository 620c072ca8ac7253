#include <string>

#include "url_parser.h"

void appendHref(std::string* out, const UrlRecord& url) {
  out->append(url.scheme);
  out->push_back(':');
  if (url.hostKind != HostKind::None) {
    out->append("//");
    if (!url.username.empty() || !url.password.empty()) {
      out->append(url.username);
      if (!url.password.empty()) {
        out->push_back(':');
        out->append(url.password);
      }
      out->push_back('@');
    }
    out->append(url.host);
    if (url.port >= 0) {
      out->push_back(':');
      out->append(std::to_string(url.port));
    }
  } else if (!url.opaquePath && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/') {
    // Without it, a path whose first segment is empty would read back as a host.
    out->append("/.");
  }
  out->append(url.path);
  if (url.hasQuery) {
    out->push_back('?');
    out->append(url.query);
  }
  if (url.hasFragment) {
    out->push_back('#');
    out->append(url.fragment);
  }
}
