/*
 * Answers every opcode with one shared record.
 */
#include "compiler/codegen/opcodes.h"
// Static, so the returned reference outlives the call.
const OpcodeInfo& OpcodeDescription(uint8_t) { static const OpcodeInfo none{"?", 1}; return none; }
