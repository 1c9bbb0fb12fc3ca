// File names: how a name is read from the programs' text, how it maps to a host path
// with names matched regardless of case, and open, close, delete, rename and identity.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/file_names.h"
#include "runtime/files.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

const std::string IO_ERROR = RuntimeErrorReport("3: I/O ERROR ");

struct NameCase {
  std::string name;
  std::string formed;
  std::string host;  // with no directory entry that could match
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << Visible(c.name); }


class NameRulesAndHostPaths : public testing::TestWithParam<NameCase> {};
TEST_P(NameRulesAndHostPaths, Holds) {
  const NameCase& c = GetParam();
  ScratchDir dir;
  std::string formed, host;
  RunPiece(dir, [&] {
    formed = FormedFileName(c.name.c_str());
    host = HostFileName(c.name.c_str());
  });
  EXPECT_EQ(formed, c.formed);
  EXPECT_EQ(host, c.host);
}
// The limit of 78 characters counts leading blanks before they are dropped, so five blanks leave
// room for 73 letters. The row with a zero byte gives its length, 9, because the string would
// otherwise end at PROG and test nothing. In the host path a blank before the first point of the
// last part goes, as in "P .Q", but one inside a name, in a directory or before a later point
// stays.
std::vector<NameCase> NameRulesAndHostPathsRows() {
  const std::string a80(80, 'A');
  return {
      {"PROG.MRV", "PROG.MRV", "PROG.MRV"},
      {"  PROG.MRV,REST", "PROG.MRV", "PROG.MRV"},
      {"PROG\rMORE", "PROG", "PROG"},
      {std::string("PROG\0MORE", 9), "PROG", "PROG"},
      {"AB\xC3" "DEF", "ABC", "ABC"},
      {"AB\xA0", "AB ", "AB"},
      {a80, std::string(78, 'A'), std::string(78, 'A')},
      {"     " + a80, std::string(73, 'A'), std::string(73, 'A')},
      {"DIR\\SUB\\PROG.MRV", "DIR\\SUB\\PROG.MRV", "DIR/SUB/PROG.MRV"},
      {"PROG  .MRV  ", "PROG  .MRV  ", "PROG.MRV"},
      {"A B .C D", "A B .C D", "A B.C D"},
      {"D .X\\P .Q", "D .X\\P .Q", "D .X/P.Q"},
      {"P.Q .R", "P.Q .R", "P.Q .R"},
      {"   ", "", ""},
  };
}
INSTANTIATE_TEST_SUITE_P(FileNames, NameRulesAndHostPaths,
                         testing::ValuesIn(NameRulesAndHostPathsRows()));

struct MatchCase {
  FileSet present;
  const char* name;
  std::string host;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name << " as " << c.host; }


class LastPartMatchesAnExistingEntryRegardlessOfCase : public testing::TestWithParam<MatchCase> {};
TEST_P(LastPartMatchesAnExistingEntryRegardlessOfCase, Holds) {
  const MatchCase& c = GetParam();
  ScratchDir dir;
  dir.WriteAll(c.present);
  std::string host;
  RunPiece(dir, [&] { host = HostFileName(c.name); });
  EXPECT_EQ(host, c.host);
}
// The rows with two spellings of one name need a file system that tells upper from lower case, or
// the second file would overwrite the first. Byte order puts Prog.MRV first because P is 0x50 and
// p is 0x70.
const MatchCase kLastPartMatchesAnExistingEntryRegardlessOfCaseRows[] = {
    {{{"prog.mrv", ""}}, "PROG.MRV", "prog.mrv"},
    {{{"prog.mrv", ""}, {"Prog.MRV", ""}}, "PROG.MRV", "Prog.MRV"},  // first in byte order
    {{{"prog.mrv", ""}, {"PROG.MRV", ""}}, "prog.mrv", "prog.mrv"},  // the exact name first
    {{{"prog.mrv", ""}}, "NEW.ZRC", "NEW.ZRC"},
    {{{"sub/inc.mrv", ""}}, "sub\\INC.MRV", "sub/inc.mrv"},
    {{{"sub/inc.mrv", ""}}, "SUB\\inc.mrv", "SUB/inc.mrv"},  // directories are not matched
};
INSTANTIATE_TEST_SUITE_P(FileNames, LastPartMatchesAnExistingEntryRegardlessOfCase,
                         testing::ValuesIn(kLastPartMatchesAnExistingEntryRegardlessOfCaseRows));

TEST(FileNames, OpenReadsAndCreateReusesAnEntryOfAnotherCase) {
  ScratchDir dir;
  dir.Write("inc.mrv", "Z");
  dir.Write("out.zrc", "OLD CONTENTS");
  std::string read;
  ProgramRun run = RunPiece(dir, [&] {
    // The second argument is 0 to open for reading and 1 to create. FileSelect then makes the
    // handle the one that DEV_FILE reads from, or writes to, until another is selected.
    FileSelect(FileOpen("  INC.MRV,IGNORED", 0), 'i');
    read += static_cast<char>(DevReadChar(DEV_FILE));
    int16_t out = FileOpen("OUT.ZRC", 1);
    FileSelect(out, 'o');
    DevWriteChar(DEV_FILE, 'N');
    FileClose(out);
    FileClose(FileOpen("New.Zrc", 1));
  });
  EXPECT_EQ(read, "Z");
  // Creating OUT.ZRC empties out.zrc and keeps its spelling on disk, so no second entry appears
  // and none of the old contents follow the N. A name without a match is created in the case it
  // was given.
  EXPECT_EQ(run.files, (FileSet{{"inc.mrv", "Z"}, {"out.zrc", "N"}, {"New.Zrc", ""}}));
  EXPECT_EQ(run.status, 0);
}

