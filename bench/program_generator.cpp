// The program generator: a main file with its declarations in two nested include files,
// and units of about one to three kilobytes, one include file each, that hold a
// procedure with locals, constants, nested and forward procedures and a body that uses
// every statement. The generator keeps the names that are visible at each point with
// their types, so that every program it writes compiles without an error.
#include "bench/program_generator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// ---- Sizes ----

constexpr size_t SMALL_BYTES = 1100;
constexpr size_t MEDIUM_BYTES = 40000;
constexpr size_t LARGEST_BYTES = 226000;
constexpr size_t COMMENTED_BYTES = 345000;

// A unit's own procedure is level 0. Block adds nested procedures while its level is below this
// limit, so the deepest ones are at level 3.
constexpr int MAX_NESTING = 3;   // procedure levels inside a unit's procedure
// Right-hand operands and bracketed parts get one less than the expression around them. At 0 the
// factor routines choose among names and literals alone, which ends the recursion.
constexpr int EXPR_DEPTH = 3;    // operator nesting of one expression
// Inside takes one off for each enclosing statement, and at 0 Statement falls back to Simple,
// which nests nothing further.
constexpr int STMT_DEPTH = 3;    // statement nesting of one body

// splitmix64: the same sequence on every host and with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed step with unsigned wrap-around, and the mixing works on a copy.
  // Every choice in the generator draws from this one sequence, so an added or dropped draw
  // changes everything generated after it.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be above 0, since it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Uses up one draw even when the outcome is certain, as for 0 or 100.
  bool Percent(int p) { return Below(100) < p; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    // The list must not be empty, and the result refers into it, so a temporary list has to last
    // until the result has been used.
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  uint64_t state_;
};

// The two kinds an expression can have. Addresses count as INT here; they are told apart by
// standing in a list of their own in Scope.
enum class Type { INT, REAL };

// A procedure, function, built-in routine or routine at a fixed address.
struct Routine {
  std::string name;
  std::vector<Type> args;  // none: called without an argument list
  bool returnsValue = false;
  // Has a meaning only when returnsValue is true; procedures carry INT here and it is not used for
  // them.
  Type result = Type::INT;
};

// The names one block declares.
struct Scope {
  // The lists are split by what the generator may do with a name: constants are read but not
  // assigned, and addresses are subscripted with a single index, unlike integers, which may take
  // two.
  std::vector<std::string> ints, addrs, reals, intConsts, realConsts;
  std::vector<Routine> routines;
};

// Where a statement stands.
struct Place {
  int depth = STMT_DEPTH;
  // Allows Simple to write a quit. It is set by Loop and handed down to nested statements, but
  // each procedure body starts from a fresh Place, so a quit does not end up in a procedure
  // without a loop around it.
  bool inLoop = false;
  bool inProcedure = false;
  // Borrowed from the caller, which must keep the routine alive while the body is being built.
  const Routine* routine = nullptr;  // the procedure whose body this is
};

// NewName puts a number behind the stem, so a generated name such as Mask12 cannot clash with the
// fixed names Mask, Count or Limit.
const std::vector<std::string> kStems = {
    "Count", "Total", "Index", "Limit", "Value", "Sum",  "Temp",  "Left",  "Right", "Next",
    "Prev",  "Mask",  "Width", "Height", "Speed", "Level", "Size_", "Step",  "Mode",  "State",
    "Pos",   "Len",   "Key",   "Flag",  "Acc",   "Base", "Top",   "Low",   "High",  "Delta"};

// These go into comments and both kinds of string as they are, so a word must not hold a quote, a
// caret or a line end.
const std::vector<std::string> kWords = {
    "the",    "value", "of",   "each",  "table", "entry", "is", "kept",  "for",   "later",
    "counts", "up",    "down", "until", "ready", "and",   "so", "on",    "first", "last",
    "buffer", "state", "next", "step",  "sum",   "limit", "to", "check", "sets",  "the"};

// The blanks belong to the operators: without them "ge" and "le" would run into the names beside
// them.
const std::vector<std::string> kRelations = {" = ", " # ", " < ", " > ", " <= ", " >= ",
                                             " ge ", " le "};

// The methods return source text and enter each declared name in scopes_ as they go. Text must
// therefore be generated in the order in which it will stand, or an expression could use a name
// before its declaration. Generate resets the scopes but not the random state or the name counter,
// so a second call on the same object would give another program.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}
  GeneratedProgram Generate(size_t targetBytes);

 private:
  // ---- Names and scopes ----
  std::string NewName() { return rng_.Pick(kStems) + std::to_string(++nameCount_); }
  // The reference lasts until the next scope is pushed, since the vector may then move its
  // elements.
  Scope& Inner() { return scopes_.back(); }
  std::vector<std::string> Visible(std::vector<std::string> Scope::*list) const;
  std::vector<Routine> VisibleRoutines() const;
  std::string Pad(int indent) const { return std::string(static_cast<size_t>(indent), ' '); }
  std::string Words(int count);
  std::string Comment() { return "\\ " + Words(2 + rng_.Below(6)); }

  // ---- Literals ----
  std::string IntLiteral();
  std::string RealLiteral();
  std::string PlainString();
  std::string PackedString();
  std::string IntTable(int depth);
  std::string RealTable();
  std::string ConstantItem(Type type);

  // ---- Expressions ----
  std::string IntExpr(int depth);
  std::string IntLevel(int level, int depth);
  std::string IntFactor(int depth);
  std::string RealExpr(int depth);
  std::string RealLevel(int level, int depth);
  std::string RealFactor(int depth);
  std::string Condition(int depth);
  std::string Relation(int depth);
  std::string Arguments(const Routine& routine, int depth);
  std::string Subscripts(int depth, int count);
  std::string Expr(Type type, int depth) { return type == Type::INT ? IntExpr(depth) : RealExpr(depth); }

  // ---- Statements ----
  std::string Statement(int indent, const Place& place);
  std::string StatementOfKind(int kind, int indent, const Place& place);
  std::string Simple(const Place& place);
  std::string Assignment();
  std::string ElementAssignment();
  std::string Call();
  std::string Compound(int indent, const Place& place, int count, const std::string& last = "");
  std::string Sequence(int indent, const Place& place, int count, const std::string& last);
  std::string If(int indent, const Place& place, bool withElse);
  std::string While(int indent, const Place& place);
  std::string Repeat(int indent, const Place& place);
  std::string Loop(int indent, const Place& place);
  std::string Case(int indent, const Place& place);
  std::string CaseOf(int indent, const Place& place);
  std::string For(int indent, const Place& place);
  std::string Return(const Place& place);
  Place Inside(const Place& place) const;

  // ---- Declarations and procedures ----
  std::string ArgumentDeclarations(const std::vector<std::string>& names,
                                   const std::vector<Type>& types, int indent);
  std::string Locals(int indent, bool small);
  std::string Defines(int indent);
  std::string LocalRoutines(int indent);
  std::string Procedure(int indent, int nesting, size_t budget, Routine routine);
  std::string Frameless(int indent);
  std::string Block(int indent, int nesting, size_t budget, const Routine& self,
                    const std::vector<std::string>& argNames);
  std::string Body(int indent, size_t budget, const Routine& self);
  std::string Header(const Routine& routine, const std::vector<std::string>& argNames);
  Routine NewRoutine(bool function, int maxArgs);

  // ---- Files ----
  std::string Definitions();
  std::string Constants();
  std::string Unit(int number, size_t budget, Routine& entry);
  std::string MainFile(const std::vector<std::string>& procedures,
                       const std::vector<Routine>& entries);
  bool IsInline(int number) const;
  std::string UnitFileName(int number) const;
  std::string IncludeName(int number) const;

  Random rng_;
  // Counts over the whole program and is not reset per scope, so no generated name hides another
  // one further out.
  int nameCount_ = 0;
  // The first entry holds the globals and the last the block being written. Procedure pushes one
  // entry for its block and pops it afterwards.
  std::vector<Scope> scopes_;
};

