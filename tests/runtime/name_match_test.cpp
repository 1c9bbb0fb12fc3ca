// Names matched regardless of case while the run itself creates, deletes and renames
// entries: what the run has learnt of a directory follows its own changes, in a small
// directory (read once) and in a large one (names tried by their spellings).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "runtime/name_match.h"
#include "tests/support/program_run.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Enough entries for the host to give the directory a size of several blocks.
constexpr int CROWD = 2000;

// ASSERT_NE needs a function that returns void, and on failure it leaves only this function, not
// the test that called it. No filler name matches a name used in the cases.
void Crowd(const ScratchDir& dir) {
  for (int i = 0; i < CROWD; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/FILLER%05d.DAT", i);
    std::FILE* f = std::fopen((dir.Path() + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
}

// The spelling given becomes the entry's name only if no entry matches it in another case.
void Create(const char* name) { FileClose(FileOpen(name, 1)); }

// Each step may change the directory; what it returns is written down in order.
using Steps = std::function<void(std::vector<std::string>&)>;

// All steps of a case share one run, so each lookup can depend on what earlier ones learnt. A
// failed step is written down as a word and shows up in the comparison.
struct ChangeCase {
  const char* what;
  FileSet present;
  Steps steps;
  std::vector<std::string> seen;
};

struct ChangeRow {
  ChangeCase change;
  bool crowded;
};
void PrintTo(const ChangeRow& r, std::ostream* os) {
  *os << r.change.what << (r.crowded ? " in a large directory" : " in a small directory");
}

std::string Host(const char* name) { return HostFileName(name); }

const ChangeCase kChangeCases[] = {
    {"a name created in another case is found by the run",
     {},
     [](std::vector<std::string>& seen) {
       // Asked before the file exists, so the run may already hold the answer that nothing
       // matches. The second lookup fails if that answer outlives the creation.
       seen.push_back(Host("NEW.ZRC"));
       Create("new.zrc");
       seen.push_back(Host("NEW.ZRC"));
     },
     {"NEW.ZRC", "new.zrc"}},
    {"a deleted name is no longer matched",
     {{"prog.bak", ""}},
     [](std::vector<std::string>& seen) {
       seen.push_back(Host("PROG.BAK"));
       seen.push_back(FileDelete("PROG.BAK") ? "deleted" : "kept");
       // With the entry gone, the name comes back as it was given.
       seen.push_back(Host("PROG.BAK"));
     },
     {"prog.bak", "deleted", "PROG.BAK"}},
    {"a rename moves the match from the old name to the new",
     {{"a.asm", "old"}},
     [](std::vector<std::string>& seen) {
       seen.push_back(Host("A.ASM"));
       // Both names are looked up before the rename, so that an old answer for either one would
       // show afterwards.
       seen.push_back(Host("A.BAK"));
       seen.push_back(FileRename("A.ASM", "a.bak") ? "renamed" : "kept");
       seen.push_back(Host("A.ASM"));
       seen.push_back(Host("A.BAK"));
     },
     {"a.asm", "A.BAK", "renamed", "A.ASM", "a.bak"}},
    {"a stand-in put in place is the file of its name",
     {},
     [](std::vector<std::string>& seen) {
       seen.push_back(Host("OUT.ZRC"));
       FileClose(FileCreateStandIn("out.zrc"));
       seen.push_back(Host("OUT.ZRC"));
       seen.push_back(FilePutStandInPlace() ? "placed" : "failed");
       seen.push_back(Host("OUT.ZRC"));
     },
     {"OUT.ZRC", "OUT.ZRC", "placed", "out.zrc"}},
    {"of two spellings the first in byte order, then the other once it is deleted",
     {{"prog.mrv", ""}, {"Prog.MRV", ""}},
     [](std::vector<std::string>& seen) {
       seen.push_back(Host("PROG.MRV"));
       // The delete follows the same matching rule and removes Prog.MRV, which leaves prog.mrv for
       // the next lookup.
       seen.push_back(FileDelete("PROG.MRV") ? "deleted" : "kept");
       seen.push_back(Host("PROG.MRV"));
     },
     {"Prog.MRV", "deleted", "prog.mrv"}},
    {"a name of many letters, created and renamed",
     {},
     [](std::vector<std::string>& seen) {
       // Fourteen letters have 2 to the 14th, or 16384, spellings, far more than the 2000 fillers,
       // so trying each spelling would cost more here than reading the directory.
       seen.push_back(Host("LONGPROGRAM.ZRC"));
       Create("LongProgram.zrc");
       seen.push_back(Host("LONGPROGRAM.ZRC"));
       seen.push_back(FileRename("longprogram.zrc", "LongProgram.bak") ? "renamed" : "kept");
       seen.push_back(Host("longprogram.zrc"));
       seen.push_back(Host("LONGPROGRAM.BAK"));
     },
     {"LONGPROGRAM.ZRC", "LongProgram.zrc", "renamed", "longprogram.zrc", "LongProgram.bak"}},
    {"a name in a directory part and one beside it",
     {{"sub/inc.mrv", ""}},
     [](std::vector<std::string>& seen) {
       seen.push_back(Host("sub\\INC.MRV"));
       Create("sub\\Inc2.mrv");
       seen.push_back(Host("sub\\INC2.MRV"));
       // The entry just created in sub must not answer for the same name in the directory above.
       seen.push_back(Host("INC2.MRV"));
     },
     {"sub/inc.mrv", "sub/Inc2.mrv", "INC2.MRV"}},
};

std::vector<ChangeRow> ChangeRows() {
  std::vector<ChangeRow> rows;
  // Every case runs twice, first in a small directory and then in a large one, because both must
  // give the same answers: seven cases make fourteen rows.
  for (bool crowded : {false, true})
    for (const ChangeCase& c : kChangeCases) rows.push_back({c, crowded});
  return rows;
}

class MatchesFollowTheRunsOwnChanges : public testing::TestWithParam<ChangeRow> {};
TEST_P(MatchesFollowTheRunsOwnChanges, Holds) {
  const ChangeRow& row = GetParam();
  ScratchDir dir;
  dir.WriteAll(row.change.present);
  // The fillers are written before the run starts, so the directory is already large at the first
  // lookup. They go beside sub and not into it.
  if (row.crowded) Crowd(dir);
  std::vector<std::string> seen;
  ProgramRun run = RunPiece(dir, [&] { row.change.steps(seen); });
  EXPECT_EQ(seen, row.change.seen);
  EXPECT_EQ(run.status, 0);
}
INSTANTIATE_TEST_SUITE_P(NameMatch, MatchesFollowTheRunsOwnChanges, testing::ValuesIn(ChangeRows()));

// A file that appears between two runs is matched by the second: nothing is kept
// from one run to the next.
TEST(NameMatch, EveryRunLooksAtTheDirectoryAfresh) {
  ScratchDir dir;
  std::string first, second;
  // This lookup finds nothing, which is the answer that must not last into the second run.
  RunPiece(dir, [&] { first = Host("LATE.MRV"); });
  dir.Write("late.mrv", "");
  RunPiece(dir, [&] { second = Host("LATE.MRV"); });
  EXPECT_EQ(first, "LATE.MRV");
  EXPECT_EQ(second, "late.mrv");
}

// A directory of 20,000 files with lower-case names, as a user's directory holds them:
// a name formed in upper case finds its file whether its spellings are tried (few
// letters) or the directory is read (many), inside a run and outside one, and gives
// the same answers as in a directory that holds only the files looked for.
constexpr int LARGE_CROWD = 20000;

void LowerCaseCrowd(const ScratchDir& dir) {
  for (int i = 0; i < LARGE_CROWD; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%05d.txt", i);
    std::FILE* f = std::fopen((dir.Path() + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
}

struct LookupCase {
  const char* formed;
  const char* host;
};
const LookupCase kLookups[] = {
    {"PRIMES.MRV", "primes.mrv"},
    {"primes.ZRC", "primes.zrc"},
    {"TWO.MRV", "Two.mrv"},  // two.mrv and Two.mrv: the first in byte order
    {"AVERYLONGPROGRAMNAME.MRV", "averylongprogramname.mrv"},
    {"ALONGNAMEINTWOCASES.MRV", "ALongNameInTwoCases.mrv"},
    {"MISSING.MRV", "MISSING.MRV"},
    {"ANEVENLONGERNAMENOWHERE.MRV", "ANEVENLONGERNAMENOWHERE.MRV"},
    {"F00042.TXT", "f00042.txt"},
};
const FileSet kLookedFor = {{"primes.mrv", ""},         {"primes.zrc", ""},
                            {"two.mrv", ""},            {"Two.mrv", ""},
                            {"averylongprogramname.mrv", ""}, {"alongnameintwocases.mrv", ""},
                            {"ALongNameInTwoCases.mrv", ""}, {"f00042.txt", ""}};

// Each host name, and after it the two spellings told when there were several (in a
// run the file layer takes them for its warning, so only a look outside one sees them).
std::vector<std::string> LookUpAll(const ScratchDir& dir, bool inRun) {
  std::vector<std::string> seen;
  std::string prefix = inRun ? "" : dir.Path() + "/";
  auto lookUp = [&](const char* formed) {
    std::string host = inRun ? Host(formed) : MatchLastPart(prefix + formed);
    seen.push_back(host.substr(prefix.size()));
    std::string taken, other;
    if (TakeAmbiguousMatch(taken, other))
      seen.push_back("told " + taken.substr(prefix.size()) + " " + other.substr(prefix.size()));
  };
  if (inRun) {
    RunPiece(dir, [&] {
      for (const LookupCase& c : kLookups) lookUp(c.formed);
    });
  } else {
    for (const LookupCase& c : kLookups) lookUp(c.formed);
  }
  return seen;
}

TEST(NameMatch, LargeDirectoryOfLowerCaseNames) {
  std::vector<std::string> hosts, told;
  for (const LookupCase& c : kLookups) {
    hosts.push_back(c.host);
    told.push_back(c.host);
    if (std::string(c.formed) == "TWO.MRV") told.push_back("told Two.mrv two.mrv");
    if (std::string(c.formed) == "ALONGNAMEINTWOCASES.MRV")
      told.push_back("told ALongNameInTwoCases.mrv alongnameintwocases.mrv");
  }
  ScratchDir small, large;
  small.WriteAll(kLookedFor);
  large.WriteAll(kLookedFor);
  LowerCaseCrowd(large);
  EXPECT_EQ(LookUpAll(small, true), hosts);
  EXPECT_EQ(LookUpAll(large, true), hosts);
  EXPECT_EQ(LookUpAll(small, false), told);
  EXPECT_EQ(LookUpAll(large, false), told);
}

}  // namespace

namespace {

// The language server chooses among the entries of a directory and its open documents
// by the rule the file layer applies to a directory.
TEST(ChosenNames, ExactFirstElseTheFirstInByteOrderIgnoringCase) {
  const std::vector<std::string> names = {"prog.mrv", "PROG.MRV", "Prog.Mrv", "other.mrv"};
  auto chosen = [&names](const std::string& part) {
    const std::string* name = ChooseMatchingName(names, part);
    return name == nullptr ? std::string("(none)") : *name;
  };
  EXPECT_EQ(chosen("Prog.Mrv"), "Prog.Mrv");
  EXPECT_EQ(chosen("pROG.mrv"), "PROG.MRV");
  EXPECT_EQ(chosen("OTHER.MRV"), "other.mrv");
  EXPECT_EQ(chosen("prog.mrv "), "(none)");
  EXPECT_EQ(chosen("none.mrv"), "(none)");
  EXPECT_TRUE(SameIgnoringCase("file://", "FILE://"));
  EXPECT_FALSE(SameIgnoringCase("a\xE4", "A\xC4"));  // ASCII letters only
}

}  // namespace
