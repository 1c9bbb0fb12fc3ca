#include "compiler/codegen/zrc_writer.h"
uint16_t LocationCounter = 0;
int32_t RecordEnd = -1;
void WriteHexByte(uint16_t) {}
void WriteHexWord(uint16_t) {}
void StartRecord() {}
void WriteFixUp(uint16_t) {}
void WriteDataByte(uint8_t) {}
void WriteRelocWord(uint16_t) {}
void WriteLinkMark() {}
void WriteEndMark() {}
void AdvanceLocation(uint16_t n) { LocationCounter += n; }
void ResetZrcWriter() { LocationCounter = 0; RecordEnd = -1; }