// ---- Names and scopes ----

std::vector<std::string> Generator::Visible(std::vector<std::string> Scope::*list) const {
  // Copies one list from every open scope, the globals first. The member pointer selects the list,
  // for example &Scope::ints. Since it is a copy, names declared later do not disturb a caller
  // that still holds it.
  std::vector<std::string> names;
  for (const Scope& scope : scopes_) names.insert(names.end(), (scope.*list).begin(), (scope.*list).end());
  return names;
}

std::vector<Routine> Generator::VisibleRoutines() const {
  std::vector<Routine> routines;
  for (const Scope& scope : scopes_)
    routines.insert(routines.end(), scope.routines.begin(), scope.routines.end());
  return routines;
}

// Gives at least one word, even for a count of 0.
std::string Generator::Words(int count) {
  std::string text = rng_.Pick(kWords);
  for (int i = 1; i < count; ++i) text += " " + rng_.Pick(kWords);
  return text;
}

// ---- Literals ----

// Decimal, grouped, hexadecimal, character and truth-value literals.
std::string Generator::IntLiteral() {
  // Values 6 to 11 have no case of their own, so half of the literals are plain numbers below 100.
  switch (rng_.Below(12)) {
    // One random digit followed by F, from $0F to $FF.
    case 0: return "$" + std::string(1, "0123456789ABCDEF"[rng_.Below(16)]) + "F";
    case 1: return rng_.Percent(50) ? "$ff" : "$7F_FF";
    case 2: return "^" + std::string(1, static_cast<char>('A' + rng_.Below(26)));
    case 3: return rng_.Percent(50) ? "true" : "false";
    case 4: return std::to_string(1 + rng_.Below(30)) + "_000";
    case 5: return std::to_string(rng_.Below(30000));
    default: return std::to_string(rng_.Below(100));
  }
}

// Fractions, exponents with either sign, a leading or trailing point, grouped digits.
std::string Generator::RealLiteral() {
  // With digits 42 the forms are .42, 42., 42E3, 42.5E-2 and 42.730. In the last one the fraction
  // is a plain number without leading zeros, so a 5 is written as .5 and not as .005.
  std::string digits = std::to_string(1 + rng_.Below(99));
  switch (rng_.Below(8)) {
    case 0: return "." + digits;
    case 1: return digits + ".";
    case 2: return digits + "E" + std::to_string(rng_.Below(4));
    case 3: return digits + ".5E-" + std::to_string(1 + rng_.Below(3));
    case 4: return "1_000.25";
    default: return digits + "." + std::to_string(rng_.Below(1000));
  }
}

// Text with an escaped quote, a backslash that is text, now and then a line end.
std::string Generator::PlainString() {
  switch (rng_.Below(10)) {
    case 0: return "\"\"";
    // The caret escapes the quotes inside the text, and the backslash, which starts a comment
    // elsewhere, must be taken as text here.
    case 1: return "\"say ^\"" + Words(1) + "^\" \\ not a comment\"";
    // A real line end inside the string. It counts in Lines, and Unit turns it into CR LF along
    // with the others.
    case 2: return "\"" + Words(2) + "\n" + Words(2) + "\"";
    default: return "\"" + Words(1 + rng_.Below(4)) + "\"";
  }
}

// Both sets, specials, control characters, runs of one character, escapes.
std::string Generator::PackedString() {
  switch (rng_.Below(8)) {
    case 0: return "''";
    case 1: return "'AAAA  bbbbbbbbbbbb!!!'";
    // Holds a real tab character, and the caret escapes both the single quote and itself.
    case 2: return "'Tab\there, (x+y)*2 = z; [ok] {~|} ^'q^' ^^'";
    case 3: return "'Result: " + std::to_string(rng_.Below(1000)) + "%'";
    default: return "'" + Words(1 + rng_.Below(4)) + ", " + rng_.Pick(kStems) + "'";
  }
}

std::string Generator::ConstantItem(Type type) {
  std::vector<std::string> consts = Visible(type == Type::INT ? &Scope::intConsts : &Scope::realConsts);
  // The plus is drawn after the minus has been ruled out, so it comes up in 5 percent of the
  // remaining 80, that is in 4 percent of the items.
  std::string sign = rng_.Percent(20) ? "-" : (rng_.Percent(5) ? "+" : "");
  if (!consts.empty() && rng_.Percent(30)) return sign + rng_.Pick(consts);
  return sign + (type == Type::INT ? std::to_string(rng_.Below(1000)) : RealLiteral());
}

// Constants, strings of both kinds and nested tables.
std::string Generator::IntTable(int depth) {
  int count = 2 + rng_.Below(5);
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    int choice = rng_.Below(10);
    // At depth 0 this choice falls through to a plain constant, so IntTable(1) nests one level
    // deep at most.
    if (choice == 0 && depth > 0) text += IntTable(depth - 1);
    else if (choice == 1) text += PlainString();
    else if (choice == 2) text += PackedString();
    else text += ConstantItem(Type::INT);
  }
  return text + "]";
}

std::string Generator::RealTable() {
  // The first item is a plain constant and one to four more follow. A bracketed item holds a
  // single literal, so real tables also nest one level at most.
  std::string text = "[" + ConstantItem(Type::REAL);
  int count = 1 + rng_.Below(4);
  for (int i = 0; i < count; ++i)
    text += ", " + (rng_.Percent(10) ? "[" + RealLiteral() + "]" : ConstantItem(Type::REAL));
  return text + "]";
}

// ---- Expressions ----

// expression -> [if condition then value else] value, the whole of one expression.
std::string Generator::IntExpr(int depth) {
  // The conditional form is offered just here, for a whole expression. Its branches start at level
  // 2, so another conditional gets into them only through a place with its own delimiters, such as
  // parentheses or an argument list.
  if (depth > 1 && rng_.Percent(5))
    return "if " + Condition(depth - 1) + " then " + IntLevel(2, depth - 1) + " else " +
           IntLevel(2, depth - 1);
  return IntLevel(2, depth);
}

