// The host services that built-in routines (INTR n) and fixed addresses (CALLX w) are
// bound to, each with a fixed effect on the evaluation stack, and the bindings the user
// gave. Output goes to one stream, buffered, and is flushed before every read of input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

enum ServiceKind : uint8_t {
  SERVICE_UNBOUND = 0,
  SERVICE_NOP,
  SERVICE_PUTC,
  SERVICE_PUTDEC,
  SERVICE_PUTHEX,
  SERVICE_PUTS,
  SERVICE_PUTPACKED,
  SERVICE_PUTREAL,
  SERVICE_NEWLINE,
  SERVICE_GETC,
  SERVICE_GETDEC,
  SERVICE_DISCARD,
  SERVICE_UNKNOWN,  // a name outside the repertoire: SERVICE ERROR when it is called
};

struct ServiceBinding {
  ServiceKind kind = SERVICE_UNBOUND;
  uint16_t count = 0;  // the bytes that discard:N removes
};

constexpr int INTR_ROUTINES = 128;  // built-in routine numbers 0 to 127

struct ServiceState {
  ServiceBinding intr[INTR_ROUTINES];
  ServiceBinding ext[65536];
  uint32_t extFirst = 0, extEnd = 0;  // the addresses bound since the reset lie in between
  bool unboundNop = false;  // --unbound nop: an unbound call does nothing
  FILE* in = nullptr;
  FILE* out = nullptr;
  void (*beforeRead)() = nullptr;  // writes out the trace, so that it shows what led to a read
};
extern ServiceState Services;

// No binding, unbound calls are errors, and the streams given.
void ResetServices(FILE* in, FILE* out, void (*beforeRead)());

// Binds a fixed address; the reset clears only as much of the table as was bound.
void BindExternal(uint16_t address, ServiceBinding binding);

// The service a name stands for, without regard to case ("putc", "discard:4" ...).
ServiceBinding ServiceNamed(std::string_view name);

// Runs a bound service on the machine's stack and memory; the result is an error
// number or RUN_OK.
uint8_t RunService(const ServiceBinding& service);
