/*
 * Runs hand-made code and the runner's body in the test process, and compiled programs through
 * that body, then turns what they leave into comparable text. The direct path goes from hex text
 * through HexBytes into the shared Image and on to ResetMachine and RunMachine; StackText and
 * MemoryText then read the global Machine. The whole-program path compiles in a scratch directory,
 * runs ZrcrunMain on memory streams and copies Machine's memory and bounds into a CompiledRun.
 * ExpectSameResults needs only two such copies, so one run may overwrite the machine state of the
 * other.
 */
#include "tests/zrcrun/zrcrun_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/program_run.h"
#include "zrcrun/services.h"
#include "zrcrun/zrcrun_main.h"
#include "test_paths.h"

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

// The buffer fields come before file because open_memstream gets their addresses, and members are
// initialised in declaration order. Take closes the stream and frees the buffer, so it can be
// called once.
struct MemoryStream {
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  std::string Take() {
    // Closing flushes the stream; only then do data and size describe the whole text.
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

void LoadCode(const std::string& hex, const MachineLayout& layout, uint64_t stepLimit) {
  std::vector<uint8_t> code = HexBytes(hex);
  *Image = {};
  std::copy(code.begin(), code.end(), Image->bytes);
  // The extra byte is the zero left by clearing the image before the copy: three code bytes give
  // length 4.
  Image->length = static_cast<uint32_t>(code.size()) + 1;
  ResetMachine(*Image, layout, stepLimit);
}

RunOutcome RunCode(const std::string& hex, const MachineLayout& layout, uint64_t stepLimit) {
  LoadCode(hex, layout, stepLimit);
  return RunMachine(nullptr);
}

RunnerResult RunRunner(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input) {
  std::vector<const char*> argv = {"zrcrun"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* in = InputStream(input);
  MemoryStream out, err;
  // The working directory belongs to the whole process, so it is put back before anything else
  // runs.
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

const char kStandardRoutines[] =
    "code PutDec = 1, PutC = 2, NewLine = 3, PutS = 4, PutPacked = 5, PutReal = 6, GetDec = 7, GetC = 8;\n";
const std::vector<std::string> kStandardBindings = {
    "--intr", "1=putdec,2=putc,3=newline,4=puts,5=putpacked,6=putreal,7=getdec,8=getc"};

CompiledRun CompileAndRun(const std::string& source, bool optimise, const std::vector<std::string>& args,
                          const std::string& input) {
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  CompiledRun run;
  run.compiled = CompileInDir(dir, "PROG", optimise);
  if (!run.compiled) return run;
  std::vector<std::string> all = args;
  all.push_back("PROG");
  run.result = RunRunner(dir, all, input);
  // Machine is global and the next run reuses it, so the final memory is copied out here.
  run.memory.assign(Machine.memory, Machine.memory + ADDRESS_SPACE);
  run.data = Machine.data;
  run.globalTop = Machine.globalTop;
  run.stepLimit = run.result.err.find("runtime error 1: STEP LIMIT") != std::string::npos;
  return run;
}

namespace {

// The error line up to its place, which depends on the layout.
std::string ErrorWithoutPlace(const std::string& err) { return err.substr(0, err.find(" at ")); }

// Low byte first, with addresses wrapping at 64K: a word at FFFFh takes its high byte from 0000h.
uint16_t WordIn(const CompiledRun& run, uint32_t a) {
  return static_cast<uint16_t>(run.memory[a & 0xFFFF] | run.memory[(a + 1) & 0xFFFF] << 8);
}

std::string BytesAt(const CompiledRun& run, uint32_t a, uint32_t n) {
  std::string bytes;
  for (uint32_t i = 0; i < n; ++i) bytes += static_cast<char>(run.memory[(a + i) & 0xFFFF]);
  return bytes;
}

}  // namespace

void ExpectSameResults(const CompiledRun& optimised, const CompiledRun& plain,
                       const std::vector<CodePointer>& pointers) {
  ASSERT_TRUE(optimised.compiled);
  ASSERT_TRUE(plain.compiled);
  EXPECT_EQ(optimised.result.status, plain.result.status);
  EXPECT_EQ(Visible(optimised.result.out), Visible(plain.result.out));
  EXPECT_EQ(ErrorWithoutPlace(optimised.result.err), ErrorWithoutPlace(plain.result.err));
  // Two endless runs stop at the same step in different places: nothing more to compare.
  if (optimised.stepLimit && plain.stepLimit) return;
  EXPECT_EQ(optimised.globalTop, plain.globalTop);
  std::string a = BytesAt(optimised, optimised.data, optimised.globalTop - optimised.data);
  std::string b = BytesAt(plain, plain.data, plain.globalTop - plain.data);
  for (const CodePointer& p : pointers) {
    uint32_t at = optimised.data + p.offset;
    EXPECT_EQ(Visible(BytesAt(optimised, WordIn(optimised, at), p.length)),
              Visible(BytesAt(plain, WordIn(plain, at), p.length)))
        << "what the variable at offset " << p.offset << " points at";
    // The pointer words differ between layouts, so once their targets are compared both copies are
    // zeroed to drop out of the frame comparison below. Offset 4 clears bytes 4 and 5; the size
    // checks cover a frame that ends earlier.
    for (uint32_t i = p.offset; i < p.offset + 2 && i < a.size() && i < b.size(); ++i) a[i] = b[i] = 0;
  }
  EXPECT_EQ(Visible(a), Visible(b)) << "the global frames";
}
