// One run of the language server on an input of bytes, in this process, for the fuzz
// targets and for the test that replays their corpora.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LspFuzzRun {
  int status = -1;
  std::string output;     // the framed messages the server wrote
  std::string problem;    // what is wrong with the output, or ""
};

// The message stream: the first byte chooses how the input arrives (reads of 1, 2, 3,
// 7, 64 or 4096 bytes, or all at once; the byte modulo 7), the rest is read by the
// server as the client's bytes, headers and all. The analysis finds nothing, so that
// the framing and the protocol side are what is driven.
LspFuzzRun RunMessageStreamInput(const uint8_t* data, size_t size);

// A session with the compiler's analysis: the input is message bodies separated by NUL
// bytes, each framed with its right length, after an initialize and before a shutdown
// and an exit.
LspFuzzRun RunSessionInput(const uint8_t* data, size_t size);

// What a run must hold: status 0 or 1, and the output whole framed JSON messages.
inline bool RanSoundly(const LspFuzzRun& run) {
  return (run.status == 0 || run.status == 1) && run.problem.empty();
}
