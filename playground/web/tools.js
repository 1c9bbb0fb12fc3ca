// The tools of the tool chain, each a WebAssembly module called in process as a shell
// would call the program: its files are written into the module's in-memory file system,
// its console reads the answers the page gives, and what it writes on standard output and
// standard error is collected byte for byte, in the order written. One instance serves
// every run of a tool. The tools run in a worker of their own (worker.js), so that a long
// run never holds up the page and can be stopped.

const TOOL_DIR = '/work';

class Tool {
  // The factory is the one loader that every tool module shares; wasm is the tool's
  // compiled WebAssembly module.
  constructor(name, factory, wasm) {
    this.name = name;
    this.factory = factory;
    this.wasm = wasm;
    this.module = null;
    this.input = null;
    this.stdout = [];
    this.stderr = [];
    this.chunks = [];
    this.readHook = null;
  }

  // Output in the order written, as [stream, bytes] runs (1 standard output, 2 standard
  // error), which is what a terminal shows of both.
  write(stream, byte) {
    if (byte === null) return;
    (stream === 1 ? this.stdout : this.stderr).push(byte & 0xFF);
    const last = this.chunks[this.chunks.length - 1];
    if (last && last[0] === stream) last[1].push(byte & 0xFF);
    else this.chunks.push([stream, [byte & 0xFF]]);
  }

  restart() {
    this.module = null;
    this.starting = this.start().catch((error) => console.error(error));
  }

  async start() {
    this.module = null;
    const module = await this.factory({
      noInitialRun: true,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(this.wasm, imports).then((instance) => receive(instance, this.wasm));
        return {};
      },
      stdin: () => this.readInput(),
      stdout: (byte) => this.write(1, byte),
      stderr: (byte) => this.write(2, byte),
      print: () => {},
      printErr: () => {},
    });
    // A read of a file may be shortened by the hook (the line map reads the source a line
    // at a time); a read at a given place (pread) is left as it is.
    const FS = module.FS;
    const read = FS.read;
    FS.read = (stream, buffer, offset, length, position) => {
      if (this.readHook && position === undefined) length = this.readHook(stream, length);
      return read.call(FS, stream, buffer, offset, length, position);
    };
    module.FS.mkdir(TOOL_DIR);
    module.FS.chdir(TOOL_DIR);
    module._umask(0o022);  // as a shell sets it: files the tools create are readable
    this.module = module;
  }

  // The console reads one line at a time, as from a terminal: null ends a read after the
  // line end, so no answer is read ahead into the tool's buffer.
  readInput() {
    const input = this.input;
    if (!input) return null;
    if (input.atLineEnd) {
      input.atLineEnd = false;
      return null;
    }
    const c = input.next();
    if (c === 0x0A) input.atLineEnd = true;
    return c;
  }

  // Runs the tool with the arguments after its name, on the given files (name to text);
  // the result holds the exit status, both outputs as text, and the files afterwards.
  run(args, files, input) {
    if (!this.module) throw new Error(`${this.name} is starting again; try once more`);
    const FS = this.module.FS;
    this.clearDirectory();
    for (const [name, text] of Object.entries(files)) {
      const slash = name.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(`${TOOL_DIR}/${name.slice(0, slash)}`);
      FS.writeFile(name, textToBytes(text));
    }
    this.input = input;
    this.stdout = [];
    this.stderr = [];
    this.chunks = [];
    let status;
    try {
      status = this.callMain(args);
    } catch (error) {
      // A tool that failed in a way its own runtime did not catch is not used again: a
      // fresh instance takes its place.
      this.restart();
      throw new Error(`${this.name} stopped: ${error && error.message ? error.message : error}`);
    }
    const result = {
      status,
      stdout: bytesToText(Uint8Array.from(this.stdout)),
      stderr: bytesToText(Uint8Array.from(this.stderr)),
      chunks: this.chunks.map(([stream, bytes]) => [stream, bytesToText(Uint8Array.from(bytes))]),
      files: {},
    };
    for (const name of FS.readdir(TOOL_DIR)) {
      if (FS.isFile(FS.stat(name).mode)) result.files[name] = bytesToText(FS.readFile(name));
    }
    return result;
  }

  // The working directory is emptied before every run, folders of include files too.
  clearDirectory(dir = TOOL_DIR) {
    const FS = this.module.FS;
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = `${dir}/${name}`;
      if (FS.isDir(FS.stat(path).mode)) {
        this.clearDirectory(path);
        FS.rmdir(path);
      } else {
        FS.unlink(path);
      }
    }
  }

  // main(argc, argv) with the arguments as 8-bit strings in the module's memory.
  callMain(args) {
    const M = this.module;
    const all = [this.name, ...args];
    const argv = M._malloc(4 * (all.length + 1));
    const strings = all.map((arg) => {
      const bytes = textToBytes(arg);
      const at = M._malloc(bytes.length + 1);
      M.HEAPU8.set(bytes, at);
      M.HEAPU8[at + bytes.length] = 0;
      return at;
    });
    strings.forEach((at, i) => M.HEAPU32[(argv >> 2) + i] = at);
    M.HEAPU32[(argv >> 2) + all.length] = 0;
    const stack = M.stackSave();
    try {
      return M._main(all.length, argv);
    } finally {
      // A failure that unwound through the tool from outside (the browser's own stack
      // limit, say) leaves the tool's stack pointer where it was.
      M.stackRestore(stack);
      strings.forEach((at) => M._free(at));
      M._free(argv);
    }
  }
}

// Console input for a run: the given lines, then the end of input; or one answer given
// to every question.
function linesInput(text) {
  const bytes = textToBytes(text);
  let at = 0;
  return { atLineEnd: false, next: () => (at < bytes.length ? bytes[at++] : null) };
}

function repeatedAnswer(line) {
  const bytes = textToBytes(`${line}\n`);
  let at = 0;
  return { atLineEnd: false, next: () => bytes[at++ % bytes.length] };
}

// Starts every tool whose compiled module is given, all from the one loader.
async function startTools(modules) {
  const tools = {};
  await Promise.all(Object.entries(modules).map(async ([name, wasm]) => {
    const tool = new Tool(name, MervoModule, wasm);
    await tool.start();
    tools[name] = tool;
  }));
  return tools;
}
