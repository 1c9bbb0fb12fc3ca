// References, highlights, rename, signature help, workspace symbols, folding, selection
// ranges, include links, semantic tokens and quick fixes, each from what the compiler
// told of the program: its declarations, the uses it resolved, its scope events, its
// include statements and its diagnostics.
#include "lsp/navigation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "lsp/language_features.h"
#include "lsp/name_words.h"
#include "lsp/text_document.h"

namespace lsp {

namespace {

// Answers an editor's requests from a finished analysis, which is only read. A request at a
// position goes through NameAt to the index of a declaration, OccurrencesOf gathers the places
// that carry that index, and those places become JSON ranges. One document can stand in the
// program under several file numbers, so files are compared by URI or through FilesOf, and
// repeated places are dropped. FileTexts supplies the source text where positions alone are not
// enough. Rename can refuse by throwing a ProtocolError; elsewhere a name not found gives an empty
// or null answer.
constexpr int REQUEST_FAILED = -32803;
constexpr int HIGHLIGHT_READ = 2, HIGHLIGHT_WRITE = 3;
constexpr size_t NAME_LENGTH = 16;
constexpr size_t MAX_CALLS_LOOKED_AT = 64;

// Semantic token types and modifiers, as the legend lists them.
constexpr uint32_t TT_VARIABLE = 0, TT_PARAMETER = 1, TT_FUNCTION = 2, TT_COMMENT = 3;
// These are bits to be joined with "or", unlike the token types, which are plain numbers: the
// declaration of a constant carries 1 | 2 = 3.
constexpr uint32_t TM_DECLARATION = 1, TM_READONLY = 2;

// Does not return, and callers build on that: RenameAt uses the name it looked up right after
// refusing the case where there is none.
[[noreturn]] void Refuse(const std::string& reason) { throw ProtocolError{REQUEST_FAILED, reason}; }

const Declaration& NameOf(const Program& program, int index) {
  return program.result.declarations[static_cast<size_t>(index)];
}

// To be asked before NameOf, which indexes without a check. It also turns away the negative parent
// of a name in the main program.
bool IsDeclaration(const Program& program, int index) {
  return index >= 0 && static_cast<size_t>(index) < program.result.declarations.size();
}

// A lower-case letter can continue a name but not begin one; the scan of a routine's header in
// ParametersOf passes over lower-case words for this reason.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNamePart(char c) { return IsNameStart(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A name as the symbol table keeps it: upper case, its first 16 characters.
std::string StoredForm(std::string_view spelling) {
  std::string stored;
  for (size_t i = 0; i < spelling.size() && i < NAME_LENGTH; ++i) stored += UpperAscii(spelling[i]);
  return stored;
}

// The texts of the program's files with their lines, found when first asked.
class FileTexts {
 public:
  explicit FileTexts(const Program& program) : program_(program) {}

  // Points into the program's own text, or is nullptr when the program has no source under that
  // number, so callers test it before they read through it.
  const std::string* Text(uint32_t file) const {
    const SourceText* source = program_.FileOf(file);
    return source != nullptr ? &source->text : nullptr;
  }
  // The lines of a file the program read (of an empty text for any other number).
  const LineStarts& Lines(uint32_t file) {
    auto found = lines_.find(file);
    // The lines are worked out once for a file and kept. A std::map does not move its elements
    // when others are added, so a reference handed out earlier stays good.
    if (found == lines_.end()) found = lines_.emplace(file, LineStarts(TextOrEmpty(file))).first;
    return found->second;
  }
  size_t Offset(uint32_t file, TextPosition at) { return Lines(file).OffsetAt(TextOrEmpty(file), at); }
  // From the position to the end of its line.
  std::string_view RestOfLine(uint32_t file, TextPosition at) {
    const std::string* text = Text(file);
    if (text == nullptr) return {};
    size_t from = Offset(file, at);
    size_t end = Lines(file).End(*text, Lines(file).PositionAt(from).line);
    // The view lies in the program's text, not in this object, so it may be used after further
    // calls.
    return std::string_view(*text).substr(from, end - from);
  }
  TextRange Whole(uint32_t file) { return {{0, 0}, Lines(file).PositionAt(TextOrEmpty(file).size())}; }

