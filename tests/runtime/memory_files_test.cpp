// Files held in memory: read through the disk-file device like a file in both modes,
// names opened through the lookup instead of the disk while one is set, identities
// compared by FileDesignates, and nothing of it left for the next run.
#include <gtest/gtest.h>

#include <map>

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

const std::string IO_ERROR = RuntimeErrorReport("3: I/O ERROR ");

// The texts the lookup knows, by name as formed; "SAME" is another name of "A.MRV".
const std::map<std::string, std::pair<std::string, std::string>> TEXTS = {
    {"A.MRV", {"int A;", "file:///a"}},
    {"SAME", {"int A;", "file:///a"}},
    {"B.MRV", {"int B;", "file:///b"}},
};
std::vector<std::string> Asked;

bool LookUp(const std::string& formedName, MemoryFile& file) {
  Asked.push_back(formedName);
  auto found = TEXTS.find(formedName);
  if (found == TEXTS.end()) return false;
  file = {found->second.first, found->second.second};
  return true;
}

template <class Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

std::string ReadAll(int16_t handle, char mode) {
  FileSelect(handle, mode);
  std::string read;
  ReadUntilEnd(DEV_FILE, read);
  return read;
}

TEST(MemoryFile, GivesItsBytesOneEndMarkThenAnIoErrorInBothModes) {
  for (char mode : {'I', 'i'}) {
    for (size_t length : {0, 1, 1024, 1025, 3000}) {
      SCOPED_TRACE(std::string(1, mode) + " " + std::to_string(length));
      ScratchDir dir;
      const std::string bytes(length, 'x');
      std::string read;
      ProgramRun run = RunPiece(dir, [&] {
        read = ReadAll(FileOpenMemory({bytes, "mem"}), mode);
        DevReadChar(DEV_FILE);
        DevWriteText(DEV_CONSOLE, "not reached");
      });
      EXPECT_EQ(read, bytes + "\x1A");
      EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
    }
  }
}

struct LookupCase {
  const char* name;
  const char* opened;    // the name given to FileOpen
  std::string expected;  // what is read, or "" when the open fails
  std::vector<std::string> asked;
};

class MemoryLookup : public testing::TestWithParam<LookupCase> {};

// A file of that name on disk is never read while the lookup is set.
TEST_P(MemoryLookup, OpensNamesThroughTheLookupOnly) {
  const LookupCase& c = GetParam();
  ScratchDir dir;
  dir.Write("A.MRV", "on disk");
  dir.Write("C.MRV", "on disk");
  Asked.clear();
  std::string read;
  int16_t handle = 0;
  uint16_t error = 0;
  RunPiece(dir, [&] {
    SetMemoryFileLookup(LookUp);
    SetErrorTraps(0xFFFF & ~(1u << (RTE_IO_ERROR - 1)));
    handle = FileOpen(c.opened, 0);
    error = TakeError();
    if (handle != NO_HANDLE) read = ReadAll(handle, 'i');
  });
  EXPECT_EQ(read, c.expected.empty() ? "" : c.expected + "\x1A");
  EXPECT_EQ(error, c.expected.empty() ? RTE_IO_ERROR : 0);
  EXPECT_EQ(Asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MemoryLookup,
    testing::Values(LookupCase{"AKnownName", "A.MRV", "int A;", {"A.MRV"}},
                    LookupCase{"TheNameAsFormed", "  B.MRV,X", "int B;", {"B.MRV"}},
                    LookupCase{"AnEndMarkedName", "B.MR\xD6", "int B;", {"B.MRV"}},
                    LookupCase{"ANameTheLookupDoesNotGiveIsNotOnDiskEither", "C.MRV", "", {"C.MRV"}},
                    LookupCase{"AnEmptyNameIsNotAsked", "   ", "", {}}),
    RowName<LookupCase>);

struct DesignatesCase {
  const char* name;
  const char* other;  // designates the open A.MRV?
  bool expected;
};

class MemoryIdentity : public testing::TestWithParam<DesignatesCase> {};

TEST_P(MemoryIdentity, DecidesWhetherANameDesignatesAnOpenText) {
  ScratchDir dir;
  bool designates = !GetParam().expected;
  RunPiece(dir, [&] {
    SetMemoryFileLookup(LookUp);
    int16_t handle = FileOpenMemory({"int A;", "file:///a"});
    designates = FileDesignates(GetParam().other, handle);
  });
  EXPECT_EQ(designates, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, MemoryIdentity,
                         testing::Values(DesignatesCase{"ItsOwnName", "A.MRV", true},
                                         DesignatesCase{"AnotherNameOfTheSameText", "SAME", true},
                                         DesignatesCase{"AnotherText", "B.MRV", false},
                                         DesignatesCase{"ANameNotKnown", "C.MRV", false}),
                         RowName<DesignatesCase>);

TEST(MemoryFile, TheNextRunReadsTheDiskAgain) {
  ScratchDir dir;
  dir.Write("A.MRV", "on disk");
  RunPiece(dir, [] { SetMemoryFileLookup(LookUp); });
  std::string read;
  RunPiece(dir, [&] { read = ReadAll(FileOpen("A.MRV", 0), 'I'); });
  EXPECT_EQ(read, "on disk\x1A");
}

TEST(MemoryFile, ClosingFreesItsHandle) {
  ScratchDir dir;
  int16_t first = 0, again = 0;
  RunPiece(dir, [&] {
    first = FileOpenMemory({"x", "x"});
    FileClose(first);
    again = FileOpenMemory({"y", "y"});
  });
  EXPECT_EQ(again, first);
}

}  // namespace
