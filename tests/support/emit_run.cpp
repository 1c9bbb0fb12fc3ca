// The in-process run behind the emitter and writer cases: the state that the compiler's
// body sets before its first block, a ZRC file in a scratch directory, and the checks.
#include "tests/support/emit_run.h"

#include <gtest/gtest.h>

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/compiler_main.h"
#include "compiler/driver/device_record.h"
#include "compiler/names/symbol_table.h"
#include "runtime/devices.h"
#include "runtime/files.h"
#include "tests/support/program_run.h"

namespace {

// RunInProcess takes a plain function pointer, which can capture nothing, so EmitBody gets its
// calls, setup and result through these three. They point at the arguments and the local of
// RunEmitCalls, so they hold only during one run and runs must not overlap.
const std::function<void()>* activeCalls = nullptr;
const EmitSetup* activeSetup = nullptr;
EmitRun* activeRun = nullptr;

void EmitBody() {
  ResetCompiler();
  SetDeviceRecordWord(DR_OPTIMIZE, activeSetup->optimize ? OPTIMIZE_ON : OPTIMIZE_OFF);
  SetCurrentLevel(activeSetup->level);
  SetFrameless(activeSetup->frameless);
  AdvanceLocation(activeSetup->start);
  int16_t handle = FileOpen("T.ZRC", 1);
  FileSelect(handle, 'O');
  OpenDevices();
  (*activeCalls)();
  activeRun->locationCounter = LocationCounter;
  WriteStagedOutput();  // the writer's last record, as the end mark would write it
  DevClose(DEV_FILE);
  FileClose(handle);
}

}  // namespace

EmitRun RunEmitCalls(const std::function<void()>& calls, const EmitSetup& setup) {
  ScratchDir dir;
  EmitRun run;
  activeCalls = &calls;
  activeSetup = &setup;
  activeRun = &run;
  ProgramRun program = RunInProcess(dir, EmitBody, "compiler", {}, "");
  run.status = program.status;
  run.console = program.console;
  // The test with count comes first because operator[] would insert an empty entry, and a missing
  // file would look like an empty one.
  run.zrc = program.files.count("T.ZRC") ? program.files["T.ZRC"] : "(no file)";
  return run;
}

void ExpectEmitCase(const EmitCase& c) {
  SCOPED_TRACE(c.name);
  EmitRun run = RunEmitCalls(c.calls, c.setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Visible(run.console), "");
  EXPECT_EQ(Visible(run.zrc), Visible(ZrcLines(c.zrc)));
  if (c.locationCounter >= 0) {
    EXPECT_EQ(run.locationCounter, c.locationCounter) << "LocationCounter";
  }
}
