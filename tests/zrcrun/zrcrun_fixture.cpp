#include "tests/zrcrun/zrcrun_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/program_run.h"
#include "zrcrun/services.h"
#include "zrcrun/zrcrun_main.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<ZrcImage> Image = std::make_unique<ZrcImage>();

// A stream holding the text, read from its start.
FILE* InputStream(const std::string& text) {
  FILE* in = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), in);
  std::rewind(in);
  return in;
}

struct MemoryStream {
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  std::string Take() {
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
  }
};

}  // namespace

std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

std::string HexText(const uint8_t* bytes, uint32_t count) {
  std::string text;
  char pair[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

std::string StackText() { return HexText(Machine.stack, Machine.depth); }

std::string MemoryText(uint32_t address, uint32_t count) { return HexText(Machine.memory + address, count); }

RunOutcome RunCode(const std::string& hex, const MachineLayout& layout, uint64_t stepLimit) {
  std::vector<uint8_t> code = HexBytes(hex);
  *Image = {};
  std::copy(code.begin(), code.end(), Image->bytes);
  Image->length = static_cast<uint32_t>(code.size()) + 1;
  ResetMachine(*Image, layout, stepLimit);
  return RunMachine(nullptr);
}

RunnerResult RunRunner(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input) {
  std::vector<const char*> argv = {"zrcrun"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* in = InputStream(input);
  MemoryStream out, err;
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  RunnerResult result;
  result.status = ZrcrunMain(static_cast<int>(argv.size()), argv.data(), {in, out.file, err.file});
  fs::current_path(previous);
  std::fclose(in);
  result.out = out.Take();
  result.err = err.Take();
  return result;
}

bool CompileInDir(const ScratchDir& dir, const std::string& name, bool optimise) {
  std::vector<std::string> args = {name};
  if (!optimise) args.push_back("/O");
  ProgramRun run = RunExecutable(dir, COMPILER_PATH, args, "");
  return run.status == 0;
}
