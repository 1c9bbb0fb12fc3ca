// Every manual page in docs/man, each its own case: it renders without a single
// warning, is headed by its program's name, and has the usual sections in the usual
// order. A page that a new tool adds is taken up by the glob that lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"
#include "test_paths.h"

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

// One header for every page: ".TH PROGRAM 1 YYYY-MM-DD "MERVO tool chain VERSION" "User
// Commands"", no hyphenation, then the NAME section's one line.
TEST_P(ManPageTest, HasTheHeaderEveryPageHas) {
  std::string program = ProgramOf(GetParam());
  std::string title = program;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> lines = Lines(ReadFileBytes(PathOf(GetParam())));
  ASSERT_GE(lines.size(), 4u);
  const std::string head = ".TH " + title + " 1 ";
  const std::string tail = " \"MERVO tool chain " TOOL_CHAIN_VERSION "\" \"User Commands\"";
  ASSERT_EQ(lines[0].size(), head.size() + 10 + tail.size()) << lines[0];
  EXPECT_EQ(lines[0].substr(0, head.size()), head) << lines[0];
  EXPECT_EQ(lines[0].substr(head.size() + 10), tail) << lines[0];
  std::string date = lines[0].substr(head.size(), 10);
  for (size_t i = 0; i < date.size(); ++i)
    EXPECT_TRUE(i == 4 || i == 7 ? date[i] == '-' : std::isdigit(static_cast<unsigned char>(date[i])))
        << "not a YYYY-MM-DD date: " << date;
  EXPECT_EQ(lines[1], ".nh");
  EXPECT_EQ(lines[2], ".SH NAME");
  EXPECT_EQ(lines[3].rfind(program + " \\- ", 0), 0u) << lines[3];
}

// SEE ALSO begins with every other program of the chain, each page of docs/man but its
// own, in the order of the chain (any program not in that order after them, in the order
// of the pages), separated by commas; then the guides.
TEST_P(ManPageTest, SeeAlsoNamesEveryOtherProgram) {
  const std::vector<std::string> order = {"compiler", "sxload", "zrcdis", "zrcrun", "zrcdbg", "mervo-lsp"};
  std::vector<std::string> others;
  for (const std::string& program : order)
    for (const std::string& page : ManPages())
      if (ProgramOf(page) == program && program != ProgramOf(GetParam())) others.push_back(program);
  for (const std::string& page : ManPages()) {
    std::string program = ProgramOf(page);
    if (program != ProgramOf(GetParam()) &&
        std::find(order.begin(), order.end(), program) == order.end())
      others.push_back(program);
  }
  std::vector<std::string> lines = Lines(ReadFileBytes(PathOf(GetParam())));
  auto see = std::find(lines.begin(), lines.end(), ".SH SEE ALSO");
  ASSERT_NE(see, lines.end());
  std::vector<std::string> expected, found;
  for (size_t i = 0; i < others.size(); ++i)
    expected.push_back(".BR " + others[i] + " (1)" + (i + 1 < others.size() ? "," : ""));
  for (auto line = see + 1; line != lines.end() && line->rfind(".BR ", 0) == 0; ++line)
    found.push_back(*line);
  EXPECT_EQ(found, expected);
  ASSERT_LT(static_cast<size_t>(see - lines.begin()) + found.size() + 1, lines.size());
  EXPECT_EQ(*(see + 1 + static_cast<std::ptrdiff_t>(found.size())), ".PP");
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
