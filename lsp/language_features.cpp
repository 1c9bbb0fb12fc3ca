// Outline, hover, definition and completion from the declarations, references and
// scope events of an analysis.
#include "lsp/language_features.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "compiler/lexer/scanner.h"
#include "lsp/name_words.h"
#include "lsp/navigation.h"
#include "lsp/text_document.h"

namespace lsp {

namespace {

constexpr int COMPLETION_KEYWORD = 14;


// The outline of one document: a symbol for each name declared in it, a procedure's
// names inside it; a forward or entry procedure shows its stub and its body.
class Outline {
 public:
  Outline(const Program& program, const std::string& uri)
      : program_(program), inFile_(program.FilesOf(uri)), spellings_(program) {}

  // Makes the nodes in declaration order, then moves each one's children into its symbol, then
  // moves out the roots. The moves empty the nodes, so an Outline is built once; DocumentSymbols
  // makes a new one for each call.
  json Build() {
    const auto& names = program_.result.declarations;
    container_.assign(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) AddName(i);
    // Runs from the last node to the first, testing before it decrements, so the unsigned n ends
    // cleanly after node 0. Going forwards would move a child into its parent before the child had
    // its own children.
    for (size_t n = nodes_.size(); n-- > 0;) Finish(nodes_[n]);
    json roots = json::array();
    SortByStart(roots_);
    for (size_t root : roots_) roots.push_back(std::move(nodes_[root].symbol));
    return roots;
  }

 private:
  // Children are indices, not pointers, because nodes_ may move its elements as it grows. The
  // start is kept beside the symbol so that sorting reads no JSON.
  struct Node {
    json symbol;
    TextPosition start;
    std::vector<size_t> children;
  };

  const Program& program_;
  // By file number; more than one may be set for the same URI.
  std::vector<bool> inFile_;
  Spellings spellings_;
  std::vector<Node> nodes_;
  std::vector<size_t> roots_;
  std::vector<int> container_;  // by declaration: the node its names go under

  bool InDocument(const SourceLocation& where) const {
    return where.file < inFile_.size() && inFile_[where.file];
  }

  // A completed procedure can give two nodes, one at its stub and one at its body; either is left
  // out when it stands in another document.
  void AddName(size_t i) {
    const Declaration& name = program_.result.declarations[i];
    int stub = -1, body = -1;
    bool completed = name.body.has_value();
    if (InDocument(name.location)) {
      std::string detail = !completed ? KindWords(name)
                           : name.form == ProcedureForm::ENTRY ? "entry declaration"
                                                               : "forward declaration";
      // Once a body exists the extent belongs to it, so the stub covers just its own name.
      TextRange range = completed ? name.location.range : name.extent;
      stub = AddNode(i, name.location.range, range, detail);
    }
    if (completed && InDocument(*name.body))
      body = AddNode(i, name.body->range, name.extent, KindWords(name));
    // Names of the block go under the body when it is shown here, else under the stub; -1 sends
    // Owner on to the next procedure out.
    container_[i] = body >= 0 ? body : stub;
  }

  int AddNode(size_t i, TextRange selection, TextRange range, const std::string& detail) {
    const Declaration& name = program_.result.declarations[i];
    // The protocol requires the selection to lie inside the range, so an extent that does not
    // enclose the name is replaced by the name's own range.
    if (!Encloses(range, selection)) range = selection;
    json symbol = {{"name", spellings_.Of(name)}, {"detail", detail},
                   {"kind", SymbolKindOf(name)},  {"range", ToJson(range)},
                   {"selectionRange", ToJson(selection)}};
    size_t index = nodes_.size();
    nodes_.push_back({std::move(symbol), range.start, {}});
    int owner = Owner(i);
    if (owner < 0) roots_.push_back(index);
    else nodes_[static_cast<size_t>(owner)].children.push_back(index);
    return static_cast<int>(index);
  }