 private:
  std::string_view TextOrEmpty(uint32_t file) const {
    const std::string* text = Text(file);
    return text != nullptr ? std::string_view(*text) : std::string_view();
  }

  const Program& program_;
  std::map<uint32_t, LineStarts> lines_;
};

// A place where a name stands: its declaration (stub or body) or a use, and whether
// it is written there (declared, or stored to).
struct Occurrence {
  SourceLocation where;
  bool declaration;
  bool written;
};

// The declaration comes first, then the body of a forward or entry routine when there is one, then
// the uses in the order of the analysis. The same place can appear more than once when its file
// was read twice; callers that answer with places filter them through Places.
std::vector<Occurrence> OccurrencesOf(const Program& program, int index, bool withDeclaration) {
  std::vector<Occurrence> found;
  const Declaration& name = NameOf(program, index);
  if (withDeclaration) {
    found.push_back({name.location, true, true});
    if (name.body) found.push_back({*name.body, true, true});
  }
  for (const Reference& use : program.result.references)
    if (use.declaration == index) found.push_back({use.location, false, use.assigned});
  return found;
}

std::string UriOf(const Program& program, uint32_t file) {
  const SourceText* source = program.FileOf(file);
  return source != nullptr ? source->uri : "";
}

// The same place reached through a file read twice is given once.
class Places {
 public:
  bool First(const std::string& uri, TextRange range) {
    // The insertion succeeds only for a key not seen before, so the second request for the same
    // URI and range gives false.
    return seen_.insert({uri, range.start.line, range.start.column, range.end.line, range.end.column}).second;
  }

 private:
  std::set<std::tuple<std::string, uint32_t, uint32_t, uint32_t, uint32_t>> seen_;
};

std::string Place(const Program& program, const SourceLocation& where) {
  return ShownName(UriOf(program, where.file)) + ":" + std::to_string(where.range.start.line + 1) + ":" +
         std::to_string(where.range.start.column + 1);
}

// ---- rename

bool IsValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name.front())) return false;
  return std::all_of(name.begin(), name.end(), IsNamePart);
}

// The name at the position, when every place it stands in is a document the client holds.
std::optional<NameHit> RenamableAt(const Program& program, const std::string& uri, TextPosition at,
                                   const HeldDocument& held) {
  // Two ways to fail: nothing to rename at the position gives nullopt, while a name with even one
  // place outside the held documents throws. Both rename requests come through here, so preparing
  // a rename meets the same refusal as the rename itself.
  std::optional<NameHit> hit = NameAt(program, uri, at);
  if (!hit || !IsDeclaration(program, hit->declaration)) return std::nullopt;
  for (const Occurrence& place : OccurrencesOf(program, hit->declaration, true)) {
    std::string file = UriOf(program, place.where.file);
    if (file.empty() || !held(file))
      Refuse(NameOf(program, hit->declaration).name + " stands in " + (file.empty() ? "a file not read" : ShownName(file)) +
             ", which is not open in the editor");
  }
  return hit;
}

std::vector<SourceLocation> PlacesOf(const std::vector<Occurrence>& occurrences) {
  std::vector<SourceLocation> places;
  for (const Occurrence& occurrence : occurrences) places.push_back(occurrence.where);
  return places;
}

