// The page's worker: it starts the tools from the compiled modules the page sends, and
// carries out one action at a time (compile, then the listing, the run or the load), as a
// shell would run the programs one after the other on the same directory. The page stops a
// run by ending the worker and starting a fresh one.

let workerTools = null;

// The command's name for a main file: the extension .MRV is the compiler's default.
function commandName(fileName) {
  return /\.mrv$/i.test(fileName) ? fileName.slice(0, -4) : fileName;
}

// The compiler writes NAME.ZRC and the loader NAME.ASM for the name up to its first ".".
function withExtension(fileName, extension) {
  const dot = fileName.indexOf('.');
  return `${dot < 0 ? fileName : fileName.slice(0, dot)}.${extension}`;
}

function findFile(files, name) {
  const lower = name.toLowerCase();
  const key = Object.keys(files).find((file) => file.toLowerCase() === lower);
  return key === undefined ? null : files[key];
}

function notCompiled(command) {
  return { status: null, stdout: '', stderr: '', chunks: [], command, skipped: 'The program did not compile without errors.' };
}

// A tool that exhausts the worker's own stack (a program nested deeper than the browser's
// stack for workers holds) is reported as such, not as anything the tool wrote.
class OutOfStack extends Error {}

function timed(tool, args, files, input) {
  const started = performance.now();
  try {
    const result = workerTools[tool].run(args, files, input);
    return { ...result, ms: performance.now() - started };
  } catch (error) {
    if (/call stack/i.test(error.message)) {
      throw new OutOfStack(`${tool} ran out of the browser's stack for the page's worker: the program nests deeper ` +
        'than the page can take (the native compiler takes it to 1000 levels and reports ERROR 2: OUT OF MEMORY beyond)');
    }
    throw error;
  }
}

// The line map of a compile: [code offset, file, line] each time the compiler starts
// reading a source line, with the code offset it has reached then. Code from one entry's
// offset to the next is taken as that line's (a one-pass compiler emits the end of a
// statement when it sees the next token, so a line may show a few bytes of the one before).
// The source is read a line at a time for it.
function lineMapHook(tool, map) {
  const counted = new Map();  // path to [offset, line] of the last read
  return (stream, length) => {
    const location = tool.module.asm.PlaygroundCodeLocation;
    const node = stream.node;
    if (!location || !node || !node.contents || /\.ZRC$/i.test(stream.path)) return length;
    const at = stream.position;
    const bytes = node.contents;
    const end = Math.min(at + length, node.usedBytes);
    let [from, line] = counted.get(stream.path) || [0, 1];
    if (at < from) [from, line] = [0, 1];
    for (let i = from; i < at; i++) if (bytes[i] === 0x0A) line++;
    counted.set(stream.path, [at, line]);
    if (at < node.usedBytes) map.push([location(), stream.path.replace(`${TOOL_DIR}/`, ''), line]);
    for (let i = at; i < end; i++) if (bytes[i] === 0x0A) return i - at + 1;
    return length;
  };
}

// Compile: every continue prompt is answered "Y".
function compileStep(job) {
  const args = [commandName(job.main)];
  if (job.option) args.push(job.option);
  const lineMap = [];
  workerTools.compiler.readHook = lineMapHook(workerTools.compiler, lineMap);
  let result;
  try {
    result = timed('compiler', args, job.files, repeatedAnswer('Y'));
  } finally {
    if (workerTools.compiler) workerTools.compiler.readHook = null;
  }
  result.lineMap = lineMap;
  const zrcName = withExtension(job.main, 'ZRC');
  const zrc = findFile(result.files, zrcName);
  delete result.files;
  return { ...result, command: ['compiler', ...args].join(' '), zrcName, zrc: result.status === 0 ? zrc : null };
}

function listingStep(compiled) {
  const args = [compiled.zrcName];
  const command = ['zrcdis', ...args].join(' ');
  if (!compiled.zrc) return notCompiled(command);
  const result = timed('zrcdis', args, { [compiled.zrcName]: compiled.zrc }, null);
  delete result.files;
  return { ...result, command };
}

function runStep(job, compiled) {
  const args = [...job.runArgs, compiled.zrcName];
  const command = ['zrcrun', ...args].join(' ');
  if (!compiled.zrc) return notCompiled(command);
  const result = timed('zrcrun', args, { [compiled.zrcName]: compiled.zrc }, linesInput(job.stdin));
  delete result.files;
  return { ...result, command };
}

// Load: the base address is the answer to the loader's question.
function loadStep(job, compiled) {
  const args = [commandName(job.main)];
  const command = ['sxload', ...args].join(' ');
  if (!compiled.zrc) return notCompiled(command);
  const result = timed('sxload', args, { [compiled.zrcName]: compiled.zrc }, linesInput(`${job.base}\n`));
  const asmName = withExtension(job.main, 'ASM');
  const asm = findFile(result.files, asmName);
  delete result.files;
  return { ...result, command, asmName, asm };
}

function carryOut(job) {
  const results = { compile: null, listing: null, run: null, load: null };
  results.compile = compileStep(job);
  if (workerTools.zrcdis) results.listing = listingStep(results.compile);
  if (job.then === 'run' || job.then === 'load') {
    // What is known so far reaches the page before the run, which may be stopped.
    postMessage({ type: 'partial', id: job.id, results });
    if (job.then === 'run') results.run = runStep(job, results.compile);
    else results.load = loadStep(job, results.compile);
  }
  return results;
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'start') {
    try {
      workerTools = await startTools(message.modules);
      postMessage({ type: 'ready', tools: Object.keys(workerTools).sort() });
    } catch (error) {
      postMessage({ type: 'failed', message: String(error && error.message ? error.message : error) });
    }
  } else if (message.type === 'action') {
    try {
      postMessage({ type: 'result', id: message.job.id, results: carryOut(message.job) });
    } catch (error) {
      postMessage({ type: 'result', id: message.job.id, failure: String(error && error.message ? error.message : error),
        expected: error instanceof OutOfStack });
    }
  }
};
