// The symbol table: every declared name with its kind, level and value, found through
// 256 hash chains, and released at the end of the procedure that declared it.
#pragma once

#include <cstdint>
#include <string_view>

enum SymbolKind : uint8_t {
  SK_NONE = 0,  // never stored: FoundKind after a failed lookup
  SK_ADDR_VAR = 1,
  SK_INT_VAR = 3,
  SK_REAL_VAR = 4,
  SK_INT_CONST = 5,
  SK_REAL_CONST = 6,
  SK_PROC = 7,
  SK_REAL_PROC = 8,
  SK_FWD_PROC = 9,
  SK_REAL_FWD_PROC = 10,
  SK_FRAMELESS_PROC = 11,
  SK_REAL_FRAMELESS_PROC = 12,
  SK_INTRINSIC = 13,
  SK_REAL_INTRINSIC = 14,
  SK_EXTERNAL = 15,
  SK_REAL_EXTERNAL = 16,
};
// Odd kinds yield integers, even kinds reals.

constexpr uint16_t NAME_CAPACITY = 1000;
constexpr uint16_t HASH_HEAD_COUNT = 256;
constexpr uint16_t REAL_CONST_CAPACITY = 100;

extern uint16_t NameCount;
extern uint8_t SymbolKinds[NAME_CAPACITY];
extern uint8_t SymbolLevels[NAME_CAPACITY];
extern uint16_t SymbolValues[NAME_CAPACITY];
extern int16_t SymbolLinks[NAME_CAPACITY];
// Head of each chain, the newest live entry whose NameHash is its index, or -1.
extern int16_t HashHeads[HASH_HEAD_COUNT];

// The name of entry index as it was entered: 16 characters, padded with blanks.
std::string_view SymbolName(uint16_t index);

extern uint8_t RealConstTable[REAL_CONST_CAPACITY][8];
extern uint16_t RealConstCount;

// The static level of the names being declared: 0 for the main program, +2 per
// procedure nesting. Set by the block compiler.
extern uint16_t CurrentLevel;
void SetCurrentLevel(uint16_t level);

extern uint8_t FoundKind;
extern uint8_t FoundLevel;
extern uint16_t FoundValue;
extern uint16_t FoundIndex;

// Looks up NameBuf; absent: FoundKind = SK_NONE, the others unchanged.
void LookupName();
// Enters the current name (errors 11 and 3); returns the slot it used, which is 999
// after error 3.
uint16_t EnterName(uint8_t kind, uint8_t level, uint16_t value);
// Removes the entries from index mark on, newest first.
void ReleaseNames(uint16_t mark);
// LookupName for the name being declared (EnterName's own check, a procedure looking
// for the forward declaration it completes): no use of the name, so no observer hears.
void LookupDeclaredName();

// For an embedding that follows the names (the language server); each one nullptr
// unless set after ResetSymbolTable:
//   entered    EnterName has made the entry in this slot (after errors 11 and 3)
//   used       LookupName has found this entry for a use of the current name
//   releasing  ReleaseNames is about to remove the entries from mark on
struct NameObservers {
  void (*entered)(uint16_t slot);
  void (*used)(uint16_t index);
  void (*releasing)(uint16_t mark);
};
void SetNameObservers(const NameObservers& observers);

// A forward procedure completed, a procedure made frameless, a named constant given
// its value.
void SetSymbolKind(uint16_t index, uint8_t kind);
void SetSymbolValue(uint16_t index, uint16_t value);

// Keeps the real in the next slot of the real-constant table and returns the slot;
// error 2 when the table is full, and the last slot is used again.
uint16_t EnterRealConstant(const uint8_t real[8]);
// Gives back the slots from mark on (the end of the procedure that declared them).
void ReleaseRealConstants(uint16_t mark);

void ResetSymbolTable();
