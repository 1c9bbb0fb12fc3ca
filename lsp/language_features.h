// The answers drawn from a program's analysis: the outline of a document, hover,
// definition and completion at a position. Each takes the program that read the
// document and the document's URI; positions are the stored text's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/program.h"
#include "lsp/protocol.h"
#include "lsp/text_document.h"

namespace lsp {

json DocumentSymbols(const Program& program, const std::string& uri);
// The same outline as a flat list, for a client that cannot take the nested form: each
// symbol with its location and the name of the symbol it stands under.
json FlatDocumentSymbols(const Program& program, const std::string& uri);
json HoverAt(const Program& program, const std::string& uri, TextPosition at);
json DefinitionAt(const Program& program, const std::string& uri, TextPosition at);
// The declaration alone: for a forward or entry procedure its stub, not its body.
json DeclarationAt(const Program& program, const std::string& uri, TextPosition at);
// program may be nullptr: the reserved words alone.
json CompletionAt(const Program* program, const std::string& uri, TextPosition at);

// ---- shared by the features

bool Contains(TextRange range, TextPosition at);
bool Encloses(TextRange outer, TextRange inner);
char UpperAscii(char c);
// The source text of a name stands for the stored name: folded to upper case and cut
// to 16 characters, they agree.
bool SpellsName(std::string_view text, std::string_view name);

// Names as the user wrote them, read from the texts the program read.
class Spellings {
 public:
  explicit Spellings(const Program& program) : program_(program) {}
  std::string Of(const Declaration& name);
  std::string OfParent(const Declaration& name);

 private:
  const Program& program_;
  std::map<uint32_t, LineIndex> lines_;
};

struct NameHit {
  int declaration;
  TextRange range;
};

// The name at the position: a use, or a declaration's own name (stub or body).
std::optional<NameHit> NameAt(const Program& program, const std::string& uri, TextPosition at);

}  // namespace lsp
