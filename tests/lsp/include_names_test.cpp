// Include names as the language server finds them: by the tools' own file-name rule,
// "\" and "/" alike, the blanks a disk name cannot hold dropped, the last part matched
// without regard to case, an open buffer before the disk.
#include <gtest/gtest.h>

#include <string>

#include "lsp/document_store.h"
#include "tests/support/scratch_dir.h"

namespace {

struct IncludeCase {
  const char* name;     // as the compiler forms it
  const char* found;    // the file found, relative to the directory; "" for none
};
void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class IncludeNames : public testing::TestWithParam<IncludeCase> {};
TEST_P(IncludeNames, FollowTheToolsRule) {
  const IncludeCase& c = GetParam();
  ScratchDir dir;
  dir.Write("x.d/inc.mrv", "int A;\n");
  dir.Write("x.d/Inc.Mrv", "int B;\n");
  dir.Write("lib.mrv", "int C;\n");
  lsp::DocumentStore store;
  std::optional<lsp::FoundFile> file = store.FindInclude(dir.Path(), c.name);
  if (std::string(c.found).empty()) {
    EXPECT_FALSE(file.has_value());
    return;
  }
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->uri, lsp::PathToUri(dir.Path() + "/" + c.found));
}
INSTANTIATE_TEST_SUITE_P(
    DocumentStore, IncludeNames,
    testing::Values(IncludeCase{"x.d/inc.mrv", "x.d/inc.mrv"}, IncludeCase{"x.d\\inc.mrv", "x.d/inc.mrv"},
                    // Not the exact name: the first in byte order that equals it ignoring case.
                    IncludeCase{"x.d\\INC.MRV", "x.d/Inc.Mrv"}, IncludeCase{"x.d/Inc.Mrv", "x.d/Inc.Mrv"},
                    IncludeCase{"LIB  .MRV  ", "lib.mrv"}, IncludeCase{"X.D/inc.mrv", ""},
                    IncludeCase{"none.mrv", ""}));

// An open buffer counts among the entries of its directory, saved or not.
TEST(DocumentStoreIncludes, AnOpenBufferIsMatchedLikeAnEntry) {
  ScratchDir dir;
  dir.Write("x.d/other.mrv", "");
  lsp::DocumentStore store;
  store.Open(lsp::PathToUri(dir.Path() + "/x.d/New.mrv"), 1, "int N;\n");
  std::optional<lsp::FoundFile> file = store.FindInclude(dir.Path(), "x.d\\NEW.MRV");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->text, "int N;\n");
}

}  // namespace
