/*
 * Builds the exact console texts that tests compare with, line endings and BEL included. The
 * builders nest: TranscriptOf puts each replay before an ErrorReport, which puts an ErrorHeader
 * before the message and prompt.
 */
#include "tests/support/transcripts.h"

std::string ErrorHeader(int n) {
  return "\x07\r\n***** ERROR NO. " + std::to_string(n) + " *****\r\n";
}

std::string ErrorReport(int n, const std::string& message, const std::string& echo) {
  return ErrorHeader(n) + message + "\r\n" + kPrompt + echo;
}

std::string TranscriptOf(const std::vector<Reported>& reports) {
  std::string text;
  for (const Reported& r : reports)
    text += r.replay + "\r\n" + ErrorReport(r.number, r.message, "Y\r\n");
  return text;
}

std::string Summary(int length, int errors) {
  return "\r\nPROGRAM LENGTH:  " + std::to_string(length) + "\r\nERRORS DETECTED: " +
         std::to_string(errors) + "\r\n";
}

std::string RuntimeErrorReport(const std::string& numberAndMessage) {
  return "\x07\r\nERROR " + numberAndMessage + "\r\n";
}

std::string RingTail(const std::string& text) {
  // A text of 300 characters loses its first 45.
  return text.size() <= 255 ? text : text.substr(text.size() - 255);
}

std::string Repeat(const std::string& text, int n, const std::string& separator) {
  std::string joined;
  // The separator goes before each copy but the first, so n = 3 gives two separators and n = 0 an
  // empty string.
  for (int i = 0; i < n; ++i) joined += (i > 0 ? separator : "") + text;
  return joined;
}

std::string Through(const std::string& source, const std::string& marker) {
  size_t at = source.find(marker);
  if (at == std::string::npos) return "(no \"" + marker + "\" in the source)";
  return source.substr(0, at + marker.size());
}
