// The file-name rule: names read as the file layer reads them, the extension point in
// the last part of a path, and the host form of a name.
#include "runtime/file_names.h"

namespace {

constexpr uint8_t NAME_NUL = 0x00;
constexpr uint8_t NAME_CR = 0x0D;

}  // namespace

std::string FormedFileName(const char* name) {
  std::string formed;
  int pos = 0;
  while (pos < NAME_LIMIT && name[pos] == ' ') ++pos;
  for (; pos < NAME_LIMIT; ++pos) {
    uint8_t c = static_cast<uint8_t>(name[pos]);
    if (c == NAME_NUL || c == NAME_CR || c == ',') break;
    formed += static_cast<char>(c & 0x7F);
    if (c & NAME_END_MARK) break;
  }
  return formed;
}

size_t ExtensionPoint(std::string_view name) {
  size_t dot = name.size();
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsPathSeparator(name[i])) dot = name.size();
    else if (name[i] == '.' && dot == name.size()) dot = i;
  }
  return dot;
}

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  std::string named(name);
  if (ExtensionPoint(name) == name.size()) named += extension;
  return named;
}

std::string HostPathOf(std::string_view formed) {
  std::string path(formed);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.back() == ' ') path.pop_back();
  size_t partStart = path.rfind('/') + 1;  // 0 when there is no "/"
  size_t dot = path.find('.', partStart);
  if (dot != std::string::npos) {
    size_t blanks = dot;
    while (blanks > partStart && path[blanks - 1] == ' ') --blanks;
    path.erase(blanks, dot - blanks);
  }
  return path;
}

std::string NameTooLongCause(size_t length, size_t limit) {
  return "the name is too long: " + std::to_string(length) + " characters with its extension, " +
         std::to_string(limit) + " at most (-C DIR changes to DIR first)";
}