// One routine per precedence level, from "!" (2) to the prefix signs (9); each level's
// operands come from the next tighter one, so the text parses exactly as built.
std::string Generator::IntLevel(int level, int depth) {
  // Each call moves either to a tighter level or to a smaller depth, so the recursion ends.
  if (depth <= 0 || level > 9) return IntFactor(0);
  std::string text;
  switch (level) {
    case 2:
      // The left operand keeps the depth and the right one loses a step. Long chains thus grow to
      // the left, and the text stays bounded.
      text = IntLevel(3, depth);
      if (rng_.Percent(10)) text += (rng_.Percent(50) ? " ! " : " | ") + IntLevel(3, depth - 1);
      return text;
    case 3:
      text = IntLevel(4, depth);
      if (rng_.Percent(10)) text += " & " + IntLevel(4, depth - 1);
      return text;
    case 4:
      // The operand comes from the same level, so "not" may stand before another "not"; the lower
      // depth bounds the run.
      if (rng_.Percent(5)) return (rng_.Percent(50) ? "not " : "~") + IntLevel(4, depth - 1);
      return IntLevel(5, depth);
    case 5:
      // A relation takes its operands from level 6, so two relations are not chained without
      // parentheses.
      if (rng_.Percent(8)) return Relation(depth);
      return IntLevel(6, depth);
    case 6:
      text = IntLevel(7, depth);
      // Three sums in ten get one or two further terms; the rest stay a single product.
      for (int n = rng_.Percent(30) ? 1 + rng_.Below(2) : 0; n > 0; --n)
        text += (rng_.Percent(60) ? " + " : " - ") + IntLevel(7, depth - 1);
      return text;
    case 7:
      text = IntLevel(8, depth);
      // The divisor is a literal from 2 to 10, so integer division by zero cannot appear in the
      // generated text.
      if (rng_.Percent(20))
        text += rng_.Percent(60) ? " * " + IntLevel(8, depth - 1) : " / " + std::to_string(2 + rng_.Below(9));
      return text;
    case 8:
      text = IntLevel(9, depth);
      if (rng_.Percent(6)) {
        const char* shifts[] = {" << ", " >> ", " lsl ", " lsr "};
        // The shift count is a literal from 1 to 4.
        text += shifts[rng_.Below(4)] + std::to_string(1 + rng_.Below(4));
      }
      return text;
    default:
      if (rng_.Percent(6)) return "-" + IntLevel(9, depth - 1);
      if (rng_.Percent(1)) return "+" + IntLevel(9, depth - 1);
      return IntFactor(depth);
  }
}

// relation -> sum relop sum, of integers or of reals; the result is an integer.
std::string Generator::Relation(int depth) {
  // Both sides are of the same type, and they start at the sum level because a looser operator
  // there would need parentheses.
  if (rng_.Percent(15)) return RealLevel(6, depth - 1) + rng_.Pick(kRelations) + RealLevel(6, depth - 1);
  return IntLevel(6, depth - 1) + rng_.Pick(kRelations) + IntLevel(6, depth - 1);
}

// A condition is any integer expression, as a rule a relation or a connective of two.
std::string Generator::Condition(int depth) {
  int choice = rng_.Below(20);
  if (choice < 11) return Relation(depth);
  // Each relation is bracketed before the two are joined.
  if (choice < 14) return "(" + Relation(depth) + ")" + (rng_.Percent(50) ? " & (" : " ! (") + Relation(depth) + ")";
  // No parentheses are needed: "not" is on level 4 and a relation on level 5, so the sign applies
  // to the relation as a whole.
  if (choice < 15) return "not " + Relation(depth);
  return IntLevel(2, depth);
}

std::string Generator::Subscripts(int depth, int count) {
  std::string text = "(" + IntExpr(depth);
  for (int i = 1; i < count; ++i) text += ", " + IntExpr(depth);
  return text + ")";
}

std::string Generator::Arguments(const Routine& routine, int depth) {
  // A routine without arguments is called by its bare name. Otherwise there is one expression per
  // declared argument, of the declared type and in the declared order.
  if (routine.args.empty()) return "";
  std::string text = "(";
  for (size_t i = 0; i < routine.args.size(); ++i)
    text += (i > 0 ? ", " : "") + Expr(routine.args[i], depth);
  return text + ")";
}

std::string Generator::IntFactor(int depth) {
  std::vector<std::string> ints = Visible(&Scope::ints);
  std::vector<std::string> addrs = Visible(&Scope::addrs);
  std::vector<std::string> consts = Visible(&Scope::intConsts);
  // At depth 0 the choice stays below 20, so the result is a name or a literal and nothing
  // recurses. Further down, a choice whose list is empty passes on to the next test that fits, and
  // the literal or the bracketed expression catches what is left.
  int choice = rng_.Below(depth > 0 ? 40 : 20);
  if (choice < 8 && !ints.empty()) return rng_.Pick(ints);
  if (choice < 10 && !consts.empty()) return rng_.Pick(consts);
  if (choice < 11 && !addrs.empty()) return rng_.Pick(addrs);
  if (choice < 20) return IntLiteral();
  if (choice < 24) {
    // Functions with a real result are left out, since they would turn an integer expression into
    // one of the wrong type.
    std::vector<Routine> functions;
    for (const Routine& r : VisibleRoutines())
      if (r.returnsValue && r.result == Type::INT) functions.push_back(r);
    if (!functions.empty()) {
      const Routine& f = rng_.Pick(functions);
      return f.name + Arguments(f, depth - 1);
    }
  }
  if (choice < 27 && !ints.empty()) return rng_.Pick(ints) + Subscripts(depth - 1, 1 + rng_.Below(2));
  if (choice < 29 && !addrs.empty()) return rng_.Pick(addrs) + Subscripts(depth - 1, 1);
  if (choice < 30 && !ints.empty()) return "addr " + rng_.Pick(ints);
  if (choice < 31) return PlainString();
  if (choice < 32) return PackedString();
  if (choice < 33) return IntTable(1);
  // Parentheses start a whole new expression, so a conditional may stand inside.
  return "(" + IntExpr(depth - 1) + ")";
}

std::string Generator::RealExpr(int depth) {
  if (depth > 1 && rng_.Percent(4))
    return "if " + Condition(depth - 1) + " then " + RealLevel(6, depth - 1) + " else " +
           RealLevel(6, depth - 1);
  return RealLevel(6, depth);
}

// Reals take the sum, product and sign levels; logic and shifts are for integers only.
std::string Generator::RealLevel(int level, int depth) {
  // The levels used are 6, 7 and 9, numbered as in IntLevel; level 8 would be the shifts.
  if (depth <= 0) return RealFactor(0);
  std::string text;
  if (level == 6) {
    text = RealLevel(7, depth);
    if (rng_.Percent(30)) text += (rng_.Percent(50) ? " + " : " - ") + RealLevel(7, depth - 1);
    return text;
  }
  if (level == 7) {
    text = RealLevel(9, depth);
    if (rng_.Percent(25)) text += (rng_.Percent(50) ? " * " : " / ") + RealLevel(9, depth - 1);
    return text;
  }
  if (rng_.Percent(8)) return "-" + RealLevel(9, depth - 1);
  return RealFactor(depth);
}

