// The check of what the language server wrote. It is built without the fuzzer's
// coverage (fuzz/CMakeLists.txt): its branches follow the output, not the server, and
// the server's own coverage is what guides the fuzzer.
#include "fuzz/framed_output.h"

#include <nlohmann/json.hpp>
#include <string_view>

std::string FramedOutputProblem(const std::string& output) {
  const std::string prefix = "Content-Length: ";
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find("\r\n\r\n", at);
    if (output.compare(at, prefix.size(), prefix) != 0 || end == std::string::npos)
      return "no header at byte " + std::to_string(at);
    std::string digits = output.substr(at + prefix.size(), end - at - prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      return "a bad length at byte " + std::to_string(at);
    size_t length = std::stoul(digits);
    if (end + 4 + length > output.size()) return "a message cut off at byte " + std::to_string(at);
    // The body is checked without being built: text that is one JSON value throughout
    // and opens with a brace is an object.
    std::string_view body(output.data() + end + 4, length);
    size_t first = body.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || body[first] != '{' || !nlohmann::json::accept(body))
      return "no JSON object at byte " + std::to_string(at);
    at = end + 4 + length;
  }
  return "";
}
