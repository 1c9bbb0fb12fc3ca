// The in-process runner for the runtime tests.
#include "tests/support/runtime_fixture.h"

#include "runtime/devices.h"

namespace {

const std::function<void()>* activePiece = nullptr;

void RunActivePiece() { (*activePiece)(); }

}  // namespace

ProgramRun RunPiece(const ScratchDir& dir, const std::function<void()>& piece,
                    const std::string& input, const std::vector<std::string>& args) {
  activePiece = &piece;
  ProgramRun run = RunInProcess(dir, RunActivePiece, "prog", args, input);
  activePiece = nullptr;
  return run;
}

void ReadUntilEnd(uint16_t dev, std::string& into, int ends) {
  constexpr size_t LIMIT = 1 << 20;  // a device that never ends fails the case, not hangs it
  while (ends > 0 && into.size() < LIMIT) {
    uint8_t c = DevReadChar(dev);
    into += static_cast<char>(c);
    if (c == CH_EOF) --ends;
  }
}
