// The console texts the tools write, as the test cases expect them: the banners, the
// report of a compile error with its prompt, the summary lines, the report of a
// runtime error, and small helpers for the source text an error report replays.
#pragma once

#include <string>
#include <vector>

inline const std::string kCompilerBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
inline const std::string kLoaderBanner = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n";
inline const std::string kPrompt = "ATTEMPT TO CONTINUE (Y/N)? ";

// BEL and the numbered heading of compile error n.
std::string ErrorHeader(int n);
// The heading, the message line and the prompt with the echo of the answer.
std::string ErrorReport(int n, const std::string& message, const std::string& echo);

// One compile error as reported without option L: the replay of the source read so
// far, then the report, answered "Y".
struct Reported {
  std::string replay;  // the source read when the error was found
  int number;
  std::string message;
};
std::string TranscriptOf(const std::vector<Reported>& reports);

// The compiler's two summary lines.
std::string Summary(int length, int errors);

// The runtime's report of its error, as "3: I/O ERROR ".
std::string RuntimeErrorReport(const std::string& numberAndMessage);

// The ring buffer keeps the last 255 characters read.
std::string RingTail(const std::string& text);
// The text repeated n times, joined by the separator.
std::string Repeat(const std::string& text, int n, const std::string& separator = "");
// The source up to and including the first occurrence of marker (a text that cannot be
// a transcript when the marker is missing).
std::string Through(const std::string& source, const std::string& marker);
