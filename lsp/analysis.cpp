// Which names the compiler saw at a position: the scope events replayed up to the last
// one that happened before the compiler reached that position.
#include "lsp/analysis.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace lsp {

namespace {

// The index of the last event in the file at or before the position, or -1.
int LastEventBefore(const std::vector<ScopeEvent>& events, uint32_t file, TextPosition at) {
  int last = -1;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].file == file && events[i].at <= at) last = static_cast<int>(i);
  return last;
}

// One event on the live entries of the symbol table, by slot.
void ApplyEvent(const ScopeEvent& event, std::vector<int>& live) {
  if (event.type == ScopeEventType::DECLARE) {
    live.resize(event.slot, -1);
    live.push_back(event.declaration);
  } else if (event.type == ScopeEventType::RELEASE && event.slot < live.size()) {
    live.resize(event.slot);
  }
}

// The live entries of the symbol table after the events up to `last`, by slot.
std::vector<int> LiveSlots(const std::vector<ScopeEvent>& events, int last) {
  std::vector<int> live;
  for (int i = 0; i <= last; ++i) ApplyEvent(events[static_cast<size_t>(i)], live);
  return live;
}

// The visible declarations among the live slots, innermost first, each name once.
std::vector<int> VisibleAmong(const AnalysisResult& result, const std::vector<int>& live) {
  std::vector<int> visible;
  std::set<std::string> seen;
  int count = static_cast<int>(result.declarations.size());
  for (auto slot = live.rbegin(); slot != live.rend(); ++slot) {
    if (*slot < 0 || *slot >= count) continue;
    if (seen.insert(result.declarations[static_cast<size_t>(*slot)].name).second)
      visible.push_back(*slot);
  }
  return visible;
}

// For each file, its events by position with the highest event index up to each one,
// so that the last event at or before a position is found by a binary search.
class EventIndex {
 public:
  explicit EventIndex(const std::vector<ScopeEvent>& events) {
    for (size_t i = 0; i < events.size(); ++i) byFile_[events[i].file].push_back({events[i].at, static_cast<int>(i)});
    for (auto& [file, list] : byFile_) {
      std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
      for (size_t k = 1; k < list.size(); ++k) list[k].last = std::max(list[k].last, list[k - 1].last);
    }
  }
  int LastBefore(uint32_t file, TextPosition at) const {
    auto found = byFile_.find(file);
    if (found == byFile_.end()) return -1;
    const std::vector<Entry>& list = found->second;
    auto next = std::upper_bound(list.begin(), list.end(), at,
                                 [](TextPosition position, const Entry& entry) { return position < entry.at; });
    return next == list.begin() ? -1 : std::prev(next)->last;
  }

 private:
  struct Entry {
    TextPosition at;
    int last;
  };
  std::map<uint32_t, std::vector<Entry>> byFile_;
};

}  // namespace

std::vector<int> VisibleDeclarations(const AnalysisResult& result, uint32_t file,
                                     TextPosition at) {
  return VisibleAmong(result, LiveSlots(result.events, LastEventBefore(result.events, file, at)));
}

// The places in the order of their last events; the slots replayed once up to each.
std::vector<std::vector<int>> VisibleDeclarationsAt(const AnalysisResult& result,
                                                    const std::vector<SourceLocation>& places) {
  EventIndex index(result.events);
  std::vector<std::pair<int, size_t>> order;  // last event, place
  for (size_t i = 0; i < places.size(); ++i)
    order.push_back({index.LastBefore(places[i].file, places[i].range.end), i});
  std::sort(order.begin(), order.end());
  std::vector<std::vector<int>> visible(places.size());
  std::vector<int> live;
  int replayed = -1;
  for (const auto& [last, place] : order) {
    for (; replayed < last; ++replayed) ApplyEvent(result.events[static_cast<size_t>(replayed + 1)], live);
    visible[place] = VisibleAmong(result, live);
  }
  return visible;
}

}  // namespace lsp
