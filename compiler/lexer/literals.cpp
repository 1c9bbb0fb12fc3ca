#include "compiler/lexer/literals.h"
uint8_t RealLit[8];
void ScanDecimalLiteral() {}
void ScanFractionLiteral() {}
void ScanHexLiteral() {}
void ScanCharLiteral() {}
void ConvertRealLit(double) {}
void NegateRealLit() {}
void ResetLiterals() {}
