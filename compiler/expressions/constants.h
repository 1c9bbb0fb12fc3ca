// Literals fixed at compile time: signed constants, plain and packed strings, tables.
#pragma once

#include <cstdint>

// Reads an optionally signed constant without emitting code; the value is left in
// TokenValue or RealLit, ExprType tells which, and the constant stays current.
void ReadConstant();
// Called with the opening quote current and CurChar on the body's first character;
// write the data at LocationCounter and return its address.
uint16_t CompileString();
uint16_t CompilePackedString();
// Called with "[" current; returns with the closing "]" current.
uint16_t CompileTable();