// A new name must not take the place of another: none of that name may be visible
// where the renamed one stands, none of its uses may come to see the renamed one, and
// the block that declares the renamed one must not declare it too.
void CheckNoClash(const Program& program, int index, const std::string& stored) {
  const Declaration& renamed = NameOf(program, index);
  // Names that differ only in case or after the 16th character are one name to the compiler, so
  // such a change cannot clash. Leaving here also means that the renamed declaration cannot match
  // the stored name in the loops below.
  if (stored == renamed.name) return;
  std::vector<Occurrence> places = OccurrencesOf(program, index, true);
  // The answer runs parallel to the question: visible[i] lists the declarations in view at
  // places[i]. All places go in one call, and the indexes must stay in step.
  std::vector<std::vector<int>> visible = VisibleDeclarationsAt(program.result, PlacesOf(places));
  for (size_t i = 0; i < places.size(); ++i)
    for (int other : visible[i])
      if (other != index && NameOf(program, other).name == stored)
        Refuse(stored + " is visible already at " + Place(program, places[i].where));
  const auto& names = program.result.declarations;
  std::vector<Occurrence> uses;
  for (size_t other = 0; other < names.size(); ++other) {
    if (names[other].name != stored) continue;
    if (names[other].parent == renamed.parent)
      Refuse(stored + " is declared in the same block at " + Place(program, names[other].location));
    // Only the uses are gathered, without the declaration, since what matters next is whether
    // another name's use could be caught by the renamed one.
    std::vector<Occurrence> found = OccurrencesOf(program, static_cast<int>(other), false);
    uses.insert(uses.end(), found.begin(), found.end());
  }
  // The opposite direction of the first test. Being in view at such a use is enough to refuse,
  // whichever of the two declarations lies in the inner block.
  visible = VisibleDeclarationsAt(program.result, PlacesOf(uses));
  for (size_t i = 0; i < uses.size(); ++i)
    if (std::find(visible[i].begin(), visible[i].end(), index) != visible[i].end())
      Refuse("the use of " + stored + " at " + Place(program, uses[i].where) + " would name the renamed one");
}

// ---- calls

// The call whose argument list is open at the position: the routine and the number of
// commas before the position, or nothing.
struct OpenCall {
  int routine;
  int commas;
};

// Reads the text after a routine's name up to the position: an open "(" and its
// commas; nothing when it is no call or is closed before; stop when a ";" ends it.
enum class CallState { OPEN, NOT_OPEN, STATEMENT_OVER };

CallState ScanCall(std::string_view between, int& commas) {
  size_t at = between.find_first_not_of(" \t\r\n");
  // A routine named without an argument list has no open call. A ";" further on still matters,
  // because it tells CallAt that the whole statement is past.
  if (at == std::string_view::npos || between[at] != '(') {
    return between.find(';') != std::string_view::npos ? CallState::STATEMENT_OVER : CallState::NOT_OPEN;
  }
  int depth = 0;
  commas = 0;
  for (; at < between.size(); ++at) {
    char c = between[at];
    if (c == ';') return CallState::STATEMENT_OVER;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return CallState::NOT_OPEN;
    // Only commas of the outermost list count. For "(A, F(B, C), " the comma between B and C is
    // met at depth 2 and skipped, so the result is OPEN with 2 commas.
    if (c == ',' && depth == 1) ++commas;
  }
  return CallState::OPEN;
}

// Tries the routine names before the position from the nearest outwards, since the innermost open
// call is the one wanted. In "F(A, G(B), " with the position at the end, G is tried first and
// found closed; then F is open with 2 commas.
std::optional<OpenCall> CallAt(const Program& program, const std::string& uri, TextPosition at) {
  std::vector<bool> inFile = program.FilesOf(uri);
  std::vector<const Reference*> calls;
  // Only names that end at or before the position are kept, so the length of the text scanned
  // later, to - from, cannot fall below zero.
  for (const Reference& use : program.result.references)
    if (use.location.file < inFile.size() && inFile[use.location.file] && use.location.range.end <= at &&
        IsDeclaration(program, use.declaration) && IsRoutine(NameOf(program, use.declaration)))
      calls.push_back(&use);
  std::stable_sort(calls.begin(), calls.end(), [](const Reference* a, const Reference* b) {
    return b->location.range.end < a->location.range.end;
  });
  FileTexts texts(program);
  // The limit bounds the work in a long file, since each step scans from a name up to the
  // position.
  for (size_t i = 0; i < calls.size() && i < MAX_CALLS_LOOKED_AT; ++i) {
    const SourceLocation& name = calls[i]->location;
    if (texts.Text(name.file) == nullptr) continue;
    const std::string& text = *texts.Text(name.file);
    size_t from = texts.Offset(name.file, name.range.end), to = texts.Offset(name.file, at);
    int commas = 0;
    CallState state = ScanCall(std::string_view(text).substr(from, to - from), commas);
    if (state == CallState::OPEN) return OpenCall{calls[i]->declaration, commas};
    // Names still to come stand further back, so the same ";" lies between them and the position
    // as well; going on could find no open call.
    if (state == CallState::STATEMENT_OVER) break;
  }
  return std::nullopt;
}