TEST(FileNames, CreatedFilesHaveTheUsualPermissions) {
  ScratchDir dir;
  RunPiece(dir, [] { FileClose(FileOpen("NEW.TXT", 1)); });
  // The mask can only be read by setting it, so it is set to 0 and put back at once; otherwise
  // later files of the test process would be created without it. A mask of 022 makes the expected
  // mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat((dir.Path() + "/NEW.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(FileNames, FailedOpensAndClosesAreIoErrors) {
  const std::function<void()> pieces[] = {
      [] { FileOpen("MISSING.MRV", 0); },
      [] { FileOpen("", 0); },
      [] { FileOpen("  ,X", 1); },
      [] { FileOpen("sub", 0); },  // a directory
      [] { FileOpen("NOSUCH\\X.ZRC", 1); },
      [] { FileClose(FileOpen("IN.TXT", 0) + 1); },
      [] {
        int16_t h = FileOpen("IN.TXT", 0);
        FileClose(h);
        FileClose(h);
      },
      [] { FileClose(NO_HANDLE); },
  };
  for (const auto& piece : pieces) {
    ScratchDir dir;
    dir.Write("IN.TXT", "x");
    // Writing this file also creates the directory that one of the pieces tries to open as a file.
    dir.Write("sub/f", "");
    ProgramRun run = RunPiece(dir, [&] {
      piece();
      DevWriteText(DEV_CONSOLE, "not reached");
    });
    EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
    EXPECT_EQ(run.status, 1);
  }
}

TEST(FileNames, FailedOpenThatIsNotTrappedGivesNoHandle) {
  ScratchDir dir;
  int16_t handle = 0;
  uint16_t error = 0, second = 0;
  ProgramRun run = RunPiece(dir, [&] {
    // Bit n - 1 of the mask traps error n. Only the bit for I/O errors is cleared, so the failed
    // open returns to its caller instead of ending the run.
    SetErrorTraps(static_cast<uint16_t>(~(1u << (RTE_IO_ERROR - 1))));
    handle = FileOpen("MISSING.MRV", 0);
    error = TakeError();
    // TakeError clears the error as it hands it over, so a second call gives 0.
    second = TakeError();
  });
  EXPECT_EQ(handle, NO_HANDLE);
  EXPECT_EQ(error, RTE_IO_ERROR);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(run.console, "");
}

TEST(FileNames, HandlesRunOutAsAnIoError) {
  ScratchDir dir;
  dir.Write("IN.TXT", "x");
  int opened = 0;
  ProgramRun run = RunPiece(dir, [&] {
    // No handle is closed, so they pile up until an open fails and ends the run. The count goes up
    // only after an open has returned, which makes it the number that succeeded.
    for (int i = 0; i < 1000; ++i) {
      FileOpen("IN.TXT", 0);
      ++opened;
    }
  });
  EXPECT_GE(opened, 10);  // the compiler holds its source, output and eight include files
  EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
}

struct RenameCase {
  const char* what;
  FileSet before;
  const char* from;
  const char* to;
  bool done;
  FileSet after;
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.what; }

class RenameNeverReplaces : public testing::TestWithParam<RenameCase> {};
TEST_P(RenameNeverReplaces, Holds) {
  const RenameCase& c = GetParam();
  ScratchDir dir;
  dir.WriteAll(c.before);
  // Starting from the opposite of the expected answer makes a call that does not return fail the
  // row.
  bool done = !c.done;
  ProgramRun run = RunPiece(dir, [&] { done = FileRename(c.from, c.to); });
  EXPECT_EQ(done, c.done);
  EXPECT_EQ(run.files, c.after);
}

// A target counts as taken when an entry matches it in any case, so a.asm blocks A.ASM. The source
// is matched the same way, but the new entry takes the case given. Comparing the whole directory
// shows that a refused rename leaves both files as they were.
const RenameCase kRenameCases[] = {
    {"to a free name", {{"A.$$$", "new"}}, "A.$$$", "A.ASM", true, {{"A.ASM", "new"}}},
    {"onto an existing file", {{"A.$$$", "new"}, {"A.ASM", "old"}}, "A.$$$", "A.ASM", false,
     {{"A.$$$", "new"}, {"A.ASM", "old"}}},
    {"onto a name of another case", {{"A.$$$", "new"}, {"a.asm", "old"}}, "A.$$$", "A.ASM",
     false, {{"A.$$$", "new"}, {"a.asm", "old"}}},
    {"from a name of another case", {{"a.asm", "old"}}, "A.ASM", "A.BAK", true,
     {{"A.BAK", "old"}}},
    {"from a missing file", {{"B", ""}}, "A.ASM", "A.BAK", false, {{"B", ""}}},
};
INSTANTIATE_TEST_SUITE_P(FileNames, RenameNeverReplaces, testing::ValuesIn(kRenameCases));

