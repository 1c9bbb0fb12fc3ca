// A small reader of JSON text for the editor grammar tests: enough of the format to
// walk a grammar file and to tell a malformed one.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  std::string text;                                      // a string's value, a number's digits
  std::vector<JsonValue> items;                          // an array's elements
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's members, in order

  // The member of that name, or nullptr (also when this is no object).
  const JsonValue* Find(const std::string& key) const;
};

// The value of the whole text; on malformed text error says where and why.
JsonValue ParseJson(const std::string& text, std::string& error);
