// zrcdbg driven by VS Code's own debug adapter test client: programs compiled with
// --debug-info (optimised and not), breakpoints, steps across nested procedures and
// recursion, the values at each stop against what the program itself writes, a data
// breakpoint, a runtime error, the step limit, pause and terminate, and requests out of
// order. ZRCDBG and COMPILER name the programs under test.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import testSupport from '@vscode/debugadapter-testsupport';

const { DebugClient } = testSupport;
const ZRCDBG = process.env.ZRCDBG;
const COMPILER = process.env.COMPILER;

// Factorials by recursion, a procedure with a nested one, a table and the output
// services. The line numbers below are those of this text.
const PROGRAM = [
  '\\ Factorials by recursion, a nested procedure and a table.', // 1
  'code PutDec = 1, PutC = 2, NewLine = 3;', // 2
  'int Total, Squares;', // 3
  '', // 4
  'func Fact(N); int N;', // 5
  '  begin', // 6
  '    if N <= 1 then return 1;', // 7
  '    return N * Fact(N - 1)', // 8
  '  end;', // 9
  '', // 10
  'proc Show(V); int V;', // 11
  '  int Twice;', // 12
  '  proc Emit;', // 13
  '    begin PutDec(Twice); PutC(^ ) end;', // 14
  '  begin', // 15
  '    Twice:= V + V;', // 16
  '    Emit', // 17
  '  end;', // 18
  '', // 19
  'begin', // 20
  '  Squares:= [1, 4, 9, 16];', // 21
  '  Total:= Fact(4);', // 22
  '  PutDec(Total); NewLine;', // 23
  '  Show(Total);', // 24
  '  NewLine', // 25
  'end', // 26
].join('\r\n') + '\r\n';

const BINDINGS = 'intr 1 putdec\nintr 2 putc\nintr 3 newline\n';

// A division by zero on line 4, column 6 (the assignment), and a loop without end.
const FAILING = 'int A, B;\r\nbegin\r\n  B:= 0;\r\n  A:= 10 / B\r\nend\r\n';
const ENDLESS = 'int I;\r\nbegin\r\n  loop I:= I + 1\r\nend\r\n';

function compile(name, source, options = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zrcdbg-'));
  fs.writeFileSync(path.join(dir, `${name}.MRV`), source);
  fs.writeFileSync(path.join(dir, 'PROG.BIND'), BINDINGS);
  execFileSync(COMPILER, ['--debug-info', `${name}.DBG`, name, ...options], { cwd: dir, input: '' });
  return {
    dir,
    source: path.join(dir, `${name}.MRV`),
    launch: { program: path.join(dir, `${name}.ZRC`), debugInfo: path.join(dir, `${name}.DBG`),
              bindings: path.join(dir, 'PROG.BIND') },
  };
}

async function withClient(body) {
  // The client starts "runtime executable": the adapter and its transport.
  const dc = new DebugClient(ZRCDBG, '--stdio', 'mervo');
  await dc.start();
  try {
    await body(dc);
  } finally {
    await dc.stop();
  }
}

async function variablesOf(dc, frameId) {
  const scopes = (await dc.scopesRequest({ frameId })).body.scopes;
  const values = {};
  for (const scope of scopes) {
    const vars = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
    values[scope.name] = Object.fromEntries(vars.map((v) => [v.name, v.value]));
  }
  return values;
}

// The request, and the stop that it leads to: the stop is waited for from before the
// request goes out, as the event may come in the same read as the response.
async function after(request, dc, reason, line) {
  const [, stack] = await Promise.all([request, dc.assertStoppedLocation(reason, { line })]);
  return stack.body.stackFrames;
}

async function startAt(dc, program, line) {
  await dc.hitBreakpoint(program.launch, { path: program.source, line });
}

