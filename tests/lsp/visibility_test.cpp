// The names visible at a position, replayed from the scope events as the symbol table
// went: slots entered, marks released, and the switches between files.
#include <gtest/gtest.h>

#include "lsp/analysis.h"

namespace {

using lsp::ScopeEvent;
using lsp::ScopeEventType;

ScopeEvent Declare(uint32_t line, int declaration, uint16_t slot, uint32_t file = 0) {
  return {ScopeEventType::DECLARE, file, {line, 5}, declaration, slot};
}
ScopeEvent Release(uint32_t line, uint16_t mark) { return {ScopeEventType::RELEASE, 0, {line, 0}, -1, mark}; }
ScopeEvent Read(uint32_t file, uint32_t line) { return {ScopeEventType::READ, file, {line, 0}, -1, 0}; }

lsp::AnalysisResult Names(std::vector<std::string> names, std::vector<ScopeEvent> events) {
  lsp::AnalysisResult result;
  for (auto& name : names) result.declarations.push_back({.name = name});
  result.events = std::move(events);
  return result;
}

TEST(Visibility, AFullTableReusesItsLastSlot) {
  // The names in slots 0 and 1, then a third entered over slot 1 when the table is full.
  auto result = Names({"A", "B", "C"}, {Declare(0, 0, 0), Declare(1, 1, 1), Declare(2, 2, 1)});
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {1, 5}), (std::vector<int>{1, 0}));
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {2, 5}), (std::vector<int>{2, 0}));
}

TEST(Visibility, AReleaseDropsTheNamesFromItsMarkOn) {
  auto result = Names({"A", "P", "L"}, {Declare(0, 0, 0), Declare(1, 1, 1), Declare(2, 2, 2), Release(4, 2)});
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {3, 0}), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {4, 0}), (std::vector<int>{1, 0}));
}

TEST(Visibility, EachReadingOfAFileHasItsOwnNumber) {
  auto result = Names({"A", "B"}, {Read(1, 0), Declare(0, 0, 0, 1), Read(0, 1), Declare(2, 1, 1), Read(2, 0),
                                   Read(0, 3)});
  EXPECT_EQ(lsp::VisibleDeclarations(result, 2, {0, 0}), (std::vector<int>{1, 0}));
  EXPECT_EQ(lsp::VisibleDeclarations(result, 1, {0, 0}), (std::vector<int>{}));
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {2, 9}), (std::vector<int>{1, 0}));
}

TEST(Visibility, EventsThatNameNoDeclarationAreLeftOut) {
  auto result = Names({"A"}, {Declare(0, 0, 0), Declare(1, 7, 1), Declare(2, -1, 2), Release(3, 40)});
  EXPECT_EQ(lsp::VisibleDeclarations(result, 0, {9, 0}), (std::vector<int>{0}));
}

// Many places at once give what each gives alone, in the order they are asked, also
// where the places are not in the order of the events.
TEST(Visibility, ManyPlacesAtOnceAreEachAsAlone) {
  auto result = Names({"A", "P", "L", "B", "C"},
                      {Read(0, 0), Declare(0, 0, 0), Declare(1, 1, 1), Declare(2, 2, 2), Release(4, 2),
                       Read(1, 0), Declare(0, 3, 2, 1), Read(0, 5), Declare(6, 4, 3)});
  std::vector<lsp::SourceLocation> places;
  for (uint32_t file : {0u, 1u, 2u})
    for (uint32_t line = 7; line-- > 0;)
      for (uint32_t column : {0u, 5u, 9u}) places.push_back({file, {{line, 0}, {line, column}}});
  std::vector<std::vector<int>> together = lsp::VisibleDeclarationsAt(result, places);
  ASSERT_EQ(together.size(), places.size());
  for (size_t i = 0; i < places.size(); ++i)
    EXPECT_EQ(together[i], lsp::VisibleDeclarations(result, places[i].file, places[i].range.end))
        << "file " << places[i].file << " at " << places[i].range.end.line << "," << places[i].range.end.column;
}

}  // namespace
