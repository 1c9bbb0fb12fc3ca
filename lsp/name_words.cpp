// The guide's words for the symbol kinds.
#include "lsp/name_words.h"

#include <cstdio>

namespace lsp {

namespace {

// The protocol's numbers for the kinds used here.
constexpr int SYMBOL_FUNCTION = 12, SYMBOL_VARIABLE = 13, SYMBOL_CONSTANT = 14;
constexpr int COMPLETION_FUNCTION = 3, COMPLETION_VARIABLE = 6, COMPLETION_CONSTANT = 21;

// The value is padded to four digits, so 10 gives $000A; with the dollar sign and the terminating
// zero that takes 6 of the 8 bytes.
std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value);
  return text;
}

// Rests on the numbering of the NK_ constants: for the procedure kinds passed here an even number
// means a real function. A kind added with the other parity would be described wrongly.
bool IsRealKind(uint8_t kind) { return kind % 2 == 0; }

// A procedure or function with a frame: its form says how its name was declared.
std::string RoutineWords(const Declaration& name) {
  std::string base = IsRealKind(name.kind) ? "real function" : "procedure";
  switch (name.form) {
    case ProcedureForm::FORWARD: return "forward " + base;
    case ProcedureForm::ENTRY: return "entry " + base;
    case ProcedureForm::LINK: return "link " + base;
    case ProcedureForm::PLAIN: break;
  }
  // With a PLAIN form only the kind tells that the name is a forward one, so the word is added
  // here; the other forms have returned from the switch already.
  bool pending = name.kind == NK_FWD_PROC || name.kind == NK_REAL_FWD_PROC;
  return pending ? "forward " + base : base;
}

}  // namespace

std::string KindWords(const Declaration& name) {
  switch (name.kind) {
    case NK_ADDR_VAR: return "address variable";
    case NK_INT_VAR: return "integer variable";
    case NK_REAL_VAR: return "real variable";
    case NK_INT_CONST: return "integer constant";
    case NK_REAL_CONST: return "real constant";
    case NK_PROC: case NK_REAL_PROC: case NK_FWD_PROC: case NK_REAL_FWD_PROC:
      return RoutineWords(name);
    case NK_FRAMELESS_PROC: return "procedure without a frame";
    case NK_REAL_FRAMELESS_PROC: return "real function without a frame";
    case NK_INTRINSIC: return "built-in routine " + std::to_string(name.value);
    case NK_REAL_INTRINSIC: return "real built-in routine " + std::to_string(name.value);
    case NK_EXTERNAL: return "routine at code address " + Hex4(name.value);
    case NK_REAL_EXTERNAL: return "real routine at code address " + Hex4(name.value);
    default: return "name of kind " + std::to_string(name.kind);
  }
}

std::string ValueWords(const Declaration& name) {
  switch (name.kind) {
    case NK_ADDR_VAR: case NK_INT_VAR: case NK_REAL_VAR:
      return "frame offset " + std::to_string(name.value);
    // The cast reads the value as a signed 16-bit number, so a stored 65535 is shown as -1.
    case NK_INT_CONST: return "value " + std::to_string(static_cast<int16_t>(name.value));
    case NK_REAL_CONST: {
      char text[40];
      // Nine significant digits at most, with an exponent where %G calls for one: 0.5 stays 0.5,
      // and 1e10 becomes 1E+10.
      std::snprintf(text, sizeof text, "value %.9G", name.realValue);
      return text;
    }
    case NK_PROC: case NK_REAL_PROC: case NK_FRAMELESS_PROC: case NK_REAL_FRAMELESS_PROC:
      return "code address " + Hex4(name.value);
    case NK_FWD_PROC: case NK_REAL_FWD_PROC: return "stub at code address " + Hex4(name.value);
    // Built-in and external routines end here: KindWords has given their number or address
    // already, and DescribeName leaves out the comma for an empty answer.
    default: return "";
  }
}

std::string LevelWords(const Declaration& name, std::string_view procedure) {
  std::string words = "level " + std::to_string(name.level);
  // A negative parent marks a name of the main program; the procedure argument is not used then.
  if (name.parent < 0) return words + " (main program)";
  return words + " (in " + std::string(procedure) + ")";
}

std::string DescribeName(const Declaration& name, std::string_view spelling,
                         std::string_view procedure, std::string_view parameters) {
  std::string kind = KindWords(name);
  if (!parameters.empty()) {
    kind += ' ';  // in two steps: GCC 12 takes " " + text for an overflowing copy
    kind += parameters;
  }
  std::string text = std::string(spelling) + ": " + kind + "\n" + LevelWords(name, procedure);
  std::string value = ValueWords(name);
  return value.empty() ? text : text + ", " + value;
}

// Needs the routine kinds to be numbered from NK_PROC up, with variables and constants below it.
// The two functions that follow ask this first, then test for constants and take what is left as a
// variable.
bool IsRoutine(const Declaration& name) { return name.kind >= NK_PROC; }

int SymbolKindOf(const Declaration& name) {
  if (IsRoutine(name)) return SYMBOL_FUNCTION;
  if (name.kind == NK_INT_CONST || name.kind == NK_REAL_CONST) return SYMBOL_CONSTANT;
  return SYMBOL_VARIABLE;
}

int CompletionKindOf(const Declaration& name) {
  if (IsRoutine(name)) return COMPLETION_FUNCTION;
  if (name.kind == NK_INT_CONST || name.kind == NK_REAL_CONST) return COMPLETION_CONSTANT;
  return COMPLETION_VARIABLE;
}

}  // namespace lsp