for (const options of [[], ['/O']]) {
  const label = options.length ? 'not optimised' : 'optimised';

  test(`breakpoints in a recursion stop on their lines with the frames and values (${label})`, async () => {
    const program = compile('PROG', PROGRAM, options);
    await withClient(async (dc) => {
      await startAt(dc, program, 8);
      let frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
      assert.deepEqual(frames.map((f) => [f.name, f.line]), [['Fact', 8], ['main program', 22]]);
      assert.equal((await variablesOf(dc, frames[0].id)).Parameters.N, '4');
      frames = await after(dc.continueRequest({ threadId: 1 }), dc, 'breakpoint', 8);
      assert.deepEqual(frames.map((f) => f.name), ['Fact', 'Fact', 'main program']);
      assert.equal((await variablesOf(dc, frames[0].id)).Parameters.N, '3');
      assert.equal((await variablesOf(dc, frames[1].id)).Parameters.N, '4');
      await dc.setBreakpointsRequest({ source: { path: program.source }, breakpoints: [] });
      await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertOutput('stdout', '24\n48 \n'),
                         dc.waitForEvent('exited')]);
    });
  });
}

test('a breakpoint on a line without code moves to the next line with code', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await dc.hitBreakpoint(program.launch, { path: program.source, line: 19 },
                           { path: program.source, line: 21 }, { path: program.source, line: 21 });
  });
});

test('step in, over and out across nested procedures and recursion', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await startAt(dc, program, 22);
    let frames = await after(dc.stepInRequest({ threadId: 1 }), dc, 'step', 7);
    assert.equal(frames[0].name, 'Fact');
    await after(dc.nextRequest({ threadId: 1 }), dc, 'step', 8);
    frames = await after(dc.stepInRequest({ threadId: 1 }), dc, 'step', 7);
    assert.deepEqual(frames.map((f) => f.name), ['Fact', 'Fact', 'main program']);
    assert.equal((await variablesOf(dc, frames[0].id)).Parameters.N, '3');
    // Out of the inner call: back in the outer one, in the middle of line 8.
    frames = await after(dc.stepOutRequest({ threadId: 1 }), dc, 'step', 8);
    assert.deepEqual(frames.map((f) => f.name), ['Fact', 'main program']);
    assert.equal((await variablesOf(dc, frames[0].id)).Parameters.N, '4');
    frames = await after(dc.stepOutRequest({ threadId: 1 }), dc, 'step', 22);
    assert.equal(frames.length, 1);
    // Over the call of Fact on line 22, then over the line that writes.
    await after(dc.nextRequest({ threadId: 1 }), dc, 'step', 23);
    assert.equal((await variablesOf(dc, 0)).Globals.Total, '24');
    await Promise.all([dc.assertOutput('stdout', '24\n'), after(dc.nextRequest({ threadId: 1 }), dc, 'step', 24)]);
    frames = await after(dc.stepInRequest({ threadId: 1 }), dc, 'step', 16);
    assert.deepEqual(frames.map((f) => f.name), ['Show', 'main program']);
    await after(dc.nextRequest({ threadId: 1 }), dc, 'step', 17);
    const shown = await variablesOf(dc, 0);
    assert.equal(shown.Parameters.V, '24');
    assert.equal(shown.Locals.Twice, '48');
    // Emit runs in Show's frame: it is a frame of its own only by its place.
    frames = await after(dc.stepInRequest({ threadId: 1 }), dc, 'step', 14);
    assert.equal(frames[0].name, 'Emit');
  });
});