  // The node of the nearest enclosing procedure shown in this document, or -1. A
  // procedure is always declared before the names of its block.
  int Owner(size_t i) const {
    const auto& names = program_.result.declarations;
    int parent = names[i].parent;
    size_t below = i;
    // Each step must go to a lower index, so the climb ends whatever the parent links hold: a name
    // 5 with parent 7 stops at once and becomes a root. A parent with no node here is passed over
    // for its own parent.
    while (parent >= 0 && static_cast<size_t>(parent) < below) {
      if (container_[static_cast<size_t>(parent)] >= 0) return container_[static_cast<size_t>(parent)];
      below = static_cast<size_t>(parent);
      parent = names[below].parent;
    }
    return -1;
  }

  // Node order is not text order, as a body's node is made together with its stub's. Nodes with
  // equal starts keep the order in which they were made.
  void SortByStart(std::vector<size_t>& list) const {
    std::stable_sort(list.begin(), list.end(),
                     [&](size_t a, size_t b) { return nodes_[a].start < nodes_[b].start; });
  }

  // Children are made after their procedure's node, so they are finished first.
  void Finish(Node& node) {
    // A symbol without children gets no "children" key, which Flatten tests for.
    if (node.children.empty()) return;
    SortByStart(node.children);
    json children = json::array();
    for (size_t child : node.children) children.push_back(std::move(nodes_[child].symbol));
    node.symbol["children"] = std::move(children);
  }
};

// Clients compare these keys as text, so they are padded with zeros: "00009" sorts before "00010",
// where "9" would come after "10". The order holds up to 99999.
std::string SortKey(size_t n) {
  char key[16];
  std::snprintf(key, sizeof key, "%05zu", n);
  return key;
}

}  // namespace

// Both ends count, so a cursor just behind the last character still hits: a name in columns 4 to 8
// is found at 8.
bool Contains(TextRange range, TextPosition at) { return range.start <= at && at <= range.end; }

bool Encloses(TextRange outer, TextRange inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

// Leaves bytes outside a to z alone and does not depend on the locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The source text of a name stands for the stored name: folded to upper case and cut
// to 16 characters, they agree.
bool SpellsName(std::string_view text, std::string_view name) {
  // A text of 20 characters counts as 16 and can agree only with a stored name of 16; what follows
  // the sixteenth is not compared.
  if (text.size() < name.size() || std::min<size_t>(text.size(), 16) != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(text[i]) != name[i]) return false;
  return true;
}

std::string Spellings::Of(const Declaration& name) {
    if (const SourceText* file = program_.FileOf(name.location.file)) {
      // The line starts of a file are worked out once for each Spellings object, however many
      // names are asked for.
      auto lines = lines_.try_emplace(name.location.file, file->text).first;
      std::optional<std::string_view> text = lines->second.Slice(name.location.range);
      // The stored name is used instead when the range cannot be cut from the text or the text
      // there is something else.
      if (text && SpellsName(*text, name.name)) return Utf8Text(*text);
    }
    return Utf8Text(name.name);
}

std::string Spellings::OfParent(const Declaration& name) {
    const auto& all = program_.result.declarations;
    if (name.parent < 0 || static_cast<size_t>(name.parent) >= all.size()) return "";
    return Of(all[static_cast<size_t>(name.parent)]);
}

// The name at the position: a use, or a declaration's own name (stub or body).
std::optional<NameHit> NameAt(const Program& program, const std::string& uri, TextPosition at) {
  std::vector<bool> inFile = program.FilesOf(uri);
  auto hits = [&](const SourceLocation& where) {
    return where.file < inFile.size() && inFile[where.file] && Contains(where.range, at);
  };
  const auto& names = program.result.declarations;
  // Uses are searched before declarations, so where one of each touches the position the use wins.
  for (const Reference& use : program.result.references)
    if (use.declaration >= 0 && static_cast<size_t>(use.declaration) < names.size() &&
        hits(use.location))
      return NameHit{use.declaration, use.location.range};
  for (size_t i = 0; i < names.size(); ++i) {
    if (hits(names[i].location)) return NameHit{static_cast<int>(i), names[i].location.range};
    // The index is that of the declaration, but the range is the body's, so the name under the
    // cursor is the one marked.
    if (names[i].body && hits(*names[i].body))
      return NameHit{static_cast<int>(i), names[i].body->range};
  }
  return std::nullopt;
}

json DocumentSymbols(const Program& program, const std::string& uri) {
  return Outline(program, uri).Build();
}

namespace {

// Lists a symbol before its children, each naming its direct parent as container. The range is
// moved out of the nested symbol, while the name is copied because the children still need it.
void Flatten(json& symbol, const std::string& uri, const std::string& container, json& list) {
  json flat = {{"name", symbol["name"]}, {"kind", symbol["kind"]},
               {"location", {{"uri", uri}, {"range", std::move(symbol["range"])}}}};
  if (!container.empty()) flat["containerName"] = container;
  std::string name = symbol["name"].get<std::string>();
  list.push_back(std::move(flat));
  if (symbol.contains("children"))
    for (json& child : symbol["children"]) Flatten(child, uri, name, list);
}

}  // namespace

json FlatDocumentSymbols(const Program& program, const std::string& uri) {
  json nested = DocumentSymbols(program, uri);
  json list = json::array();
  for (json& symbol : nested) Flatten(symbol, uri, "", list);
  return list;
}

json HoverAt(const Program& program, const std::string& uri, TextPosition at) {
  std::optional<NameHit> hit = NameAt(program, uri, at);
  // Becomes a JSON null, the answer for a position with no name.
  if (!hit) return nullptr;
  const Declaration& name = program.result.declarations[static_cast<size_t>(hit->declaration)];
  Spellings spellings(program);
  std::string parameters = ParameterWords(ParametersOf(program, hit->declaration));
  std::string text = DescribeName(name, spellings.Of(name), spellings.OfParent(name), parameters);
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", ToJson(hit->range)}};
}

json DefinitionAt(const Program& program, const std::string& uri, TextPosition at) {
  std::optional<NameHit> hit = NameAt(program, uri, at);
  if (!hit) return nullptr;
  const Declaration& name = program.result.declarations[static_cast<size_t>(hit->declaration)];
  json locations = json::array();
  // A completed procedure gives two places, the stub first and then the body; other names give
  // one. A place whose file the program does not know is left out.
  for (const SourceLocation* where : {&name.location, name.body ? &*name.body : nullptr})
    if (where != nullptr)
      if (const SourceText* file = program.FileOf(where->file))
        locations.push_back(LocationJson(file->uri, where->range));
  if (locations.empty()) return nullptr;
  return locations;
}

json DeclarationAt(const Program& program, const std::string& uri, TextPosition at) {
  std::optional<NameHit> hit = NameAt(program, uri, at);
  if (!hit) return nullptr;
  const Declaration& name = program.result.declarations[static_cast<size_t>(hit->declaration)];
  const SourceText* file = program.FileOf(name.location.file);
  if (file == nullptr) return nullptr;
  return json::array({LocationJson(file->uri, name.location.range)});
}

json CompletionAt(const Program* program, const std::string& uri, TextPosition at) {
  json items = json::array();
  // Without an analysis, the reserved words alone are offered.
  if (program != nullptr) {
    int file = program->LastFileOf(uri);
    Spellings spellings(*program);
    // A document that is not part of the program has no file number and adds no names.
    if (file >= 0)
      for (int index : VisibleDeclarations(program->result, static_cast<uint32_t>(file), at)) {
        const Declaration& name = program->result.declarations[static_cast<size_t>(index)];
        std::string detail = KindWords(name);
        std::string parameters = ParameterWords(ParametersOf(*program, index));
        if (!parameters.empty()) detail += " " + parameters;
        items.push_back({{"label", spellings.Of(name)}, {"kind", CompletionKindOf(name)},
                         {"detail", detail}, {"sortText", SortKey(items.size())}});
      }
  }
  // The count runs on from the names, so the words sort after them: with three names at 00000 to
  // 00002, the first word gets 00003.
  for (const char* word : ::ReservedWords())
    items.push_back({{"label", word}, {"kind", COMPLETION_KEYWORD}, {"detail", "reserved word"},
                     {"sortText", SortKey(items.size())}});
  // The list is not narrowed by what has been typed; marked complete, it is left for the client to
  // filter.
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

}  // namespace lsp