// ---- semantic tokens

struct Token {
  TextPosition start;
  uint32_t length;
  uint32_t type;
  uint32_t modifiers;
};

bool IsConstant(const Declaration& name) { return name.kind == NK_INT_CONST || name.kind == NK_REAL_CONST; }

// The stored names of a routine's parameters, by routine.
class ParameterNames {
 public:
  explicit ParameterNames(const Program& program) : program_(program) {}
  // A parameter is a local name whose stored form also occurs in its routine's header. The header
  // is read once for each routine and the set kept, as this is asked for token after token.
  bool IsParameter(const Declaration& name) {
    if (!IsDeclaration(program_, name.parent)) return false;
    auto found = names_.find(name.parent);
    if (found == names_.end()) {
      std::set<std::string> stored;
      for (const Parameter& parameter : ParametersOf(program_, name.parent)) stored.insert(StoredForm(parameter.spelling));
      found = names_.emplace(name.parent, std::move(stored)).first;
    }
    return found->second.count(name.name) > 0;
  }

 private:
  const Program& program_;
  std::map<int, std::set<std::string>> names_;
};

Token TokenOf(const Declaration& name, TextRange range, bool declaration, ParameterNames& parameters) {
  // The order decides: a routine is a function before the parameter test is made, so a routine
  // declared inside another does not cause its parent's header to be read.
  uint32_t type = IsRoutine(name) ? TT_FUNCTION : parameters.IsParameter(name) ? TT_PARAMETER : TT_VARIABLE;
  uint32_t modifiers = (declaration ? TM_DECLARATION : 0) | (IsConstant(name) ? TM_READONLY : 0);
  // The length is a difference of columns, so the range must lie on one line and end after it
  // starts; SemanticTokens checks both before it calls.
  return {range.start, range.end.column - range.start.column, type, modifiers};
}

json EncodeTokens(std::vector<Token>& tokens) {
  std::sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.start < b.start; });
  json data = json::array();
  TextPosition last;
  // Keeps the first token from being compared with the starting value of last, so a token at the
  // very beginning of the document is not lost.
  bool any = false;
  for (const Token& token : tokens) {
    if (any && token.start == last) continue;  // a file read twice: the same place once
    uint32_t line = token.start.line - last.line;
    uint32_t column = line == 0 ? token.start.column - last.column : token.start.column;
    for (uint32_t value : {line, column, token.length, token.type, token.modifiers}) data.push_back(value);
    last = token.start;
    any = true;
  }
  return data;
}

// ---- include links

// The name of an include statement on one line: after "include" and its blanks, up to
// the blanks before its ";".
TextRange IncludeName(FileTexts& texts, const SourceLocation& statement) {
  // Falls back to the range of the whole statement when the name cannot be picked out. For
  // "include LIB ;" starting at column 2, first is 8 and last is 10, so the name covers columns 10
  // up to 13. For "include ;" last falls on the keyword, before first, and the whole range is
  // returned.
  TextRange range = statement.range;
  if (range.start.line != range.end.line) return range;
  std::string_view line = texts.RestOfLine(statement.file, range.start);
  line = line.substr(0, range.end.column - range.start.column);
  constexpr std::string_view KEYWORD = "include";
  if (line.substr(0, KEYWORD.size()) != KEYWORD) return range;
  size_t first = line.find_first_not_of(" \t", KEYWORD.size());
  size_t last = line.find_last_not_of(" \t;");
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return range;
  return {{range.start.line, range.start.column + static_cast<uint32_t>(first)},
          {range.start.line, range.start.column + static_cast<uint32_t>(last + 1)}};
}

// Ranges that merely touch count as overlapping, so an empty range, as a bare cursor gives, still
// meets a diagnostic that starts or ends there.
bool Overlap(TextRange a, TextRange b) { return a.start <= b.end && b.start <= a.end; }

