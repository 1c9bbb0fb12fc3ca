#include "compiler/names/symbol_table.h"
uint16_t NameCount = 0;
char SymbolNames[16 * NAME_CAPACITY];
uint8_t SymbolKinds[NAME_CAPACITY];
uint8_t SymbolLevels[NAME_CAPACITY];
uint16_t SymbolValues[NAME_CAPACITY];
int16_t SymbolLinks[NAME_CAPACITY];
int16_t HashHeads[HASH_HEAD_COUNT];
uint8_t RealConstTable[REAL_CONST_CAPACITY][8];
uint16_t RealConstCount = 0;
uint8_t FoundKind = SK_NONE, FoundLevel = 0;
uint16_t FoundValue = 0, FoundIndex = 0;
void LookupName() { FoundKind = SK_NONE; }
uint16_t EnterName(uint8_t, uint8_t, uint16_t) { return NameCount++; }
void ReleaseNames(uint16_t mark) { NameCount = mark; }
void ResetSymbolTable() { NameCount = 0; RealConstCount = 0; }