test('function, conditional and hit-count breakpoints', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        const fn = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'Show' }] });
        assert.equal(fn.body.breakpoints[0].verified, true);
        await dc.setBreakpointsRequest({ source: { path: program.source },
                                         breakpoints: [{ line: 8, condition: 'N = 2' }] });
        return dc.configurationDoneRequest();
      }),
      dc.launch(program.launch),
      dc.assertStoppedLocation('breakpoint', { line: 8 }),
    ]);
    let frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(frames.length, 4);
    assert.equal((await dc.evaluateRequest({ expression: 'N * 10', frameId: frames[0].id })).body.result, '20');
    frames = await after(dc.continueRequest({ threadId: 1 }), dc, 'function breakpoint', 16);
    assert.equal(frames[0].name, 'Show');
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    await dc.setBreakpointsRequest({ source: { path: program.source },
                                     breakpoints: [{ line: 8, hitCondition: '2' }] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('exited')]);
  });
  await withClient(async (dc) => {
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        await dc.setBreakpointsRequest({ source: { path: program.source },
                                         breakpoints: [{ line: 8, hitCondition: '3' }] });
        return dc.configurationDoneRequest();
      }),
      dc.launch(program.launch),
      dc.assertStoppedLocation('breakpoint', { line: 8 }),
    ]);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal((await variablesOf(dc, frames[0].id)).Parameters.N, '2');
  });
});

test('evaluate, setVariable and the table of a variable', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await startAt(dc, program, 23);
    const squares = await dc.evaluateRequest({ expression: 'Squares(2)', frameId: 0 });
    assert.equal(squares.body.result, '9');
    const globals = (await dc.scopesRequest({ frameId: 0 })).body.scopes[2].variablesReference;
    const vars = (await dc.variablesRequest({ variablesReference: globals })).body.variables;
    const table = vars.find((v) => v.name === 'Squares');
    assert.ok(table.variablesReference > 0);
    const elements = (await dc.variablesRequest({ variablesReference: table.variablesReference })).body.variables;
    assert.deepEqual(elements.map((e) => e.value), ['1', '4', '9', '16']);
    const set = await dc.setVariableRequest({ variablesReference: globals, name: 'Total', value: '77' });
    assert.equal(set.body.value, '77');
    const memory = await dc.customRequest('readMemory', { memoryReference: vars.find((v) => v.name === 'Total').memoryReference, count: 2 });
    assert.deepEqual([...Buffer.from(memory.body.data, 'base64')], [77, 0]);
    const code = await dc.disassembleRequest({ memoryReference: '0x0100', instructionCount: 3 });
    assert.equal(code.body.instructions.length, 3);
    assert.equal(code.body.instructions[0].address, '0x0100');
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.assertOutput('stdout', '77\n154 \n'),
                       dc.waitForEvent('exited')]);
  });
});

test('an instruction breakpoint from the disassembly, and a step of one instruction', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await startAt(dc, program, 16);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    const code = await dc.disassembleRequest({ memoryReference: frames[0].instructionPointerReference,
                                              instructionCount: 2 });
    const [here, next] = code.body.instructions;
    assert.equal(here.line, 16);
    await after(dc.nextRequest({ threadId: 1, granularity: 'instruction' }), dc, 'step', 16);
    let top = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.equal(top.instructionPointerReference, next.address);
    // Line 14, inside Emit: its first instruction, whose address the listing gives.
    const emit = await dc.disassembleRequest({ memoryReference: '0x0100', instructionCount: 200 });
    const first = emit.body.instructions.find((i) => i.line === 14);
    const set = await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: first.address }] });
    assert.equal(set.body.breakpoints[0].verified, true);
    await dc.setBreakpointsRequest({ source: { path: program.source }, breakpoints: [] });
    await after(dc.continueRequest({ threadId: 1 }), dc, 'instruction breakpoint', 14);
    top = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.equal(top.instructionPointerReference, first.address);
    assert.equal(top.name, 'Emit');
  });
});

test('a data breakpoint stops where the variable changes', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await startAt(dc, program, 21);
    const globals = (await dc.scopesRequest({ frameId: 0 })).body.scopes[2].variablesReference;
    const info = await dc.dataBreakpointInfoRequest({ variablesReference: globals, name: 'Total' });
    assert.ok(info.body.dataId);
    await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId }] });
    await dc.setBreakpointsRequest({ source: { path: program.source }, breakpoints: [] });
    const frames = await after(dc.continueRequest({ threadId: 1 }), dc, 'data breakpoint', 23);
    assert.equal(frames.length, 1);
    assert.equal((await variablesOf(dc, 0)).Globals.Total, '24');
  });
});

