// Stand-in names in a table's command lines and messages, turned into scratch paths.
#pragma once

#include <string>
#include <utility>
#include <vector>

using NamedPaths = std::vector<std::pair<std::string, std::string>>;

// In one pass, so that a path put in is never searched again: a scratch directory's random
// name may hold the letters of a name.
inline std::string replaceNames(const std::string& text, const NamedPaths& names) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [name, path] : names) {
      if (text.compare(at, name.size(), name) != 0) continue;
      out += path;
      at += name.size();
      replaced = true;
      break;
    }
    if (!replaced) out += text[at++];
  }
  return out;
}
