// Runs a short sequence of emitter and writer calls in-process, with the ZRC output
// bound to a file, and returns the ZRC text, the console and the final location.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/zrc_text.h"

struct EmitSetup {
  bool optimize = true;
  uint16_t level = 0;      // CurrentLevel during the calls
  bool frameless = false;  // FramelessFlag during the calls
  uint16_t start = 0;      // LocationCounter before the first call
};

struct EmitRun {
  int status = -1;
  std::string zrc;      // the whole ZRC file
  std::string console;  // the runtime's report, if any
  uint16_t locationCounter = 0;
};

EmitRun RunEmitCalls(const std::function<void()>& calls, const EmitSetup& setup = {});

// One case of a table: the calls and the ZRC text they must give.
struct EmitCase {
  std::string name;
  std::function<void()> calls;
  std::string zrc;  // readable form, see ZrcLines
  EmitSetup setup = {};
  int locationCounter = -1;  // checked when not -1
};

void ExpectEmitCase(const EmitCase& c);

// Names a case in test output.
inline void PrintTo(const EmitCase& c, std::ostream* os) { *os << c.name; }
