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

static_assert(NAME_LENGTH == 16, "a name is two 64-bit words");

constexpr uint16_t LAST_SLOT = NAME_CAPACITY - 1;

NameObservers Observers;

// Character k of entry n lives in row k: the name table is 16 rows of 1000.
char& NameChar(uint16_t n, int k) { return SymbolNames[n + NAME_CAPACITY * k]; }

// The two halves of a name, characters 0 to 7 and 8 to 15.
struct NameWords {
  uint64_t low;
  uint64_t high;
};

// Each entry's name once more, as two words, so that a lookup compares it whole.
NameWords StoredWords[NAME_CAPACITY];

NameWords WordsOf(const char* name) {
  NameWords words;
  std::memcpy(&words.low, name, 8);
  std::memcpy(&words.high, name + 8, 8);
  return words;
}

// The two halves are folded into one word, whose bits are then mixed so that each of
// them reaches the low byte, which picks the chain (shifts bring the high bits down,
// multiplications by odd constants carry every bit upward).
uint8_t BucketOf(NameWords words) {
  uint64_t h = words.low ^ (words.high * 0x9E3779B97F4A7C15u);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  return static_cast<uint8_t>(h);
}

// Takes entry n out of its chain; used for the last slot, which is always the newest
// entry and so the head of its chain, but walked in general to keep the chain sound.
void UnlinkEntry(uint16_t n) {
  int16_t* link = &HashHeads[BucketOf(StoredWords[n])];
  while (*link != -1) {
    if (*link == static_cast<int16_t>(n)) {
      *link = SymbolLinks[n];
      return;
    }
    link = &SymbolLinks[*link];
  }
}

}  // namespace

uint8_t NameBucket(const char name[16]) { return BucketOf(WordsOf(name)); }

void LookupName() {
  const NameWords current = WordsOf(NameBuf);
  for (int16_t n = HashHeads[BucketOf(current)]; n != -1; n = SymbolLinks[n]) {
    uint16_t index = static_cast<uint16_t>(n);
    const NameWords& stored = StoredWords[index];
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
  for (int k = 0; k < NAME_LENGTH; ++k) NameChar(slot, k) = NameBuf[k];
  StoredWords[slot] = WordsOf(NameBuf);
  SymbolKinds[slot] = kind;
  SymbolLevels[slot] = level;
  SymbolValues[slot] = value;
  uint8_t bucket = BucketOf(StoredWords[slot]);
  SymbolLinks[slot] = HashHeads[bucket];
  HashHeads[bucket] = static_cast<int16_t>(slot);
  NameCount = static_cast<uint16_t>(slot + 1);
  if (Observers.entered != nullptr) Observers.entered(slot);
  return slot;
}

// Entries go in the reverse order of their entry, so each is the head of its chain.
void ReleaseNames(uint16_t mark) {
  if (Observers.releasing != nullptr) Observers.releasing(mark);
  while (NameCount > mark) {
    --NameCount;
    HashHeads[BucketOf(StoredWords[NameCount])] = SymbolLinks[NameCount];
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
