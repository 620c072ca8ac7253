// Just enough JSON for the public URL suite: an array of strings and of objects whose
// members are strings, booleans or null.
#pragma once

#include <map>
#include <string>
#include <vector>

struct JsonRow {
  bool isComment = false;                      // a bare string between the cases
  std::map<std::string, std::string> strings;  // members that are strings, decoded to UTF-8
  std::map<std::string, bool> flags;           // members that are booleans
  std::vector<std::string> nulls;              // members that are null
  bool loneSurrogate = false;                  // a \u escape no UTF-8 can hold
};

// False with a message in *error when the text is not such an array.
bool readJsonRows(const std::string& text, std::vector<JsonRow>* rows, std::string* error);
