// The symbol table: five parallel tables of 1000 entries in declaration order, 256 hash
// chains through them (newest entry first, so the innermost declaration is found), and
// the real-constant table that named real constants refer to.
#include "compiler/names/symbol_table.h"

#include <cstring>

#include "compiler/driver/error_report.h"
#include "compiler/lexer/scanner.h"

uint16_t NameCount = 0;
char SymbolNames[16 * NAME_CAPACITY];
uint8_t SymbolKinds[NAME_CAPACITY];
uint8_t SymbolLevels[NAME_CAPACITY];
uint16_t SymbolValues[NAME_CAPACITY];
int16_t SymbolLinks[NAME_CAPACITY];
int16_t HashHeads[HASH_HEAD_COUNT];

uint8_t RealConstTable[REAL_CONST_CAPACITY][8];
uint16_t RealConstCount = 0;

uint16_t CurrentLevel = 0;

uint8_t FoundKind = SK_NONE;
uint8_t FoundLevel = 0;
uint16_t FoundValue = 0;
uint16_t FoundIndex = 0;

namespace {

constexpr uint16_t LAST_SLOT = NAME_CAPACITY - 1;

NameObservers Observers;

// Character k of entry n lives in row k: the name table is 16 rows of 1000.
char& NameChar(uint16_t n, int k) { return SymbolNames[n + NAME_CAPACITY * k]; }

bool EntryMatchesCurrentName(uint16_t n) {
  for (int k = 0; k < NAME_LENGTH; ++k) {
    if (NameChar(n, k) != NameBuf[k]) return false;
  }
  return true;
}

// The same sum as the scanner's: all 16 characters, trailing blanks included.
uint8_t StoredNameHash(uint16_t n) {
  unsigned sum = 0;
  for (int k = 0; k < NAME_LENGTH; ++k) sum += static_cast<uint8_t>(NameChar(n, k));
  return static_cast<uint8_t>(sum % HASH_HEAD_COUNT);
}

// Takes entry n out of its chain; used for the last slot, which is always the newest
// entry and so the head of its chain, but walked in general to keep the chain sound.
void UnlinkEntry(uint16_t n) {
  int16_t* link = &HashHeads[StoredNameHash(n)];
  while (*link != -1) {
    if (*link == static_cast<int16_t>(n)) {
      *link = SymbolLinks[n];
      return;
    }
    link = &SymbolLinks[*link];
  }
}

}  // namespace

void LookupName() {
  for (int16_t n = HashHeads[NameHash % HASH_HEAD_COUNT]; n != -1; n = SymbolLinks[n]) {
    uint16_t index = static_cast<uint16_t>(n);
    if (EntryMatchesCurrentName(index)) {
      FoundKind = SymbolKinds[index];
      FoundLevel = SymbolLevels[index];
      FoundValue = SymbolValues[index];
      FoundIndex = index;
      if (Observers.used != nullptr) Observers.used(index);
      return;
    }
  }
  FoundKind = SK_NONE;
}

uint16_t EnterName(uint8_t kind, uint8_t level, uint16_t value) {
  LookupDeclaredName();
  if (FoundKind != SK_NONE && FoundLevel == CurrentLevel) ReportError(11);
  if (NameCount >= NAME_CAPACITY) {
    ReportError(3);
    UnlinkEntry(LAST_SLOT);
    NameCount = LAST_SLOT;
  }
  uint16_t slot = NameCount;
  for (int k = 0; k < NAME_LENGTH; ++k) NameChar(slot, k) = NameBuf[k];
  SymbolKinds[slot] = kind;
  SymbolLevels[slot] = level;
  SymbolValues[slot] = value;
  uint8_t hash = static_cast<uint8_t>(NameHash % HASH_HEAD_COUNT);
  SymbolLinks[slot] = HashHeads[hash];
  HashHeads[hash] = static_cast<int16_t>(slot);
  NameCount = static_cast<uint16_t>(slot + 1);
  if (Observers.entered != nullptr) Observers.entered(slot);
  return slot;
}

// Entries go in the reverse order of their entry, so each is the head of its chain.
void ReleaseNames(uint16_t mark) {
  if (Observers.releasing != nullptr) Observers.releasing(mark);
  while (NameCount > mark) {
    --NameCount;
    HashHeads[StoredNameHash(NameCount)] = SymbolLinks[NameCount];
  }
}

void LookupDeclaredName() {
  auto used = Observers.used;
  Observers.used = nullptr;
  LookupName();
  Observers.used = used;
}

void SetNameObservers(const NameObservers& observers) { Observers = observers; }

void SetSymbolKind(uint16_t index, uint8_t kind) { SymbolKinds[index] = kind; }

void SetSymbolValue(uint16_t index, uint16_t value) { SymbolValues[index] = value; }

uint16_t EnterRealConstant(const uint8_t real[8]) {
  if (RealConstCount >= REAL_CONST_CAPACITY) {
    ReportError(2);
    RealConstCount = REAL_CONST_CAPACITY - 1;
  }
  std::memcpy(RealConstTable[RealConstCount], real, sizeof RealConstTable[0]);
  return RealConstCount++;
}

void ReleaseRealConstants(uint16_t mark) { RealConstCount = mark; }

void SetCurrentLevel(uint16_t level) { CurrentLevel = level; }

void ResetSymbolTable() {
  CurrentLevel = 0;
  NameCount = 0;
  RealConstCount = 0;
  for (int16_t& head : HashHeads) head = -1;
  FoundKind = SK_NONE;
  FoundLevel = 0;
  FoundValue = 0;
  FoundIndex = 0;
  Observers = NameObservers{};
}
