// A parsed URL: the components the URL parser fills and the serializer writes out.
#pragma once

#include <cstdint>
#include "links/url/url_text.h"

enum class HostKind : uint8_t { None, Name, Ipv4, Ipv6 };

struct UrlRecord {
  UrlText scheme;  // lower case, without its ':'
  UrlText username;
  UrlText password;
  // The host as it serializes: a name, the dotted IPv4 form, or "[...]" with the IPv6
  // form; kind None is the null host, which is not the same as a host that is empty.
  UrlText host;
  HostKind hostKind = HostKind::None;
  int32_t port = -1;  // -1 when there is none, or the scheme's default was given
  // A list of segments kept as its serialization: each segment after a '/'. An opaque
  // path is one string, written as it is.
  UrlText path;
  bool opaquePath = false;
  UrlText query;
  bool hasQuery = false;
  UrlText fragment;
  bool hasFragment = false;
  bool special = false;  // the scheme is one of ftp, file, http, https, ws, wss
};

// Trades the two URLs' components, with no copy of their bytes.
void swapUrls(UrlRecord* a, UrlRecord* b);

// The special scheme's default port, -1 for none (file) and -2 for a scheme not special.
int32_t defaultPort(const UrlText& scheme);
