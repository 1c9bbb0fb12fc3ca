// The line counters of the open source files and the names they were opened by.
#include "compiler/driver/source_position.h"

SourcePositions Positions;

void BeginSourceFile(uint16_t source, const char* shownName) {
  Positions.next[source] = {1, 1, 0, 0, false};
  char* name = Positions.names[source];
  int length = 0;
  for (; shownName[length] != '\0' && length < SOURCE_NAME_SIZE - 1; ++length)
    name[length] = shownName[length];
  name[length] = '\0';
}

const char* SourceFileName(uint16_t source) { return Positions.names[source]; }

// Every place is the start of the main file until a file is read.
void ResetSourcePositions() {
  Positions = SourcePositions{};
  for (uint16_t source = 0; source < SOURCE_SLOTS; ++source) BeginSourceFile(source, "");
  Positions.current = Positions.consumed = Positions.tokenStart = {0, 1, 1, 0};
}
