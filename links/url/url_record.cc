#include "links/url/url_record.h"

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

void swapUrls(UrlRecord* a, UrlRecord* b) {
  a->scheme.swap(b->scheme);
  a->username.swap(b->username);
  a->password.swap(b->password);
  a->host.swap(b->host);
  a->path.swap(b->path);
  a->query.swap(b->query);
  a->fragment.swap(b->fragment);
  const HostKind hostKind = a->hostKind;
  a->hostKind = b->hostKind;
  b->hostKind = hostKind;
  const int32_t port = a->port;
  a->port = b->port;
  b->port = port;
  const bool opaquePath = a->opaquePath, hasQuery = a->hasQuery, hasFragment = a->hasFragment, special = a->special;
  a->opaquePath = b->opaquePath;
  a->hasQuery = b->hasQuery;
  a->hasFragment = b->hasFragment;
  a->special = b->special;
  b->opaquePath = opaquePath;
  b->hasQuery = hasQuery;
  b->hasFragment = hasFragment;
  b->special = special;
}
