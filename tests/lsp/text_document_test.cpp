// The stored form of texts from the editor, and positions in UTF-16 units over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/text_document.h"
#include "tests/lsp/protocol_driver.h"

namespace {

using lsp::TextPosition;

struct StoredCase {
  const char* name;
  std::string utf8;
  std::string stored;
};

class Stored : public testing::TestWithParam<StoredCase> {};

// One stored byte for each UTF-16 unit lets a column sent by the editor serve as a byte index into
// its line.
TEST_P(Stored, HasOneByteForEachUtf16Unit) { EXPECT_EQ(lsp::StoredText(GetParam().utf8), GetParam().stored); }

// The euro sign, E2 82 AC, is one unit and gives one question mark, while F0 9F 98 80 lies above
// U+FFFF, takes two units and gives two. Malformed bytes count singly: the cut sequence E2 82
// gives two marks, not one.
INSTANTIATE_TEST_SUITE_P(
    TextDocument, Stored,
    testing::Values(StoredCase{"Ascii", "int X;\r\n", "int X;\r\n"},
                    StoredCase{"Latin1IsItsByte", "\xC3\xA9\xC2\xA0\xC3\xBF", "\xE9\xA0\xFF"},
                    StoredCase{"BeyondLatin1IsOneQuestionMark", "\xE2\x82\xAC\xEF\xBF\xBF", "??"},
                    StoredCase{"ASurrogatePairIsTwo", "a\xF0\x9F\x98\x80z", "a??z"},
                    StoredCase{"BytesThatAreNoUtf8AreEachOne", "a\xFF\xC3z\x80", "a??z?"},
                    StoredCase{"ACutSequenceAtTheEnd", "a\xE2\x82", "a??"}),
    RowName<StoredCase>);

TEST(TextDocument, EveryByteGoesOutAsItsLatin1Character) {
  std::string all;
  // The counter is an int because an eight-bit one could not reach 256, and the loop would not
  // end.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(lsp::StoredText(lsp::Utf8Text(all)), all);
  EXPECT_EQ(lsp::Utf8Text("\xE9"), "\xC3\xA9");
}

struct OffsetCase {
  const char* name;
  std::string text;
  TextPosition at;
  size_t offset;
};

class Offsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, FollowTheLineEnds) {
  EXPECT_EQ(lsp::OffsetAt(GetParam().text, GetParam().at), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    TextDocument, Offsets,
    testing::Values(OffsetCase{"Start", "ab\ncd", {0, 0}, 0}, OffsetCase{"SecondLineAfterLf", "ab\ncd", {1, 1}, 4},
                    OffsetCase{"CrLfIsOneEnd", "ab\r\ncd", {1, 0}, 4},
                    OffsetCase{"ALoneCrIsAnEnd", "ab\rcd", {1, 2}, 5},
                    OffsetCase{"LfCrIsTwoEnds", "ab\n\rcd", {2, 0}, 4},
                    OffsetCase{"PastTheLineEndIsTheLineEnd", "ab\r\ncd", {0, 9}, 2},
                    OffsetCase{"PastTheLastLineIsTheEnd", "ab\ncd", {5, 0}, 5},
                    OffsetCase{"TheEmptyLineAfterTheLastEnd", "ab\n", {1, 3}, 3}),
    RowName<OffsetCase>);

struct LineStartsCase {
  const char* name;
  std::string text;
  std::vector<size_t> starts;
};

class LinesOfAText : public testing::TestWithParam<LineStartsCase> {};

TEST_P(LinesOfAText, StartAfterEachLineEnd) {
  lsp::LineStarts lines(GetParam().text);
  std::vector<size_t> starts;
  for (size_t line = 0; line < lines.Count(); ++line) starts.push_back(lines.Start(line));
  EXPECT_EQ(starts, GetParam().starts);
}

// A CR takes a following LF with it, but not another CR. In "a\r\r\nb" the CR at 1 ends a line
// alone and the next starts at 2; the pair at 2 and 3 then makes the last start 4.
INSTANTIATE_TEST_SUITE_P(
    TextDocument, LinesOfAText,
    testing::Values(LineStartsCase{"Empty", "", {0}}, LineStartsCase{"NoLineEnd", "int X;", {0}},
                    LineStartsCase{"LineFeeds", "ab\ncd\n", {0, 3, 6}},
                    LineStartsCase{"CrLfIsOneEnd", "ab\r\ncd", {0, 4}},
                    LineStartsCase{"LoneCrs", "a\rb\r", {0, 2, 4}},
                    LineStartsCase{"CrCrLf", "a\r\r\nb", {0, 2, 4}},
                    LineStartsCase{"LfCrIsTwoEnds", "a\n\rb", {0, 2, 3}},
                    LineStartsCase{"EndsOnlyAtTheStart", "\n\r\n\rx", {0, 1, 3, 4}}),
    RowName<LineStartsCase>);

TEST(TextDocument, ASliceStaysInsideItsLine) {
  lsp::LineIndex lines("int Count;\r\nbegin end");
  EXPECT_EQ(lines.Slice({{0, 4}, {0, 9}}), "Count");
  EXPECT_EQ(lines.Slice({{1, 6}, {1, 9}}), "end");
  // "int Count;" has 10 columns, so 11 is past its text. Slice refuses such a range, where
  // OffsetAt would clamp it.
  EXPECT_EQ(lines.Slice({{0, 4}, {0, 11}}), std::nullopt);  // into the line end
  EXPECT_EQ(lines.Slice({{0, 4}, {1, 2}}), std::nullopt);
  EXPECT_EQ(lines.Slice({{2, 0}, {2, 0}}), std::nullopt);
}

}  // namespace
