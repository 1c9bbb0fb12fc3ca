// Every manual page in docs/man, each its own case: it renders without a single
// warning, is headed by its program's name, and has the usual sections in the usual
// order. A page that a new tool adds is taken up by the glob that lists them.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

namespace {

std::vector<std::string> ManPages() {
  std::vector<std::string> pages;
  std::istringstream list(MAN_PAGES);
  for (std::string page; std::getline(list, page, ',');)
    if (!page.empty()) pages.push_back(page);
  return pages;
}

std::string PathOf(const std::string& page) { return SOURCE_DIR "/docs/man/" + page; }

std::string ProgramOf(const std::string& page) { return page.substr(0, page.rfind('.')); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The heading of a ".SH" line, without the quotes it may be written in.
std::string Heading(const std::string& line) {
  std::string heading = line.substr(4);
  if (heading.size() >= 2 && heading.front() == '"' && heading.back() == '"')
    heading = heading.substr(1, heading.size() - 2);
  return heading;
}

class ManPageTest : public testing::TestWithParam<std::string> {};

TEST_P(ManPageTest, RendersWithoutWarnings) {
  ShellResult groff = RunShell("groff -man -ww -z " + ShellQuoted(PathOf(GetParam())));
  EXPECT_EQ(groff.status, 0) << groff.output;
  EXPECT_EQ(groff.output, "");
}

TEST_P(ManPageTest, HasTheUsualSectionsInOrder) {
  const std::vector<std::string> usual = {"NAME",  "SYNOPSIS",    "DESCRIPTION", "OPTIONS",
                                          "FILES", "EXIT STATUS", "EXAMPLES",    "SEE ALSO"};
  std::vector<std::string> headings;
  for (const std::string& line : Lines(ReadFileBytes(PathOf(GetParam()))))
    if (line.rfind(".SH ", 0) == 0) headings.push_back(Heading(line));
  size_t at = 0;
  for (const std::string& section : usual) {
    while (at < headings.size() && headings[at] != section) ++at;
    EXPECT_LT(at, headings.size()) << section << " missing or out of order";
  }
}

// ".TH PROGRAM 1 ...", and the NAME section's line "program \- what it does".
TEST_P(ManPageTest, IsHeadedByItsProgramsName) {
  std::string program = ProgramOf(GetParam());
  std::string title = program;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> lines = Lines(ReadFileBytes(PathOf(GetParam())));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(".TH " + title + " 1 ", 0), 0u) << lines[0];
  size_t name = 0;
  while (name < lines.size() && lines[name] != ".SH NAME") ++name;
  ASSERT_LT(name + 1, lines.size());
  EXPECT_EQ(lines[name + 1].rfind(program + " \\- ", 0), 0u) << lines[name + 1];
}

// Case names may hold only letters, digits and "_".
std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string name = ProgramOf(info.param);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(DocsMan, ManPageTest, testing::ValuesIn(ManPages()), CaseName);

}  // namespace
