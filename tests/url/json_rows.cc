#include "tests/url/json_rows.h"

#include <cstdint>

namespace {

struct Reader {
  const std::string& s;
  size_t p = 0;
  bool loneSurrogate = false;

  void space() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  bool take(char c) {
    space();
    if (p < s.size() && s[p] == c) {
      ++p;
      return true;
    }
    return false;
  }
  static void appendUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  bool hex4(uint32_t* v) {
    if (p + 4 > s.size()) return false;
    *v = static_cast<uint32_t>(std::stoul(s.substr(p, 4), nullptr, 16));
    p += 4;
    return true;
  }
  bool string(std::string* out) {
    if (!take('"')) return false;
    out->clear();
    while (p < s.size() && s[p] != '"') {
      if (s[p] != '\\') {
        out->push_back(s[p++]);
        continue;
      }
      ++p;
      if (p >= s.size()) return false;
      const char e = s[p++];
      switch (e) {
        case 'n':
          out->push_back('\n');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && p + 6 <= s.size() && s[p] == '\\' && s[p + 1] == 'u') {
            const size_t back = p;
            p += 2;
            uint32_t low = 0;
            if (hex4(&low) && low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              p = back;
            }
          }
          if (cp >= 0xD800 && cp < 0xE000) loneSurrogate = true;
          appendUtf8(out, cp);
          break;
        }
        default:
          out->push_back(e);
      }
    }
    return take('"');
  }
};

}  // namespace

bool readJsonRows(const std::string& text, std::vector<JsonRow>* rows, std::string* error) {
  Reader r{text};
  if (!r.take('[')) return *error = "no array", false;
  while (!r.take(']')) {
    JsonRow row;
    r.space();
    if (r.p < text.size() && text[r.p] == '"') {
      std::string comment;
      if (!r.string(&comment)) return *error = "bad string", false;
      row.isComment = true;
    } else {
      if (!r.take('{')) return *error = "no object at " + std::to_string(r.p), false;
      r.loneSurrogate = false;
      while (!r.take('}')) {
        std::string name;
        if (!r.string(&name) || !r.take(':')) return *error = "bad member", false;
        r.space();
        if (text.compare(r.p, 4, "null") == 0) {
          r.p += 4;
          row.nulls.push_back(name);
        } else if (text.compare(r.p, 4, "true") == 0) {
          r.p += 4;
          row.flags[name] = true;
        } else if (text.compare(r.p, 5, "false") == 0) {
          r.p += 5;
          row.flags[name] = false;
        } else {
          std::string value;
          if (!r.string(&value)) return *error = "bad value of " + name, false;
          row.strings[name] = value;
        }
        r.take(',');
      }
      row.loneSurrogate = r.loneSurrogate;
    }
    rows->push_back(row);
    r.take(',');
  }
  return true;
}
