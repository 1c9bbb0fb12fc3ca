/*
 * Turns ";0000 07$" into a CR LF pair followed by ";000007$".
 */
#include "tests/support/zrc_text.h"

std::string ZrcLines(const std::string& readable) {
  std::string text;
  for (char c : readable) {
    if (c == ' ') continue;
    if (c == ';' || c == '^') text += "\r\n";
    text += c;
  }
  return text;
}
