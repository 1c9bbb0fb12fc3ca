// Every byte of the image on exactly one line, in order, with the bytes the image holds,
// and a label line for every label an operand names: on every shipped example, with and
// without the optimiser, and on a large generated program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "compiler/driver/compiler_main.h"
#include "tests/support/program_run.h"
#include "tests/zrcdis/zrcdis_run.h"
#include "zrc/zrc_file.h"

namespace {

namespace fs = std::filesystem;

// Checks the listing of PROG.ZRC in dir against the image the reader loads from it;
// keeps the image's length.
void ExpectEveryByteOnce(const ScratchDir& dir, uint32_t& length) {
  auto image = std::make_unique<ZrcImage>();
  ASSERT_EQ(ReadZrcFile(dir.Path() + "/PROG", 0, *image), ZRC_OK);
  length = image->length;
  ZrcdisRun run = RunZrcdis(dir, {"PROG"});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::regex row("^([0-9A-F]{4})  ([0-9A-F]{2}(?: [0-9A-F]{2})*)(?:  .*)?$");
  const std::regex label("^L([0-9A-F]{4}):(?:  ; .*)?$");
  const std::regex named("L([0-9A-F]{4})");
  std::set<std::string> defined, used;
  uint32_t next = 0;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);  // the head line
  EXPECT_EQ(line.rfind("; PROG.ZRC: " + std::to_string(image->length) + " bytes", 0), 0u) << line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, label)) {
      defined.insert(m[1]);
      continue;
    }
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), next) << line;
    std::istringstream bytes(m[2].str());
    for (std::string hex; bytes >> hex; ++next) {
      ASSERT_LT(next, image->length) << line;
      EXPECT_EQ(std::stoul(hex, nullptr, 16), image->bytes[next]) << line;
    }
    std::string rest = line.substr(static_cast<size_t>(m.position(2) + m.length(2)));
    for (std::sregex_iterator i(rest.begin(), rest.end(), named), end; i != end; ++i) used.insert((*i)[1]);
  }
  EXPECT_EQ(next, image->length);
  for (const auto& target : used) EXPECT_TRUE(defined.count(target)) << "no label line for L" << target;
}

void CompileAndCheckInto(const std::string& source, bool optimise, uint32_t& length) {
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  std::vector<std::string> args = {"PROG"};
  if (!optimise) args.push_back("/O");
  ProgramRun compiled = RunInProcess(dir, CompilerMain, "compiler", args, "");
  ASSERT_EQ(compiled.status, 0) << Visible(compiled.console.substr(0, 600));
  ExpectEveryByteOnce(dir, length);
}

uint32_t CompileAndCheck(const std::string& source, bool optimise) {
  uint32_t length = 0;
  CompileAndCheckInto(source, optimise, length);
  return length;
}

class EveryExample : public testing::TestWithParam<std::string> {};

TEST_P(EveryExample, EveryByteOnceWithAndWithoutOptimiser) {
  std::string source = ReadFileBytes(std::string(EXAMPLES_DIR) + "/" + GetParam() + ".mrv");
  CompileAndCheck(source, true);
  CompileAndCheck(source, false);
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
    if (entry.path().extension() == ".mrv") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryExample, testing::ValuesIn(ExampleNames()),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

// Procedures with every statement, strings of both kinds, tables of both types, nested
// tables, frameless procedures and calls: about 40 KB of code.
std::string GeneratedProgram(int procedures) {
  std::string text = "code Put = 8;\r\nint G; real R;\r\n";
  for (int k = 0; k < procedures; ++k) {
    std::string n = std::to_string(k);
    text += "proc Clear" + n + "; G:= " + n + ";\r\n";
    text += "proc P" + n + "(A); int A; int B, T;\r\nbegin\r\n"
            "  B:= A * 3 + " + n + "; Clear" + n + ";\r\n"
            "  while B > 0 do B:= B - 7;\r\n"
            "  repeat B:= B + 1 until B >= 3;\r\n"
            "  case A of 1: B:= 2; 2, 3: T:= \"text " + n + "\" other T:= [1, -2, " + n + "];\r\n"
            "  case of A = 4: T:= [[1, 2], \"x\", 'y'] other B:= 0;\r\n"
            "  for B:= 1, 10 do begin A:= A + B; if A > 100 then B:= 10 end;\r\n"
            "  loop begin B:= B - 1; if B < 0 then quit end;\r\n"
            "  if A = 5 then T:= 'Packed text " + n + "' else T:= 0;\r\n"
            "  R:= [1.5, -2.25]; R:= 3.0 * 0.5;\r\n"
            "  Put(A)\r\n"
            "end;\r\n";
  }
  text += "begin\r\n";
  for (int k = 0; k < procedures; ++k) text += "  P" + std::to_string(k) + "(" + std::to_string(k) + ");\r\n";
  return text + "  exit\r\nend\r\n";
}

TEST(EveryByteOnce, LargeGeneratedProgram) {
  std::string source = GeneratedProgram(150);
  EXPECT_GT(CompileAndCheck(source, true), 30000u);
  EXPECT_GT(CompileAndCheck(source, false), 30000u);
}

// Random bytes, relocated words and fix-ups: code that overlaps itself, jumps into
// operands and out of the image, text and tables of any shape. The listing still holds
// every byte once.
std::string RandomZrc(uint32_t seed) {
  static const char kHex[] = "0123456789ABCDEF";
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  auto hex4 = [&](uint32_t value) {
    std::string digits;
    for (int shift = 12; shift >= 0; shift -= 4) digits += kHex[(value >> shift) & 0xF];
    return digits;
  };
  std::string text = "\r\n;0000";
  for (int i = 0; i < 600; ++i) {
    uint32_t pick = next(100);
    if (pick < 80) {
      uint32_t b = next(256);
      text += kHex[b >> 4];
      text += kHex[b & 0xF];
    } else if (pick < 92) {
      text += "*" + hex4(next(700));
    } else if (pick < 96) {
      text += "\r\n^" + hex4(next(700));
    } else if (pick < 98) {
      text += "#" + hex4(next(700));
    } else {
      text += "\r\n;" + hex4(next(700));
    }
  }
  return text + "$";
}

TEST(EveryByteOnce, RandomImages) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    ScratchDir dir;
    dir.Write("PROG.ZRC", RandomZrc(seed));
    uint32_t length = 0;
    ExpectEveryByteOnce(dir, length);
  }
}

}  // namespace