// Lines that a comment starts, nothing but blanks before it, taken in runs of two or more.
std::vector<std::pair<uint32_t, uint32_t>> CommentRuns(const Program& program, const std::string& uri) {
  FileTexts texts(program);
  // The set puts the lines in order and drops repeats from a file read twice; the joining of runs
  // below needs both.
  std::set<uint32_t> lines;
  for (const SourceLocation& comment : program.result.comments) {
    if (UriOf(program, comment.file) != uri) continue;
    std::string_view before = texts.RestOfLine(comment.file, {comment.range.start.line, 0});
    before = before.substr(0, comment.range.start.column);
    if (before.find_first_not_of(" \t") == std::string_view::npos) lines.insert(comment.range.start.line);
  }
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t line : lines) {
    if (!runs.empty() && runs.back().second + 1 == line) runs.back().second = line;
    else runs.push_back({line, line});
  }
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const auto& run) { return run.first == run.second; }),
             runs.end());
  return runs;
}

}  // namespace

// ---- parameters

std::vector<Parameter> ParametersOf(const Program& program, int declaration) {
  std::vector<Parameter> parameters;
  if (!IsDeclaration(program, declaration)) return parameters;
  const Declaration& routine = NameOf(program, declaration);
  if (!IsRoutine(routine)) return parameters;
  // When there is a body, its header is the one read; a stub serves only while no body is known.
  // The same choice is made for folding and selection.
  const SourceLocation& defining = routine.body ? *routine.body : routine.location;
  FileTexts texts(program);
  if (texts.Text(defining.file) == nullptr) return parameters;
  std::string_view header = texts.RestOfLine(defining.file, defining.range.end);
  // The header ends at the first ";" or at the end of the line; parameters on a following line are
  // not seen. When there is no ";", find gives npos and substr keeps the whole text.
  header = header.substr(0, header.find(';'));
  const auto& names = program.result.declarations;
  for (size_t at = 0; at < header.size();) {
    // A name starts only where the character before is not part of a word, so the capital inside
    // "aB" does not begin a parameter called B.
    if (!IsNameStart(header[at]) || (at > 0 && IsNamePart(header[at - 1]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < header.size() && IsNamePart(header[end])) ++end;
    Parameter parameter{Utf8Text(header.substr(at, end - at)), ""};
    std::string stored = StoredForm(header.substr(at, end - at));
    // The kind comes from the routine's own declarations, matched by stored form. A word with no
    // such declaration keeps an empty kind, and the words shown for it are then its spelling
    // alone.
    for (const Declaration& local : names)
      if (local.parent == declaration && local.name == stored) {
        parameter.kind = KindWords(local);
        break;
      }
    parameters.push_back(std::move(parameter));
    at = end;
  }
  return parameters;
}

std::string ParameterWords(const std::vector<Parameter>& parameters) {
  if (parameters.empty()) return "";
  std::string words = "(";
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) words += ", ";
    words += parameters[i].spelling;
    if (!parameters[i].kind.empty()) words += ": " + parameters[i].kind;
  }
  return words + ")";
}

// ---- uses of a name

json ReferencesAt(const Program& program, const std::string& uri, TextPosition at, bool withDeclaration) {
  json locations = json::array();
  std::optional<NameHit> hit = NameAt(program, uri, at);
  if (!hit || !IsDeclaration(program, hit->declaration)) return locations;
  Places places;
  for (const Occurrence& place : OccurrencesOf(program, hit->declaration, withDeclaration)) {
    std::string file = UriOf(program, place.where.file);
    if (!file.empty() && places.First(file, place.where.range)) locations.push_back(LocationJson(file, place.where.range));
  }
  return locations;
}

json HighlightsAt(const Program& program, const std::string& uri, TextPosition at) {
  json highlights = json::array();
  std::optional<NameHit> hit = NameAt(program, uri, at);
  if (!hit || !IsDeclaration(program, hit->declaration)) return highlights;
  Places places;
  for (const Occurrence& place : OccurrencesOf(program, hit->declaration, true)) {
    // Highlights belong to the document asked about, so places in other files are left out here,
    // while ReferencesAt reports them.
    if (UriOf(program, place.where.file) != uri || !places.First(uri, place.where.range)) continue;
    int kind = place.written ? HIGHLIGHT_WRITE : HIGHLIGHT_READ;
    highlights.push_back({{"range", ToJson(place.where.range)}, {"kind", kind}});
  }
  return highlights;
}

