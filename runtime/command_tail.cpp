// The command tail as the programs read it, built once per run from the arguments:
// " ARG1 ARG2" and a carriage return, with "/" inside names turned into "\".
#include "runtime/command_tail.h"

#include <cstring>

#include "runtime/devices.h"

namespace {

constexpr int TAIL_TEXT_LIMIT = COMMAND_TAIL_SIZE - 1;  // room left for the carriage return

struct TailState {
  uint8_t text[COMMAND_TAIL_SIZE];
  int length = 0;
  std::string nameAsGiven;
};
TailState Tail;

void AppendTailChar(uint8_t c) {
  if (Tail.length < TAIL_TEXT_LIMIT) Tail.text[Tail.length++] = c;
}

// A two-character argument starting with "/" is an option; elsewhere "/" separates
// host path parts, which the programs know as "\".
void AppendArgument(const char* arg) {
  bool isOption = arg[0] == '/' && std::strlen(arg) == 2;
  AppendTailChar(' ');
  for (const char* p = arg; *p != '\0'; ++p) {
    uint8_t c = static_cast<uint8_t>(*p);
    AppendTailChar(c == '/' && !isOption ? '\\' : c);
  }
}

}  // namespace

void SetCommandArguments(int argc, const char* const* argv) {
  Tail.length = 0;
  Tail.nameAsGiven.clear();
  bool optionSeen = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    AppendArgument(argv[i]);
    bool isOption = argv[i][0] == '/' && std::strlen(argv[i]) == 2;
    if (isOption && !optionSeen) {
      optionSeen = true;
      continue;
    }
    if (!Tail.nameAsGiven.empty()) Tail.nameAsGiven += ' ';
    Tail.nameAsGiven += argv[i];
  }
  for (int i = Tail.length; i < COMMAND_TAIL_SIZE; ++i) Tail.text[i] = CH_CR;
}

void ReadCommandTail(uint8_t buffer[COMMAND_TAIL_SIZE]) {
  std::memcpy(buffer, Tail.text, COMMAND_TAIL_SIZE);
}

std::string CommandNameAsGiven() { return Tail.nameAsGiven; }