std::string Generator::RealFactor(int depth) {
  std::vector<std::string> reals = Visible(&Scope::reals);
  std::vector<std::string> consts = Visible(&Scope::realConsts);
  // The same scheme as in IntFactor, with 14 as the limit for choices that do not recurse.
  int choice = rng_.Below(depth > 0 ? 30 : 14);
  if (choice < 6 && !reals.empty()) return rng_.Pick(reals);
  if (choice < 8 && !consts.empty()) return rng_.Pick(consts);
  if (choice < 14) return RealLiteral();
  if (choice < 20) {
    std::vector<Routine> functions;
    for (const Routine& r : VisibleRoutines())
      if (r.returnsValue && r.result == Type::REAL) functions.push_back(r);
    if (!functions.empty()) {
      const Routine& f = rng_.Pick(functions);
      return f.name + Arguments(f, depth - 1);
    }
  }
  if (choice < 23 && !reals.empty()) return rng_.Pick(reals) + Subscripts(depth - 1, 1);
  if (choice < 24) return RealTable();
  return "(" + RealExpr(depth - 1) + ")";
}

// ---- Statements ----

enum StatementKind {
  // The order must match the weights in Statement, which are indexed by these values. ST_KINDS is
  // the number of kinds and gives that array its size.
  ST_ASSIGN, ST_ELEMENT, ST_CALL, ST_COMPOUND, ST_IF, ST_IF_ELSE, ST_WHILE, ST_REPEAT,
  ST_LOOP, ST_CASE, ST_CASE_OF, ST_FOR, ST_RETURN, ST_KINDS
};

Place Generator::Inside(const Place& place) const {
  // The copy keeps the loop flag and the routine, so a quit or a return stays possible in
  // statements further in.
  Place inner = place;
  inner.depth = place.depth - 1;
  return inner;
}

std::string Generator::Statement(int indent, const Place& place) {
  if (place.depth <= 0) return Simple(place);
  // One weight per StatementKind, in the same order. They add up to 88, so a plain assignment
  // comes up in 30 of 88 draws.
  int weights[ST_KINDS] = {30, 8, 12, 3, 9, 6, 4, 3, 3, 3, 2, 4, 1};
  int total = 0;
  for (int w : weights) total += w;
  int pick = rng_.Below(total);
  // The weights are taken off one by one until the rest fits. A pick of 40 loses 30 and then 8,
  // and the 2 left over is below 12, so the kind is ST_CALL.
  int kind = 0;
  while (pick >= weights[kind]) pick -= weights[kind++];
  return StatementOfKind(kind, indent, place);
}

std::string Generator::StatementOfKind(int kind, int indent, const Place& place) {
  switch (kind) {
    case ST_ASSIGN: return Assignment();
    case ST_ELEMENT: return ElementAssignment();
    case ST_CALL: return Call();
    // Compound uses its place unchanged, so the depth is lowered here; the other nesting kinds do
    // it in their own methods.
    case ST_COMPOUND: return Compound(indent, Inside(place), 2 + rng_.Below(3));
    case ST_IF: return If(indent, place, false);
    case ST_IF_ELSE: return If(indent, place, true);
    case ST_WHILE: return While(indent, place);
    case ST_REPEAT: return Repeat(indent, place);
    case ST_LOOP: return Loop(indent, place);
    case ST_CASE: return Case(indent, place);
    case ST_CASE_OF: return CaseOf(indent, place);
    case ST_FOR: return For(indent, place);
    default: return Return(place);
  }
}

std::string Generator::Simple(const Place& place) {
  // Ends the nesting of statements: nothing written here holds a compound. Outside a loop the draw
  // that would give a quit gives a call.
  int choice = rng_.Below(10);
  if (choice < 6) return Assignment();
  if (choice < 8) return ElementAssignment();
  if (choice < 9 || !place.inLoop) return Call();
  return "if " + Condition(1) + " then quit";
}

// V := expression, for an integer, real or address variable.
std::string Generator::Assignment() {
  std::vector<std::string> ints = Visible(&Scope::ints);
  std::vector<std::string> reals = Visible(&Scope::reals);
  std::vector<std::string> addrs = Visible(&Scope::addrs);
  // " get " is a second spelling of the assignment. PlantFaults searches for ":= " and so passes
  // it by.
  std::string assign = rng_.Percent(3) ? " get " : ":= ";
  int choice = rng_.Below(10);
  if (choice < 3 && !reals.empty()) return rng_.Pick(reals) + assign + RealExpr(EXPR_DEPTH);
  if (choice < 4 && !addrs.empty())
    return rng_.Pick(addrs) + assign + (rng_.Percent(50) ? PlainString() : IntExpr(EXPR_DEPTH));
  if (choice < 5 && !ints.empty()) return rng_.Pick(ints) + assign + IntTable(1);
  if (choice < 6 && !reals.empty()) return rng_.Pick(reals) + assign + RealTable();
  // The list cannot be empty, because Generate enters the global integers before the first body is
  // written.
  return rng_.Pick(ints) + assign + IntExpr(EXPR_DEPTH);
}

// A(I) := ..., A(I, J) := ..., R(I) := ... and B(I) := ... for a byte.
std::string Generator::ElementAssignment() {
  std::vector<std::string> reals = Visible(&Scope::reals);
  std::vector<std::string> addrs = Visible(&Scope::addrs);
  int choice = rng_.Below(10);
  if (choice < 3 && !reals.empty())
    return rng_.Pick(reals) + Subscripts(1, 1 + rng_.Below(2)) + ":= " + RealExpr(2);
  if (choice < 5 && !addrs.empty()) return rng_.Pick(addrs) + Subscripts(1, 1) + ":= " + IntExpr(2);
  // The temporary list lives until the end of the whole expression, so the picked name is still
  // valid when it is joined.
  return rng_.Pick(Visible(&Scope::ints)) + Subscripts(1, 1 + rng_.Below(2)) + ":= " + IntExpr(2);
}

// A call of any routine in sight; a function's result is left unused.
std::string Generator::Call() {
  std::vector<Routine> routines = VisibleRoutines();
  // The reference points into the local copy made above. The fixed routines of the global scope
  // keep that list from being empty.
  const Routine& r = rng_.Pick(routines);
  return r.name + Arguments(r, 2);
}

std::string Generator::Sequence(int indent, const Place& place, int count, const std::string& last) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "\n" + Pad(indent + 2) + Statement(indent + 2, place);
    // Semicolons separate statements. The last one gets none, unless the extra statement in `last`
    // follows it.
    bool isLast = i == count - 1 && last.empty();
    if (!isLast) text += ";";
    // A comment is put after the semicolon and before a line end, so it cannot swallow code.
    if (rng_.Percent(12)) text += " " + Comment();
    if (!isLast && rng_.Percent(4)) text += "\n" + Pad(indent + 2) + Comment();
  }
  if (!last.empty()) text += "\n" + Pad(indent + 2) + last;
  return text;
}