json PrepareRenameAt(const Program& program, const std::string& uri, TextPosition at, const HeldDocument& held) {
  std::optional<NameHit> hit = RenamableAt(program, uri, at, held);
  if (!hit) return nullptr;
  Spellings spellings(program);
  return {{"range", ToJson(hit->range)}, {"placeholder", spellings.Of(NameOf(program, hit->declaration))}};
}

json RenameAt(const Program& program, const std::string& uri, TextPosition at, const std::string& newName,
              const HeldDocument& held) {
  std::optional<NameHit> hit = RenamableAt(program, uri, at, held);
  if (!hit) Refuse("no name to rename stands there");
  if (!IsValidName(newName))
    Refuse("'" + newName + "' is no name: a capital letter or \"_\", then letters, digits and \"_\"");
  // All refusals come before the first edit is built, so a rename is answered whole or not at all.
  // The clash test takes the stored form, while the edits carry the new name as typed.
  CheckNoClash(program, hit->declaration, StoredForm(newName));
  json changes = json::object();
  Places places;
  for (const Occurrence& place : OccurrencesOf(program, hit->declaration, true)) {
    std::string file = UriOf(program, place.where.file);
    // A file read twice yields the same range twice, and two edits of one range would overlap in
    // the answer.
    if (!places.First(file, place.where.range)) continue;
    changes[file].push_back({{"range", ToJson(place.where.range)}, {"newText", newName}});
  }
  return {{"changes", std::move(changes)}};
}

