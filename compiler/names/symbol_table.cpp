// The symbol table: five parallel tables of 1000 entries in declaration order, 256 hash
// chains through them (newest entry first, so the innermost declaration is found), and
// the real-constant table that named real constants refer to.
#include "compiler/names/symbol_table.h"

#include <cstring>

#include "compiler/driver/error_report.h"
#include "compiler/lexer/scanner.h"

uint16_t NameCount = 0;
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

static_assert(NAME_LENGTH == 16, "a name is two 64-bit words");

constexpr uint16_t LAST_SLOT = NAME_CAPACITY - 1;

NameObservers Observers;

// The two halves of a name, characters 0 to 7 and 8 to 15.
struct NameWords {
  uint64_t low;
  uint64_t high;
};

// Each entry's name, read as two words so that a lookup compares it whole.
alignas(8) char StoredNames[NAME_CAPACITY][NAME_LENGTH];

NameWords WordsOf(const char* name) {
  NameWords words;
  std::memcpy(&words.low, name, 8);
  std::memcpy(&words.high, name + 8, 8);
  return words;
}

// The chain that each entry was linked into: the NameHash of its name when it was
// entered, kept so that releasing an entry needs no sum of its characters.
uint8_t StoredChains[NAME_CAPACITY];

uint8_t ChainOf(uint16_t n) { return StoredChains[n]; }

// Takes entry n out of its chain; used for the last slot, which is always the newest
// entry and so the head of its chain, but walked in general to keep the chain sound.
void UnlinkEntry(uint16_t n) {
  int16_t* link = &HashHeads[ChainOf(n)];
  while (*link != -1) {
    if (*link == static_cast<int16_t>(n)) {
      *link = SymbolLinks[n];
      return;
    }
    link = &SymbolLinks[*link];
  }
}

}  // namespace

std::string_view SymbolName(uint16_t index) { return {StoredNames[index], NAME_LENGTH}; }

void LookupName() {
  const NameWords current = WordsOf(NameBuf);
  for (int16_t n = HashHeads[NameHash]; n != -1; n = SymbolLinks[n]) {
    uint16_t index = static_cast<uint16_t>(n);
    const NameWords stored = WordsOf(StoredNames[index]);
    if (stored.low == current.low && stored.high == current.high) {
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
  if (FoundKind != SK_NONE && FoundLevel == CurrentLevel) ReportError(ERR_NAME_ALREADY_DECLARED);
  if (NameCount >= NAME_CAPACITY) {
    ReportError(ERR_TOO_MANY_NAMES);
    UnlinkEntry(LAST_SLOT);
    NameCount = LAST_SLOT;
  }
  uint16_t slot = NameCount;
  std::memcpy(StoredNames[slot], NameBuf, NAME_LENGTH);
  SymbolKinds[slot] = kind;
  SymbolLevels[slot] = level;
  SymbolValues[slot] = value;
  SymbolLinks[slot] = HashHeads[NameHash];
  HashHeads[NameHash] = static_cast<int16_t>(slot);
  StoredChains[slot] = static_cast<uint8_t>(NameHash);
  NameCount = static_cast<uint16_t>(slot + 1);
  if (Observers.entered != nullptr) Observers.entered(slot);
  return slot;
}

// Entries go in the reverse order of their entry, so each is the head of its chain.
void ReleaseNames(uint16_t mark) {
  if (Observers.releasing != nullptr) Observers.releasing(mark);
  while (NameCount > mark) {
    --NameCount;
    HashHeads[ChainOf(NameCount)] = SymbolLinks[NameCount];
  }
}

void LookupDeclaredName() {
  auto used = Observers.used;
  Observers.used = nullptr;
  LookupName();
  Observers.used = used;
}

void SetNameObservers(const NameObservers& observers) {
  Observers = observers;
  KeepNamePlaces(observers.entered != nullptr || observers.used != nullptr ||
                 observers.releasing != nullptr);
}

void SetSymbolKind(uint16_t index, uint8_t kind) { SymbolKinds[index] = kind; }

void SetSymbolValue(uint16_t index, uint16_t value) { SymbolValues[index] = value; }

uint16_t EnterRealConstant(const uint8_t real[8]) {
  if (RealConstCount >= REAL_CONST_CAPACITY) {
    ReportError(ERR_TOO_MANY_REAL_CONSTANT_NAMES);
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
