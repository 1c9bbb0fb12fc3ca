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

// For an embedding that maps code to source (the debug information): told of every
// string and table written into the code, with its first address and the address
// after it. nullptr unless set after the reset (ResetExpressions).
enum DataKind : uint8_t { DATA_STRING, DATA_PACKED_STRING, DATA_INT_TABLE, DATA_REAL_TABLE };
using DataObserver = void (*)(DataKind kind, uint16_t start, uint16_t end);
void SetDataObserver(DataObserver observer);
void ResetConstants();