// Deleting a name that is no longer there gives false and is not an I/O error, unlike opening one.
TEST(FileNames, DeleteMatchesCase) {
  ScratchDir dir;
  dir.Write("x.bak", "");
  bool deleted = false, again = true;
  ProgramRun run = RunPiece(dir, [&] {
    deleted = FileDelete("X.BAK");
    again = FileDelete("X.BAK");
  });
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(again);
  EXPECT_TRUE(run.files.empty());
}

// The name designates the open file under another name, case or hard link too.
struct DesignatesCase {
  const char* name;
  bool designates;
};
// An empty name gets a label, since the row would otherwise be blank in a failure message.
void PrintTo(const DesignatesCase& c, std::ostream* os) {
  *os << (c.name[0] == 0 ? "no name" : c.name);
}

class DesignatesTheHostFileItself : public testing::TestWithParam<DesignatesCase> {};
TEST_P(DesignatesTheHostFileItself, Holds) {
  const DesignatesCase& c = GetParam();
  ScratchDir dir;
  dir.Write("SRC.MRV", "s");
  // This file has the same contents as SRC.MRV, so only a test of identity, not one of contents,
  // can tell the two apart.
  dir.Write("OTHER.MRV", "s");
  // The hard link is a second directory entry for the same file, so comparing paths would miss it.
  ASSERT_EQ(link((dir.Path() + "/SRC.MRV").c_str(), (dir.Path() + "/LINK.MRV").c_str()), 0);
  bool result = !c.designates;
  RunPiece(dir, [&] { result = FileDesignates(c.name, FileOpen("SRC.MRV", 0)); });
  EXPECT_EQ(result, c.designates);
}

const DesignatesCase kDesignatesCases[] = {
    {"SRC.MRV", true},    {"src.mrv", true},     {".\\SRC.MRV", true}, {"LINK.MRV", true},
    {"SRC.MRV,X", true},  {"OTHER.MRV", false},  {"MISSING", false},   {"", false},
};
INSTANTIATE_TEST_SUITE_P(FileNames, DesignatesTheHostFileItself,
                         testing::ValuesIn(kDesignatesCases));

}  // namespace

// The rule every tool shares: the extension is looked for in the last part only, and
// "\" and "/" separate parts alike.
struct ExtensionCase {
  const char* name;
  size_t point;         // where the extension starts, or the name's length
  const char* withZrc;  // WithDefaultExtension(name, ".ZRC")
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

// These tests stand outside the unnamed namespace, so their type names must not be defined
// differently in another file of the same test program.
class ExtensionPoints : public testing::TestWithParam<ExtensionCase> {};
TEST_P(ExtensionPoints, LieInTheLastPart) {
  const ExtensionCase& c = GetParam();
  EXPECT_EQ(ExtensionPoint(c.name), c.point);
  EXPECT_EQ(WithDefaultExtension(c.name, ".ZRC"), c.withZrc);
}
// The first point of the last part counts, so "A.B.C" gives 1. In "x.d/prog" the only point
// belongs to the directory, so the result is the length, 8, and the extension is added. A leading
// point starts an extension too, which leaves ".hidden" unchanged.
INSTANTIATE_TEST_SUITE_P(
    FileNames, ExtensionPoints,
    testing::Values(ExtensionCase{"PROG", 4, "PROG.ZRC"}, ExtensionCase{"PROG.SRC", 4, "PROG.SRC"},
                    ExtensionCase{"A.B.C", 1, "A.B.C"}, ExtensionCase{"x.d/prog", 8, "x.d/prog.ZRC"},
                    ExtensionCase{"x.d\\prog", 8, "x.d\\prog.ZRC"},
                    ExtensionCase{"x.d\\prog.q", 8, "x.d\\prog.q"},
                    ExtensionCase{"../SRC/PROG", 11, "../SRC/PROG.ZRC"},
                    ExtensionCase{"..\\SRC\\PROG", 11, "..\\SRC\\PROG.ZRC"},
                    ExtensionCase{"./PROG", 6, "./PROG.ZRC"}, ExtensionCase{".hidden", 0, ".hidden"},
                    ExtensionCase{"DIR/.ZRC", 4, "DIR/.ZRC"}, ExtensionCase{"", 0, ".ZRC"}));

TEST(HostPaths, TakeTheSeparatorOfTheHostAndDropTheBlanksOfTheLastPart) {
  EXPECT_EQ(HostPathOf("x.d\\prog.ZRC"), "x.d/prog.ZRC");
  // The blank after D stays because it is in a directory part, while the last part loses the one
  // before its point and those at its end.
  EXPECT_EQ(HostPathOf("D .X\\P .Q  "), "D .X/P.Q");
  EXPECT_EQ(HostPathOf("prog"), "prog");
}