// compound -> begin statement {";" statement} end, with "[" "]" now and then.
std::string Generator::Compound(int indent, const Place& place, int count, const std::string& last) {
  // Remembered for the closing sign, which has to match the opening one; "beginning" is closed by
  // "end", just as "begin" is.
  bool brackets = rng_.Percent(15);
  std::string text = brackets ? "[" : (rng_.Percent(3) ? "beginning" : "begin");
  text += Sequence(indent, place, count, last);
  return text + "\n" + Pad(indent) + (brackets ? "]" : "end");
}

// if -> if condition then statement [else statement]
std::string Generator::If(int indent, const Place& place, bool withElse) {
  // The branch follows on the same line, so it gets the indent of the if itself and the "end" of a
  // compound lines up under it.
  std::string text = "if " + Condition(EXPR_DEPTH) + " then " + Statement(indent, Inside(place));
  if (withElse) text += "\n" + Pad(indent) + "else " + Statement(indent, Inside(place));
  return text;
}

// while -> while condition do statement
std::string Generator::While(int indent, const Place& place) {
  return "while " + Condition(EXPR_DEPTH) + " do " + Compound(indent, Inside(place), 1 + rng_.Below(3));
}

// repeat -> repeat statement {";" statement} until condition
std::string Generator::Repeat(int indent, const Place& place) {
  // The empty `last` leaves the final statement without a semicolon before "until".
  return "repeat" + Sequence(indent, Inside(place), 1 + rng_.Below(3), "") + "\n" + Pad(indent) +
         "until " + Condition(EXPR_DEPTH);
}

// loop -> loop statement, left by a quit inside it.
std::string Generator::Loop(int indent, const Place& place) {
  Place inner = Inside(place);
  // Set on the copy for the body, so statements after the loop do not see it. The body's last
  // statement is a quit, with or without a condition, so no loop is written without a way out.
  inner.inLoop = true;
  std::string quit = rng_.Percent(50) ? "if " + Condition(2) + " then quit" : "quit";
  return "loop " + Compound(indent, inner, 1 + rng_.Below(3), quit);
}

// case -> case expression of label {"," label} ":" statement {";" ...} other statement
std::string Generator::Case(int indent, const Place& place) {
  std::vector<std::string> consts = Visible(&Scope::intConsts);
  std::string text = "case " + IntExpr(2) + " of";
  int arms = 1 + rng_.Below(3);
  for (int i = 0; i < arms; ++i) {
    text += "\n" + Pad(indent + 2);
    int labels = 1 + rng_.Below(3);
    // Labels are integer constants or literals, picked independently of one another. Nothing keeps
    // a value from coming up twice in the same case.
    for (int j = 0; j < labels; ++j)
      text += (j > 0 ? ", " : "") + (rng_.Percent(30) && !consts.empty() ? rng_.Pick(consts) : IntLiteral());
    // The last arm has no semicolon, because "other" follows it directly.
    text += ": " + Statement(indent + 4, Inside(place)) + (i < arms - 1 ? ";" : "");
  }
  return text + "\n" + Pad(indent) + "other " + Statement(indent, Inside(place));
}

// case of condition {"," condition} ":" statement {";" ...} other statement
std::string Generator::CaseOf(int indent, const Place& place) {
  std::string text = "case of";
  int arms = 1 + rng_.Below(3);
  for (int i = 0; i < arms; ++i) {
    // Without a selector the arms carry conditions, and a second one after a comma comes up in 30
    // percent of them.
    text += "\n" + Pad(indent + 2) + Condition(1);
    if (rng_.Percent(30)) text += ", " + Condition(1);
    text += ": " + Statement(indent + 4, Inside(place)) + (i < arms - 1 ? ";" : "");
  }
  return text + "\n" + Pad(indent) + "other " + Statement(indent, Inside(place));
}

// for -> for variable ":=" start "," limit do statement
std::string Generator::For(int indent, const Place& place) {
  std::vector<std::string> counters = Visible(&Scope::ints);
  if (rng_.Percent(15)) {
    std::vector<std::string> addrs = Visible(&Scope::addrs);
    // The address variables take over only when there are any, so the pick below has a list to
    // choose from.
    if (!addrs.empty()) counters = addrs;
  }
  return "for " + rng_.Pick(counters) + ":= " + IntExpr(2) + ", " + IntExpr(2) + " do " +
         Statement(indent, Inside(place));
}

// return -> return [expression]; outside a function it carries no value.
std::string Generator::Return(const Place& place) {
  // This branch serves the main program's body, where MainFile leaves inProcedure false.
  if (!place.inProcedure) return rng_.Percent(50) ? "if " + Condition(1) + " then exit" : "return";
  if (place.routine == nullptr || !place.routine->returnsValue) return "if " + Condition(2) + " then return";
  // The value has the function's declared result type, which Place carries along for this line.
  return "if " + Condition(2) + " then return " + Expr(place.routine->result, 2);
}

// ---- Declarations and procedures ----

// The arguments are the procedure's first variables, declared in their order.
std::string Generator::ArgumentDeclarations(const std::vector<std::string>& names,
                                            const std::vector<Type>& types, int indent) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // Neighbours of one type share a declaration: the arguments A1 and B2 of type INT and C3 of
    // type REAL give "int A1, B2;" and then "real C3;". The names go into the innermost scope, so
    // the procedure's own scope must already be open.
    bool first = i == 0 || types[i] != types[i - 1];
    if (first) text += (i > 0 ? ";\n" : "") + Pad(indent) + (types[i] == Type::INT ? "int " : "real ");
    else text += ", ";
    text += names[i];
    (types[i] == Type::INT ? Inner().ints : Inner().reals).push_back(names[i]);
  }
  return text.empty() ? text : text + ";\n";
}

// int and integer, addr and char, real; commas between the names are optional.
std::string Generator::Locals(int indent, bool small) {
  std::string text = Pad(indent) + (rng_.Percent(10) ? "integer " : "int ");
  // One or two integers in a small block, otherwise two to five.
  int count = small ? 1 + rng_.Below(2) : 2 + rng_.Below(4);
  bool commas = rng_.Percent(80);
  for (int i = 0; i < count; ++i) {
    std::string name = NewName();
    text += (i > 0 ? (commas ? ", " : " ") : "") + name;
    Inner().ints.push_back(name);
  }
  text += ";\n";
  // A block that is not small gets all three kinds of variable; a small one gets the address and
  // the reals in 40 percent of cases each.
  if (!small || rng_.Percent(40)) {
    std::string name = NewName();
    text += Pad(indent) + (rng_.Percent(50) ? "char " : "addr ") + name + ";\n";
    // char and addr variables are used alike from here on and share a list.
    Inner().addrs.push_back(name);
  }
  if (!small || rng_.Percent(40)) {
    std::string a = NewName(), b = NewName();
    text += Pad(indent) + "real " + a + ", " + b + ";\n";
    Inner().reals.push_back(a);
    Inner().reals.push_back(b);
  }
  return text;
}

