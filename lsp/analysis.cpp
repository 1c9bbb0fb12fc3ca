// Which names the compiler saw at a position: the scope events replayed up to the last
// one that happened before the compiler reached that position.
#include "lsp/analysis.h"

#include <algorithm>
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

// The live entries of the symbol table after the events up to `last`, by slot.
std::vector<int> LiveSlots(const std::vector<ScopeEvent>& events, int last) {
  std::vector<int> live;
  for (int i = 0; i <= last; ++i) {
    const ScopeEvent& event = events[static_cast<size_t>(i)];
    if (event.type == ScopeEventType::DECLARE) {
      live.resize(event.slot, -1);
      live.push_back(event.declaration);
    } else if (event.type == ScopeEventType::RELEASE && event.slot < live.size()) {
      live.resize(event.slot);
    }
  }
  return live;
}

}  // namespace

std::vector<int> VisibleDeclarations(const AnalysisResult& result, uint32_t file,
                                     TextPosition at) {
  std::vector<int> live = LiveSlots(result.events, LastEventBefore(result.events, file, at));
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

}  // namespace lsp
