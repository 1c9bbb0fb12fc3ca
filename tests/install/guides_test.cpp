// The guides as a reader meets them: README.md, every guide of docs/ and the fuzzing
// guide. Within one guide no two sections share a heading, and every link to a file of
// the tree leads to a file that is there. The licence is named where it is looked for.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Guides() {
  std::vector<std::string> guides = {"README.md", "fuzz/README.md"};
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
    if (entry.path().extension() == ".md")
      guides.push_back(fs::relative(entry.path(), SOURCE_DIR).string());
  return guides;
}

// The lines outside fenced and indented blocks, where headings and links are.
std::vector<std::string> ProseLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (!fenced && line.rfind("    ", 0) != 0) lines.push_back(line);
  }
  return lines;
}

class GuideTest : public testing::TestWithParam<std::string> {
 protected:
  std::vector<std::string> Lines() const {
    return ProseLines(ReadFileBytes(SOURCE_DIR "/" + GetParam()));
  }
};

TEST_P(GuideTest, NoTwoSectionsShareAHeading) {
  std::set<std::string> seen;
  for (const std::string& line : Lines()) {
    if (line.rfind("## ", 0) == 0) {
      EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
    }
  }
}

TEST_P(GuideTest, EveryLinkIntoTheTreeLeadsToAFile) {
  fs::path folder = (fs::path(SOURCE_DIR) / GetParam()).parent_path();
  for (const std::string& line : Lines()) {
    for (std::string::size_type at = line.find("]("); at != std::string::npos;
         at = line.find("](", at + 2)) {
      std::string::size_type end = line.find(')', at);
      if (end == std::string::npos) break;
      std::string target = line.substr(at + 2, end - at - 2);
      if (target.find("://") != std::string::npos || target.empty() || target[0] == '#') continue;
      target = target.substr(0, target.find('#'));
      EXPECT_TRUE(fs::exists(folder / target)) << "no file for the link " << target;
    }
  }
}

// The licence: the LICENSE file at the top, named in the README and in every package
// description of the tree.
TEST(Licence, IsNamedWhereUsersAndPackageToolsLook) {
  std::string licence = ReadFileBytes(SOURCE_DIR "/LICENSE");
  EXPECT_EQ(licence.rfind("MIT License\n\nCopyright (c) 2027 the MERVO tool chain authors\n", 0), 0u);
  EXPECT_NE(ReadFileBytes(SOURCE_DIR "/README.md").find("[LICENSE](LICENSE)"), std::string::npos);
  for (const char* package : {"editors/textmate/package.json", "playground/test/package.json",
                              "tests/lsp/node_client/package.json"}) {
    std::string text = ReadFileBytes(std::string(SOURCE_DIR "/") + package);
    EXPECT_NE(text.find("\n  \"license\": \"MIT\",\n"), std::string::npos) << package;
  }
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Guides, GuideTest, testing::ValuesIn(Guides()), CaseName);

}  // namespace