// An enumeration and named constants, integer and real, one defined by another.
std::string Generator::Defines(int indent) {
  std::string lo = NewName(), hi = NewName(), gain = NewName(), neg = NewName();
  // The last constant is the negated first one, so it has to stand after it, as in "define Low3 =
  // 4, Top4 = $57, Acc5 = 2.5, Key6 = -Low3;".
  std::string text = Pad(indent) + "define " + lo + " = " + std::to_string(rng_.Below(10)) + ", " + hi +
                     " = $" + std::to_string(10 + rng_.Below(80)) + ", " + gain + " = " + RealLiteral() +
                     ", " + neg + " = -" + lo + ";\n";
  Inner().intConsts.insert(Inner().intConsts.end(), {lo, hi, neg});
  Inner().realConsts.push_back(gain);
  if (rng_.Percent(50)) {
    std::string a = NewName(), b = NewName(), c = NewName();
    // Mixes names without a value and one with a value in a single definition.
    text += Pad(indent) + "define " + a + ", " + b + " = 7, " + c + ";\n";
    Inner().intConsts.insert(Inner().intConsts.end(), {a, b, c});
  }
  return text;
}

// Built-in routines and routines at fixed addresses declared inside a procedure.
std::string Generator::LocalRoutines(int indent) {
  std::string code = NewName(), ext = NewName();
  // The entries have to agree with the text returned below, since later calls are built from them
  // alone: one integer argument and no result, then one real argument and a real result.
  Inner().routines.push_back(Routine{code, {Type::INT}, false, Type::INT});
  Inner().routines.push_back(Routine{ext, {Type::REAL}, true, Type::REAL});
  return Pad(indent) + "code " + code + " = " + std::to_string(rng_.Below(128)) + ";\n" + Pad(indent) +
         "ext real " + ext + " = $" + std::to_string(1000 + rng_.Below(9000)) + ";\n";
}

// Only describes the routine. The caller enters it in a scope, which lets Block place a forward
// stub before the body exists. The number of arguments runs from 0 to maxArgs inclusive.
Routine Generator::NewRoutine(bool function, int maxArgs) {
  Routine r;
  r.name = NewName();
  r.returnsValue = function;
  r.result = function && rng_.Percent(30) ? Type::REAL : Type::INT;
  int count = maxArgs > 0 ? rng_.Below(maxArgs + 1) : 0;
  for (int i = 0; i < count; ++i) r.args.push_back(rng_.Percent(75) ? Type::INT : Type::REAL);
  return r;
}

// The keyword, the result kind and the name; the rest of the line up to ";" is passed
// over by the compiler and lists the arguments.
std::string Generator::Header(const Routine& routine, const std::vector<std::string>& argNames) {
  std::string keyword = routine.returnsValue ? (rng_.Percent(10) ? "function" : "func")
                                             : (rng_.Percent(10) ? "procedure" : "proc");
  // The word "real" is written for functions alone; an integer result is left unmarked.
  std::string text = keyword + (routine.result == Type::REAL && routine.returnsValue ? " real " : " ") + routine.name;
  if (!argNames.empty()) {
    text += "(";
    for (size_t i = 0; i < argNames.size(); ++i) text += (i > 0 ? ", " : "") + argNames[i];
    text += ")";
  }
  return text + "; ";
}

std::string Generator::Body(int indent, size_t budget, const Routine& self) {
  Place place;
  place.depth = budget < 400 ? 1 : STMT_DEPTH;
  place.inProcedure = true;
  place.routine = &self;
  // Reckons about 90 bytes to a statement: a budget of 900 gives ten, and a small one still gives
  // one.
  int count = std::max(1, static_cast<int>(budget / 90));
  // A function ends in a return with a value of its type, whatever the statements before it do.
  std::string last = self.returnsValue ? "return " + Expr(self.result, 2) : "";
  // Half of the one-statement functions consist of the return alone, with no begin and end around
  // it.
  if (count == 1 && self.returnsValue && rng_.Percent(50)) return Pad(indent) + last;
  return Pad(indent) + Compound(indent, place, count, last);
}

// block -> declarations, procedures, body: the arguments, locals and constants, then
// forward stubs, nested procedures and the stubs' bodies, then one compound statement.
std::string Generator::Block(int indent, int nesting, size_t budget, const Routine& self,
                             const std::vector<std::string>& argNames) {
  std::string text = ArgumentDeclarations(argNames, self.args, indent);
  // Below 400 bytes a block has no constants, no forward stub and no nested procedures.
  bool small = budget < 400;
  if (!small || rng_.Percent(50)) text += Locals(indent, small);
  if (!small) text += Defines(indent);
  if (nesting == 0 && !small) text += LocalRoutines(indent);
  std::vector<Routine> forwards;
  if (!small && nesting < MAX_NESTING && rng_.Percent(60)) {
    Routine fwd = NewRoutine(rng_.Percent(50), 2);
    text += Pad(indent) + (fwd.returnsValue ? (fwd.result == Type::REAL ? "ffunc real " : "ffunc ") : "fproc ") +
            fwd.name + ";\n";
    // Entered before the nested procedures are generated, so they can call the routine while it is
    // still just a stub.
    Inner().routines.push_back(fwd);
    forwards.push_back(fwd);
  }
  int nested = small || nesting >= MAX_NESTING ? 0 : 1 + rng_.Below(3);
  // Each nested procedure gets one share and the body two: a budget of 1600 with two nested
  // procedures gives 400 to each and 800 to the body. The body of a forward stub takes a further
  // half share on top.
  size_t share = budget / static_cast<size_t>(nested + 2);
  for (int i = 0; i < nested; ++i) {
    if (rng_.Percent(25)) text += Frameless(indent);
    else text += Procedure(indent, nesting + 1, share, NewRoutine(rng_.Percent(50), 3));
  }
  // The stubs' bodies are written in the block that declared them and after the procedures that
  // may call them.
  for (const Routine& fwd : forwards) text += Procedure(indent, nesting + 1, share / 2, fwd);
  return text + Body(indent, nested > 0 ? share * 2 : budget, self) + ";\n";
}

