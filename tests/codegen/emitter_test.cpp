// The instruction emitter: operand forms, the shortest constants, the peephole stage
// with optimisation on and off, jumps, the short and long variable accesses, and the
// opcode table against the bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/lexer/literals.h"
#include "tests/support/emit_run.h"
#include "tests/support/program_run.h"
#include "zrc/opcodes.h"
#include "zrc/zrc_reader.h"

namespace {

// Writes an opcode without operands; the level and value arguments are zeros because FORM_NONE has
// no place for either.
void Op(uint8_t op) { Emit(op, 0, 0, FORM_NONE); }
void LoadX() { EmitLoadWord(0, 5); }                        // a global: LODS 5, 85
void PushTable() { Emit(PUSHW, 0, 2, FORM_ADDRESS); }       // a table at address 2
// The left operand is pushed first, so Binary(5, 7, SUB) stands for 5 - 7. The values are captured
// by copy because the case tables keep the returned function and call it long after Binary has
// returned.
std::function<void()> Binary(int16_t a, int16_t b, uint8_t op) {
  return [=] { EmitConstant(a); EmitConstant(b); Op(op); };
}

// One fixture serves the Forms, Constants, Jumps and Access tables. Each table is instantiated
// under a prefix of its own, and GoogleTest requires those prefixes to differ within a suite.
class Emitter : public testing::TestWithParam<EmitCase> {};
TEST_P(Emitter, WritesItsCode) { ExpectEmitCase(GetParam()); }

// The expected text starts a record with ";" and its load address. A relocated word is marked "*"
// and written as a number (*0456), whereas a plain word appears as its bytes, low byte first:
// 0x1234 becomes 3412. FORM_ENTRY uses "#" in place of "*". The instruction sizes 3+3+4+6+6+3+3
// add up to 28, the 0x1C expected in the location counter.
const EmitCase kForms[] = {
    {.name = "every operand form, in order, advancing the counter by its size",
     .calls = [] {
       const uint8_t real[REAL_BYTES] = {0x81, 0x40, 0x00, 0x00, 0x00};
       // FORM_REAL takes its five bytes from the global RealLit and not from the value argument,
       // so the literal has to be in place before PUSHR is emitted.
       std::memcpy(RealLit, real, REAL_BYTES);
       Emit(LOD, 2, 6, FORM_LEVEL_BYTE);
       Emit(PUSHW, 0, 0x1234, FORM_WORD);
       Emit(CALL, 0x24, 0x0456, FORM_LEVEL_ADDRESS);
       Emit(PUSHR, 0, 0, FORM_REAL);
       Emit(PUSHR, 0, 0x0010, FORM_ADDRESS_ZERO3);
       Emit(JMP, 0, 0x0123, FORM_ADDRESS);
       // This jump stands at 0x19 and so targets itself, a distance a short jump could cover. The
       // long form is still written, because choosing the short one is the work of EmitJump, not
       // of Emit with an explicit form.
       Emit(JMP, 0, 0x0019, FORM_ENTRY);
     },
     .zrc = ";0000 010206 0B3412 0524*0456 2C8140000000 2C*0010000000 07*0123 07#0019",
     .setup = {.optimize = false},
     .locationCounter = 0x1C},
};
INSTANTIATE_TEST_SUITE_P(Forms, Emitter, testing::ValuesIn(kForms));

// Three encodings share the 16-bit range. From -1 to 62 the value is part of the opcode, 0x41 + n,
// so 62 gives 7F. Otherwise -127 to 127 takes 24 and a signed byte, and the rest takes 0B and a
// word, low byte first. The byte form ends at -127: -128 is written as 0B 80 FF, although it would
// fit a signed byte.
const EmitCase kConstants[] = {
    {"-1", [] { EmitConstant(-1); }, ";0000 40"},
    {"0", [] { EmitConstant(0); }, ";0000 41"},
    {"62", [] { EmitConstant(62); }, ";0000 7F"},
    {"63", [] { EmitConstant(63); }, ";0000 24 3F"},
    {"-2", [] { EmitConstant(-2); }, ";0000 24 FE"},
    {"127", [] { EmitConstant(127); }, ";0000 24 7F"},
    {"-127", [] { EmitConstant(-127); }, ";0000 24 81"},
    {"-128", [] { EmitConstant(-128); }, ";0000 0B 80 FF"},
    {"128", [] { EmitConstant(128); }, ";0000 0B 80 00"},
    {"-32768", [] { EmitConstant(-32768); }, ";0000 0B 00 80"},
    {"32767", [] { EmitConstant(32767); }, ";0000 0B FF 7F"},
};
INSTANTIATE_TEST_SUITE_P(Constants, Emitter, testing::ValuesIn(kConstants));

// The short jump 23 holds the distance from its own address back to the target, 0 to 255. At
// 0x105, target 6 is 0xFF bytes back and fits, while target 5 is 0x100 back and needs the
// three-byte form. The first case starts at 0xFF so that address 0 would be within reach; it still
// gets the long form, since the fix-up needs a whole address word to fill in.
const EmitCase kJumps[] = {
    {.name = "target 0 is left for a fix-up",
     .calls = [] { EmitJump(0); }, .zrc = ";00FF 07*0000", .setup = {.start = 0xFF}},
    {.name = "255 bytes back",
     .calls = [] { EmitJump(0x0006); }, .zrc = ";0105 23FF", .setup = {.start = 0x105}},
    {.name = "256 bytes back",
     .calls = [] { EmitJump(0x0005); }, .zrc = ";0105 07*0005", .setup = {.start = 0x105}},
    {.name = "to itself",
     .calls = [] { EmitJump(0x0105); }, .zrc = ";0105 2300", .setup = {.start = 0x105}},
    {.name = "forward to a known address",
     .calls = [] { EmitJump(0x0106); }, .zrc = ";0105 07*0106", .setup = {.start = 0x105}},
    {.name = "the short form does not depend on optimisation",
     .calls = [] { EmitJump(0x0006); }, .zrc = ";0105 23FF",
     .setup = {.optimize = false, .start = 0x105}},
};
INSTANTIATE_TEST_SUITE_P(Jumps, Emitter, testing::ValuesIn(kJumps));

// Load word, store word, load byte element, store byte element of one variable; with
// optimisation off, so that the store is not taken as an assignment to itself.
std::function<void()> Accesses(uint8_t level, uint8_t off) {
  // The four calls produce the four groups of each expected line in this order. Level and offset
  // are copied into the function, which runs after Accesses has returned.
  return [=] {
    EmitLoadWord(level, off);
    EmitStoreWord(level, off);
    EmitLoadByteElement(level, off);
    EmitStoreByteElement(level, off);
  };
}
constexpr EmitSetup MAIN = {.optimize = false};
// At level 2 a variable of level 2 is the procedure's own, and one of level 0 is global.
constexpr EmitSetup PROC = {.optimize = false, .level = 2};
// At level 4 a variable of level 2 belongs to an enclosing procedure, which has no short form.
constexpr EmitSetup NESTED = {.optimize = false, .level = 4};
// Same level as PROC, so that any difference in the code comes from the missing frame alone.
constexpr EmitSetup FRAMELESS = {.optimize = false, .level = 2, .frameless = true};

// In the main program each global offset has a short form. Inside a procedure the parity of the
// offset tells the two areas apart: even means the procedure's own variable, odd a global. So
// local 4 is 84, but local 3 needs the long 01 02 03, and global 6 needs 01 00 06. Without a frame
// the even short forms are not used either. LODS carries the offset in the opcode, 0x80 + offset,
// and therefore ends at 7F; the two-byte forms go on to larger offsets.
const EmitCase kAccess[] = {
    {"global odd offset", Accesses(0, 5), ";0000 85 3C05 2205 3D05", MAIN},
    {"global even offset in the main program", Accesses(0, 6), ";0000 86 3C06 2206 3D06", MAIN},
    {"LODS reaches 7F", Accesses(0, 0x7F), ";0000 FF 3C7F 227F 3D7F", MAIN},
    {"LODS stops at 7F, the byte forms do not",
     Accesses(0, 0x81), ";0000 010081 3C81 2281 3D81", MAIN},
    {"local even offset", Accesses(2, 4), ";0000 84 3C04 2204 3D04", PROC},
    {"local even offset 7E", Accesses(2, 0x7E), ";0000 FE 3C7E 227E 3D7E", PROC},
    {"local even offset 80", Accesses(2, 0x80), ";0000 010280 3C80 2280 3D80", PROC},
    {"local odd offset", Accesses(2, 3), ";0000 010203 030203 020203 040203", PROC},
    {"global even offset from a procedure",
     Accesses(0, 6), ";0000 010006 030006 020006 040006", PROC},
    {"global odd offset from a procedure", Accesses(0, 7), ";0000 87 3C07 2207 3D07", PROC},
    {"outer procedure's variable", Accesses(2, 4), ";0000 010204 030204 020204 040204", NESTED},
    {"frameless procedure's even offset",
     Accesses(2, 4), ";0000 010204 030204 020204 040204", FRAMELESS},
    {"global odd offset from a frameless procedure",
     Accesses(0, 5), ";0000 85 3C05 2205 3D05", FRAMELESS},
};
INSTANTIATE_TEST_SUITE_P(Access, Emitter, testing::ValuesIn(kAccess));

// The same calls with optimisation on and off: off, everything is written as asked.
struct PeepholeCase {
  std::string name;
  // Called twice, once for each setting, so it must not depend on anything left by its first call.
  std::function<void()> calls;
  // Instructions already written are not erased from the text. A replacement appears as a new
  // record at an earlier address, which overlays the old bytes on loading: in ";0000 43 44 ;0000
  // 46" the 5 replaces the 2 at address 0.
  std::string on;
  std::string off;
  // The block level while emitting. It matters where a short access is expected, since 84 means a
  // local variable only inside a procedure.
  uint16_t level = 0;
};
// GoogleTest finds this overload by its name and prints the case name for a failing parameter
// instead of the bytes of the struct.
void PrintTo(const PeepholeCase& c, std::ostream* os) { *os << c.name; }

class Peephole : public testing::TestWithParam<PeepholeCase> {};
// Both settings run in one test; the suffix added to the name shows which of them failed.
TEST_P(Peephole, OptimisedAndNot) {
  const PeepholeCase& c = GetParam();
  ExpectEmitCase({.name = c.name + ", optimised", .calls = c.calls, .zrc = c.on,
                  .setup = {.optimize = true, .level = c.level}});
  ExpectEmitCase({.name = c.name + ", not optimised", .calls = c.calls, .zrc = c.off,
                  .setup = {.optimize = false, .level = c.level}});
}

// Folding takes back both pushes and writes the result where the first one stood. Results keep 16
// bits: 300 * 300 is 0x15F90, so 0x5F90 remains. Comparisons give -1 (40) or 0 (41). Shifts use
// the low 8 bits of the count, so 257 shifts by 1, while 16 empties the word. A label between the
// pushes prevents folding, because a jump may arrive there with another left operand. A relocated
// address is no constant to fold, yet constants pushed after one still fold. For 5 + 0 the record
// at 0000 shows folding; the identity would have continued at 0001.
const PeepholeCase kFolding[] = {
    {"2 + 3 as a new record at the first push",
     [] { Emit(ENTER, 0, 7, FORM_BYTE); EmitConstant(2); EmitConstant(3); Op(ADD); },
     ";0000 0907 43 44 ;0002 46", ";0000 0907 43 44 0D"},
    {"32767 + 1 wraps", Binary(32767, 1, ADD), ";0000 0BFF7F 42 ;0000 0B0080",
     ";0000 0BFF7F 42 0D"},
    {"5 - 7", Binary(5, 7, SUB), ";0000 46 48 ;0000 24FE", ";0000 46 48 0E"},
    {"-32768 - 1 wraps", Binary(-32768, 1, SUB), ";0000 0B0080 42 ;0000 0BFF7F",
     ";0000 0B0080 42 0E"},
    {"300 * 300 keeps the low 16 bits", Binary(300, 300, MUL), ";0000 0B2C01 0B2C01 ;0000 0B905F",
     ";0000 0B2C01 0B2C01 0F"},
    {"-3 * 5", Binary(-3, 5, MUL), ";0000 24FD 46 ;0000 24F1", ";0000 24FD 46 0F"},
    {"4 = 4", Binary(4, 4, EQ), ";0000 45 45 ;0000 40", ";0000 45 45 12"},
    {"4 # 4", Binary(4, 4, NE), ";0000 45 45 ;0000 41", ";0000 45 45 13"},
    {"-1 >= 1 is signed", Binary(-1, 1, GE), ";0000 40 42 ;0000 41", ";0000 40 42 14"},
    {"1 > -1 is signed", Binary(1, -1, GT), ";0000 42 40 ;0000 40", ";0000 42 40 15"},
    {"-32768 <= 32767", Binary(-32768, 32767, LE), ";0000 0B0080 0BFF7F ;0000 40",
     ";0000 0B0080 0BFF7F 16"},
    {"3 < 3", Binary(3, 3, LT), ";0000 44 44 ;0000 41", ";0000 44 44 17"},
    {"5 ! 10", Binary(5, 10, OR), ";0000 46 4B ;0000 50", ";0000 46 4B 1A"},
    {"12 & 10", Binary(12, 10, AND), ";0000 4D 4B ;0000 49", ";0000 4D 4B 1B"},
    {"12 | 10", Binary(12, 10, XOR), ";0000 4D 4B ;0000 47", ";0000 4D 4B 1D"},
    {"1 << 15", Binary(1, 15, SHL), ";0000 42 50 ;0000 0B0080", ";0000 42 50 3E"},
    {"1 << 16 is 0", Binary(1, 16, SHL), ";0000 42 51 ;0000 41", ";0000 42 51 3E"},
    {"1 << 257 counts the low 8 bits", Binary(1, 257, SHL), ";0000 42 0B0101 ;0000 43",
     ";0000 42 0B0101 3E"},
    {"-1 >> 1 is logical", Binary(-1, 1, SHR), ";0000 40 42 ;0000 0BFF7F", ";0000 40 42 3F"},
    {"-32768 >> 15", Binary(-32768, 15, SHR), ";0000 0B0080 50 ;0000 42", ";0000 0B0080 50 3F"},
    {"-32768 >> 16 is 0", Binary(-32768, 16, SHR), ";0000 0B0080 51 ;0000 41",
     ";0000 0B0080 51 3F"},
    {"division is never folded", Binary(7, 2, DIV), ";0000 48 43 10", ";0000 48 43 10"},
    {"a folded constant folds again",
     [] { EmitConstant(1); EmitConstant(2); Op(ADD); EmitConstant(3); Op(ADD); },
     ";0000 42 43 ;0000 44 44 ;0000 47", ";0000 42 43 0D 44 0D"},
    {"folding comes before the identity of 0", Binary(5, 0, ADD), ";0000 46 41 ;0000 46",
     ";0000 46 41 0D"},
    {"a variable and a constant", [] { LoadX(); EmitConstant(3); Op(ADD); }, ";0000 85 44 0D",
     ";0000 85 44 0D"},
    {"a label between the constants", [] { EmitConstant(2); MarkLabel(); EmitConstant(3); Op(ADD); },
     ";0000 43 44 0D", ";0000 43 44 0D"},
    {"a table address plus a constant", [] { PushTable(); EmitConstant(3); Op(ADD); },
     ";0000 0B*0002 44 0D", ";0000 0B*0002 44 0D"},
    {"a constant plus a table address", [] { EmitConstant(3); PushTable(); Op(ADD); },
     ";0000 44 0B*0002 0D", ";0000 44 0B*0002 0D"},
    {"the relocation mark moves with the instructions",
     [] { PushTable(); EmitConstant(300); EmitConstant(400); Op(ADD); },
     ";0000 0B*0002 0B2C01 0B9001 ;0003 0BBC02", ";0000 0B*0002 0B2C01 0B9001 0D"},
    {"a table address negated", [] { PushTable(); Op(NEG); }, ";0000 0B*0002 11",
     ";0000 0B*0002 11"},
    {"a table address as a condition", [] { PushTable(); Emit(JPF, 0, 0, FORM_ADDRESS); },
     ";0000 0B*0002 08*0000", ";0000 0B*0002 08*0000"},
};
INSTANTIATE_TEST_SUITE_P(Folding, Peephole, testing::ValuesIn(kFolding));

// X op constant, then RET to show where the next instruction goes.
std::function<void()> WithX(int16_t n, uint8_t op) {
  return [=] { LoadX(); EmitConstant(n); Op(op); Op(RET); };
}

// When the right operand leaves X unchanged, its push and the operator both disappear: after X + 0
// the RET goes to address 1, over the 41. XOR with -1 flips every bit and becomes NOT, which is
// then treated like any emitted NOT and can cancel with a following one. The last four rows fix
// cases that are left alone, among them 0 - X, where the constant is on the left.
const PeepholeCase kIdentities[] = {
    {"X + 0", WithX(0, ADD), ";0000 85 41 ;0001 06", ";0000 85 41 0D 06"},
    {"X - 0", WithX(0, SUB), ";0000 85 41 ;0001 06", ";0000 85 41 0E 06"},
    {"X ! 0", WithX(0, OR), ";0000 85 41 ;0001 06", ";0000 85 41 1A 06"},
    {"X | 0", WithX(0, XOR), ";0000 85 41 ;0001 06", ";0000 85 41 1D 06"},
    {"element 0", WithX(0, IDXA), ";0000 85 41 ;0001 06", ";0000 85 41 1E 06"},
    {"X << 0", WithX(0, SHL), ";0000 85 41 ;0001 06", ";0000 85 41 3E 06"},
    {"X >> 0", WithX(0, SHR), ";0000 85 41 ;0001 06", ";0000 85 41 3F 06"},
    {"X * 1", WithX(1, MUL), ";0000 85 42 ;0001 06", ";0000 85 42 0F 06"},
    {"X & -1", WithX(-1, AND), ";0000 85 40 ;0001 06", ";0000 85 40 1B 06"},
    {"X | -1 is NOT", WithX(-1, XOR), ";0000 85 40 ;0001 1C 06", ";0000 85 40 1D 06"},
    {"the NOT of X | -1 passes the stage again",
     [] { LoadX(); EmitConstant(-1); Op(XOR); Op(NOT); Op(RET); },
     ";0000 85 40 ;0001 1C ;0001 06", ";0000 85 40 1D 1C 06"},
    {"X * 0 stays", WithX(0, MUL), ";0000 85 41 0F 06", ";0000 85 41 0F 06"},
    {"X ! -1 stays", WithX(-1, OR), ";0000 85 40 1A 06", ";0000 85 40 1A 06"},
    {"X * -1 stays", WithX(-1, MUL), ";0000 85 40 0F 06", ";0000 85 40 0F 06"},
    {"0 - X stays", [] { EmitConstant(0); LoadX(); Op(SUB); }, ";0000 41 85 0E", ";0000 41 85 0E"},
};
INSTANTIATE_TEST_SUITE_P(Identities, Peephole, testing::ValuesIn(kIdentities));

// A loop top at 2, behind the frame's ENTER, and a condition X op constant.
std::function<void()> UntilConstant(int16_t n) {
  // ENTER occupies 0 and 1, so the label and LoadX are at 2 and the constant is at 3. JPF targets
  // that label, and RET shows whether the code after the loop is still reached.
  return [=] {
    Emit(ENTER, 0, 7, FORM_BYTE);
    MarkLabel();
    LoadX();
    EmitConstant(n);
    Emit(JPF, 0, 2, FORM_ADDRESS);
    Op(RET);
  };
}

// A false constant turns JPF into a plain jump from address 3 to 2, written 23 01, and the RET
// behind it is dropped as unreachable. Any non-zero constant tested here counts as true, the even
// 100 included, and JPF disappears with its push. JSR followed by RTS can be a jump, because the
// called routine's own RTS then returns to the outer caller; the distance picks the form, so from
// 3 to 1 it is 23 02. NOT 127 is -128 and so needs the word form.
const PeepholeCase kPairs[] = {
    {"JPF after 0 jumps back", UntilConstant(0), ";0000 0907 85 41 ;0003 2301",
     ";0000 0907 85 41 08*0002 06"},
    {"JPF after 1 vanishes", UntilConstant(1), ";0000 0907 85 42 ;0003 06",
     ";0000 0907 85 42 08*0002 06"},
    {"JPF after a byte constant vanishes", UntilConstant(100), ";0000 0907 85 2464 ;0003 06",
     ";0000 0907 85 2464 08*0002 06"},
    {"JPF after a variable stays", [] { LoadX(); Emit(JPF, 0, 0, FORM_ADDRESS); },
     ";0000 85 08*0000", ";0000 85 08*0000"},
    {"- - X", [] { LoadX(); Op(NEG); Op(NEG); Op(RET); }, ";0000 85 11 ;0001 06",
     ";0000 85 11 11 06"},
    {"- - - X", [] { LoadX(); Op(NEG); Op(NEG); Op(NEG); }, ";0000 85 11 ;0001 11",
     ";0000 85 11 11 11"},
    {"-(5)", [] { EmitConstant(5); Op(NEG); }, ";0000 46 ;0000 24FB", ";0000 46 11"},
    {"-(1)", [] { EmitConstant(1); Op(NEG); }, ";0000 42 ;0000 40", ";0000 42 11"},
    {"-(-32768) wraps", [] { EmitConstant(-32768); Op(NEG); }, ";0000 0B0080 ;0000 0B0080",
     ";0000 0B0080 11"},
    {"not not X", [] { LoadX(); Op(NOT); Op(NOT); Op(RET); }, ";0000 85 1C ;0001 06",
     ";0000 85 1C 1C 06"},
    {"not 0", [] { EmitConstant(0); Op(NOT); }, ";0000 41 ;0000 40", ";0000 41 1C"},
    {"not 127", [] { EmitConstant(127); Op(NOT); }, ";0000 247F ;0000 0B80FF", ";0000 247F 1C"},
    {"NEG then NOT stay", [] { LoadX(); Op(NEG); Op(NOT); }, ";0000 85 11 1C", ";0000 85 11 1C"},
    {"a call and its return become a jump forward",
     [] { MarkLabel(); Emit(JSR, 0, 2, FORM_ADDRESS); Op(RTS); },
     ";0000 26*0002 ;0000 07*0002", ";0000 26*0002 27"},
    {"a call and its return become a short jump back",
     [] { Op(ADD); Op(ADD); Op(ADD); Emit(JSR, 0, 1, FORM_ADDRESS); Op(RTS); },
     ";0000 0D0D0D 26*0001 ;0003 2302", ";0000 0D0D0D 26*0001 27"},
    {"X := X", [] { LoadX(); EmitStoreWord(0, 5); Op(RET); }, ";0000 85 ;0000 06",
     ";0000 85 3C05 06"},
    {"X := Y", [] { LoadX(); EmitStoreWord(0, 7); }, ";0000 85 3C07", ";0000 85 3C07"},
    {"a local assigned to itself", [] { EmitLoadWord(2, 4); EmitStoreWord(2, 4); Op(RET); },
     ";0000 84 ;0000 06", ";0000 84 3C04 06", 2},
};
INSTANTIATE_TEST_SUITE_P(Pairs, Peephole, testing::ValuesIn(kPairs));

// After an unconditional transfer nothing is written until a label.
std::function<void()> AfterTransfer(const std::function<void()>& transfer) {
  // The parameter refers to a temporary made in the table's initialiser, so the capture has to
  // copy the function; a captured reference would dangle by the time the test runs.
  return [=] {
    transfer();
    Op(ADD);
    EmitConstant(1);
    Op(SUB);
    EmitJump(0);
    MarkLabel();
    Op(NOT);
  };
}

// With optimisation on, everything from ADD to the second jump is dropped and the label makes NOT
// the next byte written. No new record starts, since nothing already written is taken back. JSR
// does not count as a transfer, because control returns to the instruction after it.
const PeepholeCase kUnreachable[] = {
    {"after EXIT", AfterTransfer([] { Op(EXIT); }), ";0000 00 1C",
     ";0000 00 0D 42 0E 07*0000 1C"},
    {"after RET", AfterTransfer([] { Op(RET); }), ";0000 06 1C", ";0000 06 0D 42 0E 07*0000 1C"},
    {"after JMP", AfterTransfer([] { EmitJump(0); }), ";0000 07*0000 1C",
     ";0000 07*0000 0D 42 0E 07*0000 1C"},
    {"after JMPB", AfterTransfer([] { Emit(JMPB, 0, 5, FORM_BYTE); }), ";0000 2305 1C",
     ";0000 2305 0D 42 0E 07*0000 1C"},
    {"after RTS", AfterTransfer([] { Op(RTS); }), ";0000 27 1C", ";0000 27 0D 42 0E 07*0000 1C"},
    {"a call is no transfer", [] { Emit(JSR, 0, 2, FORM_ADDRESS); Op(ADD); }, ";0000 26*0002 0D",
     ";0000 26*0002 0D"},
};
INSTANTIATE_TEST_SUITE_P(Unreachable, Peephole, testing::ValuesIn(kUnreachable));

// The first run ends after a RET, where code is being dropped, and has pushed a relocated address.
// If the unreachable state survived, the second run would write nothing.
TEST(EmitterState, EachRunStartsAfresh) {
  RunEmitCalls([] { PushTable(); Op(RET); });
  // The expected 46 relies on the default setup having optimisation on: 2 + 3 is folded to 5 at
  // address 0.
  EmitRun run = RunEmitCalls(Binary(2, 3, ADD));
  EXPECT_EQ(Visible(run.zrc), Visible(ZrcLines(";0000 43 44 ;0000 46")));
}

// Every row of the opcode table against the bytes Emit writes with the row's form,
// without optimisation: the bytes read back as one instruction of the row's size, and
// the decoder finds in them the level and value that were emitted. FORNEXT's FORTEST
// address follows it as the loop compiler writes it. The 64 opcodes below PUSHS, and
// the first and last opcode of the PUSHS and LODS ranges.
constexpr uint16_t EMIT_START = 0x0100;
constexpr uint8_t EMIT_LEVEL = 0x44;  // for CALL: body level 4, 4 argument bytes
// The two bytes differ and neither is zero, so a swapped word or a lost high byte shows up.
// Operands of one byte keep only 06.
constexpr uint16_t EMIT_VALUE = 0x0106;
// Different from EMIT_VALUE, so that the address after FORNEXT cannot be confused with the value
// passed to Emit.
constexpr uint16_t FORTEST_ADDRESS = 0x0234;

// The decoder's operand kind selects the fields to compare, since one emitted value lands in
// different fields: in word for an address, in offset for a variable, in count for a counted
// operand. For the two ranges whose operand is inside the opcode, the expectation comes from the
// opcode and the emitted value plays no part.
void ExpectDecodedOperands(const Instruction& in) {
  uint8_t low = EMIT_VALUE & 0xFF;
  switch (in.operands) {
    case OPERANDS_NONE: break;
    case OPERANDS_COUNT: EXPECT_EQ(in.count, low); break;
    case OPERANDS_SHORT_OFFSET: EXPECT_EQ(in.offset, low); break;
    case OPERANDS_SIGNED_BYTE: EXPECT_EQ(in.word, low); break;
    case OPERANDS_BACK:
      EXPECT_EQ(in.count, low);
      // The decoder turns the distance into a target: 0x100 - 6 is 0xFA.
      EXPECT_EQ(in.word, EMIT_START - low);
      break;
    case OPERANDS_VARIABLE:
      EXPECT_EQ(in.level, EMIT_LEVEL);
      EXPECT_EQ(in.offset, low);
      break;
    case OPERANDS_ADDRESS: case OPERANDS_WORD: case OPERANDS_EXTERNAL: EXPECT_EQ(in.word, EMIT_VALUE); break;
    case OPERANDS_CALL:
      EXPECT_EQ(in.level, 4);
      EXPECT_EQ(in.count, 4);
      EXPECT_EQ(in.word, EMIT_VALUE);
      break;
    case OPERANDS_FOR_NEXT:
      EXPECT_EQ(in.level, EMIT_LEVEL);
      EXPECT_EQ(in.offset, low);
      EXPECT_EQ(in.word, FORTEST_ADDRESS);
      break;
    case OPERANDS_REAL: EXPECT_EQ(in.word, 0x4081); break;  // the first two bytes of 2.0
    // The cast reads the word as signed: opcode 0x40 decodes to 0xFFFF, which has to compare equal
    // to -1. At the other end 0x7F gives 62.
    case OPERANDS_CONSTANT_IN_OP: EXPECT_EQ(static_cast<int16_t>(in.word), in.op - 0x41); break;
    // Opcode 0x80 stands for offset 0 and 0xFF for 0x7F.
    case OPERANDS_OFFSET_IN_OP: EXPECT_EQ(in.offset, in.op - 0x80); break;
  }
}

class OpcodeRow : public testing::TestWithParam<int> {};
TEST_P(OpcodeRow, IsTheBytesEmitWrites) {
  uint8_t op = static_cast<uint8_t>(GetParam());
  EmitRun run = RunEmitCalls(
      [op] {
        const uint8_t two[REAL_BYTES] = {0x81, 0x40, 0x00, 0x00, 0x00};
        std::memcpy(RealLit, two, REAL_BYTES);
        // Without a form argument Emit uses the one in the opcode's table row, which is what this
        // test checks.
        Emit(op, EMIT_LEVEL, EMIT_VALUE);
        // Emit writes only the level and offset of FORNEXT. The address word is added here, and
        // the decoded size has to include it or the location counter check below fails.
        if (op == FORNEXT) WriteRelocWord(FORTEST_ADDRESS);
      },
      {.optimize = false, .start = EMIT_START});
  ASSERT_EQ(run.status, 0);
  // The emitted text has no end mark, so "$" is added before reading it back. The string must stay
  // alive until ReadZrc is done, because the source is given a pointer into it.
  std::string text = run.zrc + "$";
  ZrcSource source = ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<uint32_t>(text.size()));
  auto image = std::make_unique<ZrcImage>();
  ASSERT_EQ(ReadZrc(source, 0, *image), ZRC_OK);
  // The address is passed along with the bytes because the target of a backward jump is computed
  // from it.
  Instruction in = DecodeInstruction(image->bytes + EMIT_START, EMIT_START);
  EXPECT_EQ(in.op, op);
  EXPECT_EQ(run.locationCounter, EMIT_START + in.size) << in.mnemonic;
  // The length is one more than the address after the instruction: a one-byte opcode at 0x100
  // leaves the counter at 0x101 and gives 0x102.
  EXPECT_EQ(image->length, EMIT_START + in.size + 1u) << in.mnemonic;
  ExpectDecodedOperands(in);
}
std::vector<int> OpcodeRowsToEmit() {
  std::vector<int> ops;
  // EXIT is opcode 0 and PUSHS is 0x40, so the loop covers the 64 opcodes below PUSHS and the
  // first of its range.
  for (int op = EXIT; op <= PUSHS; ++op) ops.push_back(op);
  // int{LODS} gives the list a single element type, without which the loop could not deduce it.
  for (int op : {0x7F, int{LODS}, 0xFF}) ops.push_back(op);
  return ops;
}
INSTANTIATE_TEST_SUITE_P(EveryRow, OpcodeRow, testing::ValuesIn(OpcodeRowsToEmit()),
                         [](const testing::TestParamInfo<int>& row) {
                           // Test names must be unique and made of letters, digits and
                           // underscores. The PUSHS and LODS ranges each supply two opcodes, so
                           // the number is appended to tell them apart.
                           return std::string(OpcodeDescription(static_cast<uint8_t>(row.param)).mnemonic) +
                                  "_" + std::to_string(row.param);
                         });

}  // namespace
