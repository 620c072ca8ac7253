// A parsed URL: the components the URL parser fills and the serializer writes out.
#pragma once

#include <cstdint>
#include <string>

enum class HostKind : uint8_t { None, Name, Ipv4, Ipv6 };

struct UrlRecord {
  std::string scheme;  // lower case, without its ':'
  std::string username;
  std::string password;
  // The host as it serializes: a name, the dotted IPv4 form, or "[...]" with the IPv6
  // form; kind None is the null host, which is not the same as a host that is empty.
  std::string host;
  HostKind hostKind = HostKind::None;
  int32_t port = -1;  // -1 when there is none, or the scheme's default was given
  // A list of segments kept as its serialization: each segment after a '/'. An opaque
  // path is one string, written as it is.
  std::string path;
  bool opaquePath = false;
  std::string query;
  bool hasQuery = false;
  std::string fragment;
  bool hasFragment = false;
  bool special = false;  // the scheme is one of ftp, file, http, https, ws, wss
};

// The special scheme's default port, -1 for none (file) and -2 for a scheme not special.
int32_t defaultPort(const std::string& scheme);