// proc Name(args); declarations; body; -- entered before its block, so it may recurse.
// A forward routine is already entered: its body completes the stub.
std::string Generator::Procedure(int indent, int nesting, size_t budget, Routine routine) {
  bool forward = false;
  // Looks in the enclosing block alone. Generated names are unique, so a match there is the
  // routine's own stub, and entering it again would list it twice.
  for (const Routine& r : Inner().routines) forward = forward || r.name == routine.name;
  if (!forward) Inner().routines.push_back(routine);
  std::vector<std::string> argNames;
  for (size_t i = 0; i < routine.args.size(); ++i) argNames.push_back(NewName());
  std::string text = Pad(indent) + Header(routine, argNames);
  if (rng_.Percent(20)) text += Comment();
  text += "\n";
  // The new scope opens after the routine has been entered outside it, so callers further on still
  // see the routine, while its arguments and locals vanish with the pop. `routine` is a parameter
  // by value, so the references that Block and Body hold stay good while the scope lists grow.
  scopes_.emplace_back();
  text += Block(indent + 2, nesting, budget, routine, argNames);
  scopes_.pop_back();
  return text;
}

// A procedure without arguments, variables or nested procedures: it gets no frame and is
// called with the short call.
std::string Generator::Frameless(int indent) {
  Routine r{NewName(), {}, false, Type::INT};
  Inner().routines.push_back(r);
  // The single statement is at depth 1. No scope is opened, because the procedure declares
  // nothing.
  Place place;
  place.depth = 1;
  place.inProcedure = true;
  place.routine = &r;
  return Pad(indent) + "proc " + r.name + ";\n" + Pad(indent + 2) + Statement(indent + 2, place) + ";\n";
}

// ---- Files ----

// The interpreter's routines and the shared constants, with a nested include.
std::string Generator::Definitions() {
  // These entries mirror the declarations in the text below. A routine or constant added to one
  // must be added to the other with the same types, or the generated calls stop compiling.
  Scope& g = Inner();
  g.routines.push_back(Routine{"Put", {Type::INT}, false, Type::INT});
  g.routines.push_back(Routine{"NewLine", {}, false, Type::INT});
  g.routines.push_back(Routine{"Sqrt", {Type::REAL}, true, Type::REAL});
  g.routines.push_back(Routine{"Key", {}, true, Type::INT});
  g.routines.push_back(Routine{"Beep", {}, false, Type::INT});
  g.routines.push_back(Routine{"Fsin", {Type::REAL}, true, Type::REAL});
  g.routines.push_back(Routine{"Port", {Type::INT}, true, Type::INT});
  g.intConsts.insert(g.intConsts.end(), {"Red", "Green", "Blue", "Size", "Minus"});
  g.realConsts.insert(g.realConsts.end(), {"Pi", "Tiny"});
  return "\\ Routines of the interpreter and the constants every unit shares.\n"
         "code Put = 8, NewLine = 9;\ncode real Sqrt = 20; code int Key = 3;\n"
         "ext Beep = $1000; ext real Fsin = $10_20; ext int Port = 4096;\n"
         "define Red, Green, Blue;\ndefine Size = 10, Pi = 3.14159, Minus = -Size, Tiny = 1E-2;\n"
         "include CONSTS;\n";
}

std::string Generator::Constants() {
  // Must agree with the definitions in the text below, like the lists in Definitions.
  Inner().intConsts.insert(Inner().intConsts.end(), {"Mask", "Letter", "Million"});
  Inner().realConsts.push_back("Big");
  return "\\ Included from DEFS: include files nest.\r\n"
         "define Mask = $FF, Letter = ^A, Big = 2.5E3, Million = 1_000;\r\n";
}

// A third of the units stand in the main file itself, the others in include files.
bool Generator::IsInline(int number) const {
  // Numbers meant for LIB/ or for lower case need files and are excluded: 1, 4 and 7 are inline,
  // but 10 goes to LIB/ because 10 % 7 is 3, and 16 has a lower-case file because 16 % 11 is 5.
  return number % 3 == 1 && number % 7 != 3 && number % 11 != 5;
}

// Unit files are named UNITn.MRV; every seventh lives in LIB/, every eleventh is written
// in lower case and found by its name in another case.
std::string Generator::UnitFileName(int number) const {
  std::string name = "UNIT" + std::to_string(number) + ".MRV";
  // Tested first, so a number that meets both rules, such as 38, goes to LIB/ and keeps its upper
  // case.
  if (number % 7 == 3) return "LIB/" + name;
  if (number % 11 == 5) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  }
  return name;
}

std::string Generator::IncludeName(int number) const {
  // Has to lead to the file that UnitFileName names. Unit 5 is included as UNIT5 although its file
  // is unit5.mrv, unit 2 is included with its extension, and unit 17 without it, because the LIB/
  // rule comes first.
  std::string base = "UNIT" + std::to_string(number);
  if (number % 7 == 3) return "LIB/" + base;
  return number % 5 == 2 ? base + ".MRV" : base;
}

// One unit: a procedure with arguments that holds everything else.
std::string Generator::Unit(int number, size_t budget, Routine& entry) {
  entry = NewRoutine(false, 2);
  // Replaces the generated name before Procedure sees it, so the header, the scope entry and the
  // call in the main file agree.
  entry.name = "Unit" + std::to_string(number);
  std::string text = "\\ Unit " + std::to_string(number) + ": " + Words(6) + ".\n";
  if (number % 2 == 0) text += "\\ " + Words(10) + "\n";
  text += Procedure(0, 0, budget, entry);
  // Done last, so that line ends inside strings are converted as well. Inline units have a
  // remainder of 1 here, so the main file does not get mixed line ends from them.
  if (number % 3 == 0) {  // CR LF line ends, as a file from another system would have
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = crlf;
  }
  return text;
}

// The main program: globals, entry and link procedures, the units (some of them in
// include files), and a body that calls every unit.
std::string Generator::MainFile(const std::vector<std::string>& procedures,
                                const std::vector<Routine>& entries) {
  std::string text = "\\ PROG.MRV: " + Words(8) + ".\ninclude DEFS;\n";
  // These globals and the procedures below are fixed text. Generate enters the same names and
  // types in the global scope, and the two must be changed together.
  text += "integer Count, Total;\nint Index Flag Limit, Primes;\nchar Text; addr Cursor;\nreal Scale, Ratio;\n";
  text += "eproc Start;\nefunc real Mean;\n\n";
  text += "link proc Reset;\n  Total:= 0;\nproc Start;\n  Count:= Count + 1;\n";
  text += "func real Mean(A, B); real A, B;\n  return (A + B) / 2.0;\n\n";
  for (const std::string& piece : procedures) text += piece;
  text += "\nbegin\n  Reset;\n  Start;\n  Scale:= Mean(1.5, Ratio);\n  Primes:= [2, 3, 5, 7, 11];\n";
  Place place;
  place.depth = 1;
  // By now the global scope alone is open, so the arguments use global names and any of the units,
  // all of which are declared above this body.
  for (const Routine& unit : entries) text += "  " + unit.name + Arguments(unit, 1) + ";\n";
  return text + "  " + Statement(2, place) + ";\n  if Count > Limit then exit\nend;\n";
}