test('a runtime error stops at its source line with the error text, then the run exits with 2', async () => {
  const program = compile('FAIL', FAILING);
  await withClient(async (dc) => {
    const [, , stopped] = await Promise.all([dc.configurationSequence(), dc.launch(program.launch),
                                             dc.waitForEvent('stopped')]);
    assert.equal(stopped.body.reason, 'exception');
    assert.match(stopped.body.text, /^zrcrun: runtime error 6: DIVISION BY ZERO at [0-9A-F]{4} \(FAIL\.MRV:4:3\)$/);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(frames[0].line, 4);
    const [, exited] = await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('exited')]);
    assert.equal(exited.body.exitCode, 2);
  });
});

test('getdec reads the input file of the launch', async () => {
  const program = compile('READ', 'code PutDec = 1, GetDec = 4;\r\nint N;\r\nbegin N:= GetDec; PutDec(N + N) end\r\n');
  fs.writeFileSync(path.join(program.dir, 'READ.BIND'), 'intr 1 putdec\nintr 4 getdec\n');
  fs.writeFileSync(path.join(program.dir, 'NUMBER.TXT'), '21\n');
  await withClient(async (dc) => {
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ ...program.launch, bindings: path.join(program.dir, 'READ.BIND'),
                  input: path.join(program.dir, 'NUMBER.TXT') }),
      dc.assertOutput('stdout', '42'),
      dc.waitForEvent('exited'),
    ]);
  });
});

test('the step limit ends an endless loop as a runtime error', async () => {
  const program = compile('LOOP', ENDLESS);
  await withClient(async (dc) => {
    const [, , stopped] = await Promise.all([dc.configurationSequence(),
                                             dc.launch({ ...program.launch, stepLimit: 500 }),
                                             dc.waitForEvent('stopped')]);
    assert.equal(stopped.body.reason, 'exception');
    assert.match(stopped.body.text, /runtime error 1: STEP LIMIT/);
  });
});

test('pause stops an endless loop; terminate ends it', async () => {
  const program = compile('LOOP', ENDLESS);
  await withClient(async (dc) => {
    await Promise.all([dc.configurationSequence(), dc.launch({ ...program.launch, stepLimit: 0 })]);
    const frames = await after(dc.pauseRequest({ threadId: 1 }), dc, 'pause', 3);
    assert.equal(frames[0].name, 'main program');
    await Promise.all([dc.terminateRequest(), dc.waitForEvent('terminated')]);
  });
});

test('stopOnEntry, and requests out of order or unknown are refused', async () => {
  const program = compile('PROG', PROGRAM);
  await withClient(async (dc) => {
    await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /initialize comes first/);
    await dc.initializeRequest();
    await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /no program is launched/);
    await assert.rejects(dc.customRequest('bogus'), /unknown request/);
    await assert.rejects(dc.launchRequest({}), /launch needs the program/);
    await assert.rejects(dc.launchRequest({ program: path.join(program.dir, 'NONE.ZRC') }), /NONE\.ZRC/);
    await Promise.all([dc.waitForEvent('initialized').then(() => dc.configurationDoneRequest()),
                       dc.launchRequest({ ...program.launch, stopOnEntry: true }),
                       dc.waitForEvent('stopped')]);
    await assert.rejects(dc.variablesRequest({ variablesReference: 999999 }), /no such variables reference/);
    await assert.rejects(dc.setBreakpointsRequest({ source: { path: program.source }, breakpoints: 'x' }),
                         /breakpoints must be an array/);
    const threads = await dc.threadsRequest();
    assert.equal(threads.body.threads.length, 1);
    await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('exited')]);
    // withClient ends with disconnect, which ends the adapter.
  });
});