json SignatureHelpAt(const Program& program, const std::string& uri, TextPosition at) {
  std::optional<OpenCall> call = CallAt(program, uri, at);
  if (!call) return nullptr;
  const Declaration& routine = NameOf(program, call->routine);
  std::vector<Parameter> parameters = ParametersOf(program, call->routine);
  Spellings spellings(program);
  json labels = json::array();
  for (const Parameter& parameter : parameters)
    labels.push_back({{"label", parameter.kind.empty() ? parameter.spelling : parameter.spelling + ": " + parameter.kind}});
  json signature = {{"label", spellings.Of(routine) + ParameterWords(parameters)},
                    {"documentation", KindWords(routine)},
                    {"parameters", std::move(labels)}};
  // Commas beyond the last parameter stay on it: 5 commas with 3 parameters give 2. Without
  // parameters the answer is 0, not -1.
  int active = parameters.empty() ? 0 : std::min(call->commas, static_cast<int>(parameters.size()) - 1);
  return {{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", active}};
}

json WorkspaceSymbols(const std::vector<const Program*>& programs, const std::string& query) {
  // Stored names are in upper case, so the query is folded to match. It may stand anywhere in a
  // name; an empty query finds all names, and one longer than 16 characters finds none.
  std::string wanted;
  for (char c : query) wanted += UpperAscii(c);
  json symbols = json::array();
  // Shared by all the programs, so a declaration in an include file that several of them read is
  // listed once.
  Places places;
  for (const Program* program : programs) {
    Spellings spellings(*program);
    for (const Declaration& name : program->result.declarations) {
      std::string file = UriOf(*program, name.location.file);
      if (file.empty() || name.name.find(wanted) == std::string::npos || !places.First(file, name.location.range))
        continue;
      json symbol = {{"name", spellings.Of(name)}, {"kind", SymbolKindOf(name)},
                     {"location", LocationJson(file, name.location.range)}};
      std::string container = spellings.OfParent(name);
      if (!container.empty()) symbol["containerName"] = container;
      symbols.push_back(std::move(symbol));
    }
  }
  return symbols;
}

// ---- the shape of a document

// The blocks of procedures and functions, compound statements and the arms of case
// statements, over several lines; then the runs of comment lines.
json FoldingRanges(const Program& program, const std::string& uri) {
  // The set orders the folds and merges those with the same first and last line, such as a block
  // and a compound statement that cover the same lines.
  std::set<std::pair<uint32_t, uint32_t>> folds;
  for (const Declaration& name : program.result.declarations) {
    const SourceLocation& defining = name.body ? *name.body : name.location;
    if (IsRoutine(name) && UriOf(program, defining.file) == uri && name.extent.start.line < name.extent.end.line)
      folds.insert({name.extent.start.line, name.extent.end.line});
  }
  for (const SourceLocation& compound : program.result.compounds)
    if (UriOf(program, compound.file) == uri && compound.range.start.line < compound.range.end.line)
      folds.insert({compound.range.start.line, compound.range.end.line});
  // The arms of a case end before the token after them: on its line when text stands
  // before it there, else on the line before.
  FileTexts texts(program);
  for (const SourceLocation& arms : program.result.cases) {
    if (UriOf(program, arms.file) != uri) continue;
    TextPosition after = arms.range.end;
    std::string_view before = texts.RestOfLine(arms.file, {after.line, 0}).substr(0, after.column);
    bool textBefore = before.find_first_not_of(" \t") != std::string_view::npos;
    uint32_t end = textBefore || after.line == 0 ? after.line : after.line - 1;
    if (arms.range.start.line < end) folds.insert({arms.range.start.line, end});
  }
  json ranges = json::array();
  for (const auto& [start, end] : folds) ranges.push_back({{"startLine", start}, {"endLine", end}});
  for (const auto& [start, end] : CommentRuns(program, uri))
    ranges.push_back({{"startLine", start}, {"endLine", end}, {"kind", "comment"}});
  return ranges;
}

json SelectionRanges(const Program& program, const std::string& uri, const std::vector<TextPosition>& positions) {
  json answers = json::array();
  int file = program.LastFileOf(uri);
  FileTexts texts(program);
  for (TextPosition at : positions) {
    std::vector<TextRange> ranges;  // innermost first
    if (std::optional<NameHit> hit = NameAt(program, uri, at)) ranges.push_back(hit->range);
    std::vector<TextRange> blocks;
    for (const Declaration& name : program.result.declarations) {
      const SourceLocation& defining = name.body ? *name.body : name.location;
      if (IsRoutine(name) && UriOf(program, defining.file) == uri && Contains(name.extent, at))
        blocks.push_back(name.extent);
    }
    for (const SourceLocation& compound : program.result.compounds)
      if (UriOf(program, compound.file) == uri && Contains(compound.range, at)) blocks.push_back(compound.range);
    // All of them hold the position: the later one starts, the further in it lies.
    std::sort(blocks.begin(), blocks.end(), [](TextRange a, TextRange b) {
      // At an equal start the shorter range counts as the inner one and comes first.
      return b.start < a.start || (a.start == b.start && a.end < b.end);
    });
    ranges.insert(ranges.end(), blocks.begin(), blocks.end());
    // Goes in last as the outermost range, so the list is never empty and each position gets an
    // answer, if only an empty range at the position itself.
    ranges.push_back(file >= 0 ? texts.Whole(static_cast<uint32_t>(file)) : TextRange{at, at});
    json selection = nullptr;
    std::optional<TextRange> outer;
    // Walks from the outermost range inwards, since each selection holds its parent. A range not
    // enclosed by the last one kept is left out, so the chain stays nested even where blocks
    // cross.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
      if (outer && !Encloses(*outer, *range)) continue;
      json inner = {{"range", ToJson(*range)}};
      if (outer) inner["parent"] = std::move(selection);
      selection = std::move(inner);
      outer = *range;
    }
    answers.push_back(std::move(selection));
  }
  return answers;
}

json DocumentLinks(const Program& program, const std::string& uri) {
  json links = json::array();
  FileTexts texts(program);
  Places places;
  for (const Inclusion& inclusion : program.result.inclusions) {
    std::string target = UriOf(program, inclusion.file);
    if (target.empty() || UriOf(program, inclusion.statement.file) != uri) continue;
    TextRange range = IncludeName(texts, inclusion.statement);
    // The key joins the included file with the range of the name, so a statement met twice gives
    // one link for each file it leads to.
    if (places.First(target, range)) links.push_back({{"range", ToJson(range)}, {"target", target}});
  }
  return links;
}

json SemanticTokensLegend() {
  // The order is the meaning: a type is sent as its index in this list and a modifier as the bit
  // at its index. Any change must be made to the TT_ and TM_ constants too.
  return {{"tokenTypes", {"variable", "parameter", "function", "comment"}},
          {"tokenModifiers", {"declaration", "readonly"}}};
}

json SemanticTokens(const Program& program, const std::string& uri, const TextRange* within) {
  std::vector<bool> inFile = program.FilesOf(uri);
  ParameterNames parameters(program);
  std::vector<Token> tokens;
  auto add = [&](const SourceLocation& where, int index, bool declaration) {
    const TextRange& range = where.range;
    // A token is a start and a length on one line, so ranges over several lines are skipped, and
    // empty ones as well. With a range asked for, the start of the token decides whether it
    // belongs.
    if (where.file >= inFile.size() || !inFile[where.file] || range.start.line != range.end.line ||
        range.end.column <= range.start.column || (within != nullptr && !Contains(*within, range.start)))
      return;
    tokens.push_back(TokenOf(NameOf(program, index), range, declaration, parameters));
  };
  const auto& names = program.result.declarations;
  for (size_t i = 0; i < names.size(); ++i) {
    add(names[i].location, static_cast<int>(i), true);
    if (names[i].body) add(*names[i].body, static_cast<int>(i), true);
  }
  for (const Reference& use : program.result.references)
    if (IsDeclaration(program, use.declaration)) add(use.location, use.declaration, false);
  for (const SourceLocation& comment : program.result.comments) {
    const TextRange& range = comment.range;
    if (comment.file < inFile.size() && inFile[comment.file] && range.end.column > range.start.column &&
        (within == nullptr || Contains(*within, range.start)))
      tokens.push_back({range.start, range.end.column - range.start.column, TT_COMMENT, 0});
  }
  return {{"data", EncodeTokens(tokens)}};
}

// Error 41 stands at the token after the missing ";": the ";" goes right after the
// text before it, past the blanks and line ends between.
json CodeActions(const Program& program, const std::string& uri, TextRange range, const json& contextDiagnostics) {
  json actions = json::array();
  FileTexts texts(program);
  constexpr uint16_t SEMICOLON_EXPECTED = 41;
  for (const Diagnostic& found : program.result.diagnostics) {
    if (found.severity != Severity::ERROR || found.number != SEMICOLON_EXPECTED ||
        UriOf(program, found.where.file) != uri || !Overlap(found.where.range, range))
      continue;
    if (texts.Text(found.where.file) == nullptr) continue;
    const std::string& text = *texts.Text(found.where.file);
    // Walks back from the token over blanks and line ends. With "X", a line end and two blanks
    // before a token at offset 4, it stops at offset 1, right after X.
    size_t at = texts.Offset(found.where.file, found.where.range.start);
    while (at > 0 && std::string_view(" \t\r\n").find(text[at - 1]) != std::string_view::npos) --at;
    // Only blanks stand before the token, so there is no text to put the ";" after and no action
    // is offered.
    if (at == 0) continue;
    TextPosition insert = texts.Lines(found.where.file).PositionAt(at);
    // Collects the client's own diagnostics that this action settles, found by number and exact
    // range, and sends them back unchanged. With none matching, the action is still offered.
    json answered = json::array();
    if (contextDiagnostics.is_array())
      for (const json& diagnostic : contextDiagnostics)
        if (diagnostic.is_object() && diagnostic.value("code", json()) == SEMICOLON_EXPECTED &&
            diagnostic.value("range", json()) == ToJson(found.where.range))
          answered.push_back(diagnostic);
    // Start and end are the same position, so the edit inserts and replaces nothing.
    json edit = {{"range", ToJson(TextRange{insert, insert})}, {"newText", ";"}};
    actions.push_back({{"title", "Insert \";\""}, {"kind", "quickfix"}, {"isPreferred", true},
                       {"diagnostics", std::move(answered)}, {"edit", {{"changes", {{uri, {edit}}}}}}});
  }
  return actions;
}

}  // namespace lsp