GeneratedProgram Generator::Generate(size_t targetBytes) {
  GeneratedProgram program;
  scopes_.assign(1, Scope{});
  std::string defs = Definitions();
  std::string consts = Constants();
  // Valid throughout this use, since no scope is pushed before the first unit.
  Scope& g = Inner();
  g.ints.insert(g.ints.end(), {"Count", "Total", "Index", "Flag", "Limit", "Primes"});
  g.addrs.insert(g.addrs.end(), {"Text", "Cursor"});
  g.reals.insert(g.reals.end(), {"Scale", "Ratio"});
  g.routines.push_back(Routine{"Reset", {}, false, Type::INT});
  g.routines.push_back(Routine{"Start", {}, false, Type::INT});
  g.routines.push_back(Routine{"Mean", {Type::REAL, Type::REAL}, true, Type::REAL});
  // The main file does not exist yet, so a flat 700 bytes is counted for it.
  size_t used = defs.size() + consts.size() + 700;
  std::vector<std::string> procedures;  // the main file's procedures part, piece by piece
  std::vector<Routine> entries;
  std::vector<SourceFile> units;
  // A unit's text comes out at about twice its budget.
  for (int number = 1; used + 100 < targetBytes || number == 1; ++number) {
    // Each unit gets 700 to 2499 bytes, but at most half of what is missing: with 1000 bytes to go
    // the cap is 500. The comparison guards the unsigned subtraction, which would wrap round once
    // `used` has passed the target. At the small size `used` starts above 1000, so the loop ends
    // after unit 1.
    size_t budget = std::min<size_t>(700 + static_cast<size_t>(rng_.Below(1800)),
                                     targetBytes > used ? (targetBytes - used) / 2 : 0);
    Routine entry;
    std::string text = Unit(number, std::max<size_t>(budget, 150), entry);
    entries.push_back(entry);
    used += text.size() + 20;
    if (IsInline(number)) {
      // The pieces are kept in the order of generation, inline or included. A unit may call those
      // before it, so this order also keeps declarations ahead of their use.
      procedures.push_back(text);
      continue;
    }
    units.push_back({UnitFileName(number), text});
    procedures.push_back("include " + IncludeName(number) + ";\n");
  }
  // The order is relied on elsewhere: the main file is first, and PlantFaults passes over entries
  // 1 and 2 by their index.
  program.files.push_back({"PROG.MRV", MainFile(procedures, entries)});
  program.files.push_back({"DEFS.MRV", defs});
  program.files.push_back({"CONSTS.MRV", consts});
  program.files.insert(program.files.end(), units.begin(), units.end());
  return program;
}

// True when the ":=" at the offset belongs to a for statement, whose error 21 would skip
// the loop's body and raise further errors.
bool InForHead(const std::string& text, size_t at) {
  // Looks back over the current line alone. In "for Count:= 1, 9 do Total:= 2" both assignments
  // are ruled out, and so is one that follows the word "for" in a string on its line; that costs a
  // possible site but plants no unsuitable fault.
  size_t lineStart = text.rfind('\n', at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart;
  return text.substr(lineStart, at - lineStart).find("for ") != std::string::npos;
}

// Writes "=" over the ":=" of every n-th assignment in the units, n chosen so that the
// faults spread over the whole program; each is reported once and compilation goes on.
void PlantFaults(GeneratedProgram& program, int faults) {
  std::vector<std::pair<size_t, size_t>> sites;  // (file, offset)
  for (size_t f = 0; f < program.files.size(); ++f) {
    if (f == 1 || f == 2) continue;  // the declarations in DEFS and CONSTS
    const std::string& text = program.files[f].text;
    for (size_t at = text.find(":= "); at != std::string::npos; at = text.find(":= ", at + 1))
      if (!InForHead(text, at)) sites.emplace_back(f, at);
  }
  if (sites.empty() || faults <= 0) return;
  // With 100 sites and 3 faults the step is 25, and sites 25, 50 and 75 are hit. With too few
  // sites the step is 1 and the loop stops at the last one, so fewer faults than asked for are
  // planted.
  size_t step = std::max<size_t>(1, sites.size() / static_cast<size_t>(faults + 1));
  for (int k = 1; k <= faults && static_cast<size_t>(k) * step < sites.size(); ++k) {
    auto [file, at] = sites[static_cast<size_t>(k) * step];
    // The replacement is as long as what it replaces, so the offsets recorded for later sites in
    // the file still hold and the program's size does not change.
    program.files[file].text.replace(at, 2, " =");
  }
}

}  // namespace

size_t GeneratedProgram::Bytes() const {
  size_t bytes = 0;
  for (const SourceFile& f : files) bytes += f.text.size();
  return bytes;
}

// Counts line feeds, so CR LF counts once.
size_t GeneratedProgram::Lines() const {
  size_t lines = 0;
  for (const SourceFile& f : files) lines += static_cast<size_t>(std::count(f.text.begin(), f.text.end(), '\n'));
  return lines;
}

bool SourceSizeFromName(const std::string& name, size_t& bytes) {
  if (name == "small") bytes = SMALL_BYTES;
  else if (name == "medium") bytes = MEDIUM_BYTES;
  else if (name == "largest") bytes = LARGEST_BYTES;
  else if (name == "commented") bytes = COMMENTED_BYTES;
  else if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) bytes = std::stoul(name);
  else return false;
  return true;
}

namespace {

// Beyond the largest size the code stays that of the largest program, and commentary
// lines spread over its units make up the rest: the program still fits the code space.
void AddCommentary(GeneratedProgram& program, size_t targetBytes, uint64_t seed) {
  Random rng(seed ^ 0x5DEECE66Dull);
  size_t units = program.files.size() - 3;  // after PROG, DEFS and CONSTS
  if (units == 0) return;
  for (size_t k = 0; program.Bytes() < targetBytes; k = (k + 1) % units) {
    std::string& text = program.files[3 + k].text;
    std::string lines;
    for (int n = 0; n < 8; ++n) {
      lines += "\\ " + rng.Pick(kWords);
      for (int w = 1 + rng.Below(12); w > 0; --w) lines += " " + rng.Pick(kWords);
      lines += rng.Percent(20) ? " \\\n" : "\n";
    }
    text.insert(0, lines);
  }
}

}  // namespace

GeneratedProgram GenerateProgram(size_t targetBytes, uint64_t seed, int faults) {
  GeneratedProgram program = Generator(seed).Generate(std::min(targetBytes, LARGEST_BYTES));
  if (targetBytes > LARGEST_BYTES) AddCommentary(program, targetBytes, seed);
  PlantFaults(program, faults);
  return program;
}

void WriteProgram(const GeneratedProgram& program, const std::string& dir) {
  namespace fs = std::filesystem;
  for (const SourceFile& f : program.files) {
    fs::path path = fs::path(dir) / f.name;
    // Creates LIB/, and the target directory itself, when needed; one that exists already is no
    // error.
    fs::create_directories(path.parent_path());
    // Binary mode keeps the mixed LF and CR LF line ends as they were generated.
    std::ofstream out(path, std::ios::binary);
    out << f.text;
    // A file that could not be opened is noticed here too, since writing to such a stream leaves
    // it in a failed state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}
