// The playground page: source files in tabs, and the actions Compile, List, Run, Load and
// Share, each carried out by the tools themselves in a worker of their own. After every
// action the page writes the transcript, the diagnostics, the listing and the run output
// into the elements "transcript", "diagnostics", "listing" and "output", which tools and
// tests read. The work is kept in the browser as it is typed.

const $ = (id) => document.getElementById(id);
const SCRIPT_URL = document.currentScript ? document.currentScript.src : document.baseURI;
const DEFAULT_STEPS = 10000000;
const MAX_STEPS = 1000000000;
const DEFAULT_TIME_LIMIT = 10;    // seconds an action may take before it is stopped
const MAX_TIME_LIMIT = 3600;
const WORK_KEY = 'mervo-playground-work';
const BEFORE_KEY = 'mervo-playground-before';

// ---- the page's state

const page = {
  tools: {},          // the tools the worker has started, by name
  files: [],          // [{ name, text }]; the first is the main file
  active: 0,
  bindings: new Map(),  // "intr 8" or "ext 1000" to a service name
  results: { compile: null, listing: null, run: null, load: null },
  diagnostics: [],
  actions: 0,
  timings: [],
  readyAt: 0,
  running: null,      // the action under way: { name, id, timer }
  origin: null,       // what the files are: null for the user's own, or an example's name
  link: '',           // the shared link the work was opened from or last shared as
};
let editor = null;
let runner = null;

// ---- the tools' worker

// The worker runs one action at a time. Stopping ends the worker; a fresh one starts from
// the modules compiled once when the page loaded.
class ToolRunner {
  constructor(workerUrl, modules) {
    this.workerUrl = workerUrl;
    this.modules = modules;
    this.worker = null;
    this.pending = null;
    this.nextId = 1;
  }

  start() {
    this.worker = new Worker(this.workerUrl);
    this.ready = new Promise((resolve, reject) => {
      this.worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'ready') resolve(message.tools);
        else if (message.type === 'failed') reject(new Error(message.message));
        else if (this.pending && message.id === this.pending.id) {
          if (message.type === 'partial') this.pending.partial(message.results);
          else { const pending = this.pending; this.pending = null; pending.resolve(message); }
        }
      };
      this.worker.onerror = (event) => {
        event.preventDefault();
        const error = new Error(event.message || 'the tools\' worker failed');
        reject(error);
        if (this.pending) { const pending = this.pending; this.pending = null; pending.reject(error); }
        this.restart();
      };
    });
    this.worker.postMessage({ type: 'start', modules: this.modules });
    return this.ready;
  }

  restart() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    return this.start();
  }

  // Carries out a job; partial(results) hears what is known before the run or load.
  async perform(job, partial) {
    await this.ready;
    job.id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending = { id: job.id, resolve, reject, partial };
      this.worker.postMessage({ type: 'action', job });
    });
  }

  // Ends the action under way; its promise settles with { stopped: reason }.
  stop(reason) {
    const pending = this.pending;
    this.pending = null;
    this.restart().catch((error) => console.error(error));
    if (pending) pending.resolve({ stopped: reason });
  }
}

async function startRunner() {
  const base = new URL('.', SCRIPT_URL);
  const modules = {};
  await Promise.all(PLAYGROUND_DATA.tools.map(async (name) => {
    const response = await fetch(new URL(`${name}.wasm`, base));
    if (!response.ok) throw new Error(`${name}.wasm: ${response.status} ${response.statusText}`);
    // Compiled as it arrives where the server names its type; otherwise once it is all here.
    modules[name] = /application\/wasm/.test(response.headers.get('Content-Type') || '')
      ? await WebAssembly.compileStreaming(response)
      : await WebAssembly.compile(await response.arrayBuffer());
  }));
  runner = new ToolRunner(new URL('worker.js', base).href, modules);
  const started = await runner.start();
  for (const name of started) page.tools[name] = true;
}

// ---- names

// A file name the tools can use: a plain name in the working directory. The main file is
// NAME.MRV, as the compiler is called with NAME and writes NAME.ZRC; an include file is
// NAME or NAME.EXT (include adds .MRV when the name has no extension).
function nameProblem(name, index) {
  if (!name) return 'A file needs a name.';
  if (name.length > 64) return `"${name}" is too long: 64 characters at most.`;
  if (!/^[A-Za-z0-9_][A-Za-z0-9_-]*(\.[A-Za-z0-9_]+)?$/.test(name)) {
    return `"${name}" cannot be used: a name is letters, digits, "_" and "-", with at most one "." before an extension (no folders, blanks or other signs).`;
  }
  if (index === 0 && !/\.mrv$/i.test(name)) return `"${name}" cannot be the main file: its name must end in .MRV (the compiler is called with the name before it).`;
  const clash = page.files.some((f, i) => i !== index && f.name.toLowerCase() === name.toLowerCase());
  if (clash) return `There is already a file named "${name}".`;
  return null;
}

// ---- diagnostics

// The compiler's standard error: "FILE:LINE:COLUMN: error N: MESSAGE" (or "warning:" or
// "fatal:"), each followed by the source line and a line with "^" under the column.
function parseDiagnostics(stderr) {
  const list = [];
  const lines = stderr.split(/\r?\n/);
  for (let i = 0; i < lines.length; i++) {
    const m = /^(.+?):(\d+):(\d+): (?:(error) (\d+)|(warning)|(fatal)): (.*)$/.exec(lines[i]);
    if (!m) continue;
    list.push({
      text: lines[i],
      file: m[1],
      line: Number(m[2]),
      column: Number(m[3]),
      severity: m[4] || m[6] || m[7],
      number: m[5] ? Number(m[5]) : null,
      message: m[8],
    });
    if (lines[i + 2] !== undefined && /^\s*\^\s*$/.test(lines[i + 2])) i += 2;
  }
  return list;
}

function markersFor(fileName) {
  const lower = fileName.toLowerCase();
  return page.diagnostics
    .filter((d) => d.file.toLowerCase() === lower || d.file.toLowerCase().endsWith(`/${lower}`))
    .map((d) => ({
      line: d.line,
      column: d.column,
      severity: d.severity === 'warning' ? 'warning' : 'error',
      message: d.severity === 'error' ? `error ${d.number}: ${d.message}` : `${d.severity}: ${d.message}`,
      diagnostic: d,
    }));
}

// ---- the job for the worker

function sourceFiles() {
  saveEditor();
  return Object.fromEntries(page.files.map((file) => [file.name, file.text]));
}

function selectedOption() {
  if ($('option-l').checked) return '/L';
  if ($('option-o').checked) return '/O';
  return '';
}

function bindingArguments() {
  const intr = [];
  const ext = [];
  for (const [key, service] of page.bindings) {
    if (!service) continue;
    const [kind, number] = key.split(' ');
    (kind === 'intr' ? intr : ext).push(`${number}=${service}`);
  }
  const args = [];
  if (intr.length) args.push('--intr', intr.join(','));
  if (ext.length) args.push('--ext', ext.join(','));
  return args;
}

// A whole number from the field, or a message saying what is wrong with it.
function wholeNumber(id, label, low, high, fallback) {
  const raw = $(id).value.trim();
  if (raw === '') return { value: fallback };
  if (!/^\d+$/.test(raw) || Number(raw) < low || Number(raw) > high) {
    return { problem: `${label} "${raw}" is not a whole number from ${low} to ${high.toLocaleString('en')}.` };
  }
  return { value: Number(raw) };
}

const stepLimit = () => wholeNumber('steps', 'The step limit', 0, MAX_STEPS, DEFAULT_STEPS);
const timeLimit = () => wholeNumber('time-limit', 'The time limit', 1, MAX_TIME_LIMIT, DEFAULT_TIME_LIMIT);

function makeJob(then) {
  const problem = page.files.map((f, i) => nameProblem(f.name, i)).find(Boolean);
  if (problem) return { problem };
  const steps = stepLimit();
  if (then === 'run' && steps.problem) return { problem: steps.problem };
  const time = timeLimit();
  if (time.problem) return { problem: time.problem };
  refreshBindings();  // a declaration typed just now gets its row before the run
  return {
    then,
    main: page.files[0].name,
    files: sourceFiles(),
    option: selectedOption(),
    runArgs: [...bindingArguments(), '--steps', String(steps.value ?? DEFAULT_STEPS)],
    stdin: $('stdin').value,
    base: $('base').value.trim(),
    seconds: time.value,
  };
}

// ---- actions

function setBusy(busy) {
  for (const id of ['compile', 'list', 'run', 'load']) $(id).disabled = busy || !actionAvailable(id);
  $('stop').disabled = !busy;
  document.body.dataset.busy = String(busy);
}

const ACTION_NEEDS = { compile: ['compiler'], list: ['compiler', 'zrcdis'], run: ['compiler', 'zrcrun'], load: ['compiler', 'sxload'] };
const actionAvailable = (id) => ACTION_NEEDS[id].every((tool) => page.tools[tool]);

function finishAction(name, started, outcome) {
  const ms = performance.now() - started;
  const compile = page.results.compile;
  page.timings.push({ action: name, ms, compileMs: compile ? compile.ms : null, sinceReady: started - page.readyAt });
  render();
  setBusy(false);
  page.running = null;
  page.actions++;
  document.body.dataset.actions = String(page.actions);
  $('status').textContent = outcome;
}

// Compile, then what the action asks for. A run or load past the time limit, or stopped,
// ends the worker; the page stays responsive throughout.
async function perform(name, then) {
  if (page.running) return;
  const started = performance.now();
  const job = makeJob(then);
  if (job.problem) {
    showNotice(job.problem);
    page.actions++;
    document.body.dataset.actions = String(page.actions);
    $('status').textContent = `${name}: not started. ${job.problem}`;
    return;
  }
  page.results = { compile: null, listing: null, run: null, load: null };
  page.diagnostics = [];
  page.running = { name };
  setBusy(true);
  $('status').textContent = `${name}: working…`;
  if (then === 'run') { $('run-end').textContent = 'Running…'; $('run-end').dataset.end = 'running'; }
  const timer = setTimeout(() => runner.stop('time'), job.seconds * 1000);
  page.running.timer = timer;
  let reply;
  try {
    reply = await runner.perform(job, (partial) => {
      Object.assign(page.results, partial);
      page.diagnostics = parseDiagnostics(partial.compile.stderr);
    });
  } catch (error) {
    reply = { failure: error.message };
  }
  clearTimeout(timer);
  if (reply.results) {
    page.results = reply.results;
    page.diagnostics = parseDiagnostics(reply.results.compile.stderr);
  }
  if (reply.stopped && then) {
    const stopped = { status: null, stdout: '', stderr: '', chunks: [], stopped: reply.stopped,
      command: then === 'run' ? 'zrcrun' : 'sxload' };
    page.results[then] = stopped;
  }
  finishAction(name, started, outcomeText(name, then, reply, job));
  if (reply.failure && !reply.expected) console.error(reply.failure);
  showPanel(panelFor(then));
  bringResultsIntoView(then);
}

// The status line says what happened: the compile's outcome, then the run's end.
function outcomeText(name, then, reply, job) {
  if (reply.failure) return `${name} failed: ${reply.failure}`;
  const compile = page.results.compile;
  if (!compile) {
    return reply.stopped === 'time' ? `${name}: stopped after the time limit of ${job.seconds} s.` : `${name}: stopped.`;
  }
  const errors = page.diagnostics.filter((d) => d.severity !== 'warning').length;
  const warnings = page.diagnostics.length - errors;
  let text = compile.status === 0
    ? `compiled in ${compile.ms.toFixed(1)} ms${warnings ? `, ${warnings} warning${warnings > 1 ? 's' : ''}` : ''}`
    : `compile failed (exit status ${compile.status}${errors ? `, ${errors} error${errors > 1 ? 's' : ''}` : ''})`;
  const after = then && page.results[then];
  if (after && !after.skipped) text += `; ${then === 'run' ? 'run' : 'load'}: ${endText(after, job).replace(/^./, (c) => c.toLowerCase())}`;
  return `${name}: ${text}.`;
}

// How a run or load ended, as the exit status and the runner's statuses tell it.
function endText(result, job) {
  if (result.stopped === 'time') return `Stopped after the time limit of ${job ? job.seconds : '?'} s`;
  if (result.stopped) return 'Stopped';
  if (result.skipped) return result.skipped;
  const status = result.status;
  if (result.command.startsWith('zrcrun')) {
    if (status === 0) return 'Ended normally (exit status 0)';
    if (status === 2 && /runtime error 1: STEP LIMIT/.test(result.stderr)) return 'Stopped at the step limit (exit status 2)';
    if (status === 2) return `Runtime error (exit status 2): ${firstLine(result.stderr).replace(/^zrcrun: runtime error \d+: /, '')}`;
    if (status === 3) return `Could not load the program (exit status 3): ${firstLine(result.stderr)}`;
    return `Failed (exit status ${status})${result.stderr ? `: ${firstLine(result.stderr)}` : ''}`;
  }
  if (status === 0) return `Written ${result.asmName} (exit status 0)`;
  return `Failed (exit status ${status})${result.stderr ? `: ${firstLine(result.stderr)}` : ''}`;
}

const firstLine = (text) => text.replace(/\r/g, '').split('\n').find((line) => line.trim()) || '';

function panelFor(then) {
  const compiled = page.results.compile && page.results.compile.zrc;
  if (then === 'run') return compiled || page.results.run?.stopped ? 'run' : 'console';
  if (then === 'load') return compiled ? 'load' : 'console';
  if (then === 'listing') return compiled ? 'listing' : 'console';
  return 'console';
}

const compileAction = () => perform('Compile', null);
const listAction = () => perform('List', 'listing');
const runAction = () => perform('Run', 'run');
const loadAction = () => perform('Load', 'load');

function stopAction() {
  if (page.running) runner.stop('user');
}

// On a narrow screen the results lie below the editor: they are brought into view.
function bringResultsIntoView(then) {
  if (!window.matchMedia('(max-width: 900px)').matches) return;
  const target = then === 'run' && page.results.run && !page.results.run.skipped ? $('run-end') : $('results');
  target.scrollIntoView({ block: 'start' });
}

// ---- showing results

function setText(id, text) { $(id).textContent = text; }

function render() {
  const compiled = page.results.compile;
  setText('transcript-command', compiled ? compiled.command : '');
  if (compiled) showTerminal($('transcript'), compiled.chunks);
  else setText('transcript', '');
  renderDiagnostics();
  renderListing();
  renderRun();
  renderLoad();
  editor.setMarkers(markersFor(page.files[page.active].name));
  renderTabs();
  updateEditorStatus(editor.caret());
}

function renderDiagnostics() {
  const listElement = $('diagnostics');
  listElement.replaceChildren(...page.diagnostics.map((d) => {
    const item = document.createElement('li');
    item.className = d.severity;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = d.text;
    button.addEventListener('click', () => revealDiagnostic(d));
    item.append(button);
    return item;
  }));
}

// The listing, one element per line; a line that lists code carries its offset, so that
// it can be linked with the source line it came from.
function renderListing() {
  const result = page.results.listing;
  setText('listing-command', result ? result.command : '');
  const nodes = [];
  if (result && !result.skipped) {
    renderTerminal(result.stdout).split('\n').forEach((line, index) => {
      if (index > 0) nodes.push('\n');
      const code = /^([0-9A-F]{4})  /.exec(line);
      if (!code) { nodes.push(line); return; }
      const span = document.createElement('span');
      span.className = 'listing-line';
      span.dataset.offset = String(parseInt(code[1], 16));
      span.textContent = line;
      nodes.push(span);
    });
  }
  $('listing').replaceChildren(...nodes);
  setText('listing-error', result ? (result.skipped || renderTerminal(result.stderr).replace(/\n+$/, '')) : '');
}

function renderRun() {
  const result = page.results.run;
  setText('run-command', result ? result.command : '');
  setText('output', result && !result.skipped ? renderTerminal(result.stdout) : '');
  $('output').dataset.status = result && result.status !== null && result.status !== undefined ? String(result.status) : '';
  setText('run-error', result ? (result.skipped || renderTerminal(result.stderr).replace(/\n+$/, '')) : '');
  const end = $('run-end');
  end.textContent = result ? endText(result, { seconds: timeLimit().value }) : '';
  end.dataset.end = !result ? '' : result.stopped ? (result.stopped === 'time' ? 'time-limit' : 'stopped')
    : result.skipped ? 'not-compiled' : result.status === 0 ? 'normal'
    : /STEP LIMIT/.test(result.stderr) ? 'step-limit' : 'error';
}

function renderLoad() {
  const result = page.results.load;
  setText('load-command', result ? result.command : '');
  if (result && !result.skipped && !result.stopped) showTerminal($('load-transcript'), result.chunks);
  else setText('load-transcript', result ? endText(result) : '');
  const asm = result && result.asm;
  // The file as a reader opens it: its line ends as new lines, its tabs kept.
  setText('asm', asm ? asm.replace(/\r\n?/g, '\n') : '');
  const link = $('asm-download');
  if (link.href) URL.revokeObjectURL(link.href);
  if (asm) {
    link.href = URL.createObjectURL(new Blob([textToBytes(asm)], { type: 'text/plain' }));
    link.download = result.asmName;
    link.hidden = false;
  } else {
    link.removeAttribute('href');
    link.hidden = true;
  }
}

function showPanel(name, focus = false) {
  for (const tab of $('panel-tabs').querySelectorAll('[data-panel]')) {
    const selected = tab.dataset.panel === name;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    if (selected && focus) tab.focus();
    $(`panel-${tab.dataset.panel}`).hidden = !selected;
  }
}

function revealDiagnostic(d) {
  const lower = d.file.toLowerCase();
  const index = page.files.findIndex((f) => f.name.toLowerCase() === lower || lower.endsWith(`/${f.name.toLowerCase()}`));
  if (index >= 0 && index !== page.active) selectFile(index);
  editor.reveal(d.line, d.column);
}

function updateEditorStatus(caret) {
  const status = $('editor-status');
  const here = markersFor(page.files[page.active].name).find((m) => m.line === caret.line);
  status.replaceChildren(`${page.files[page.active].name}  Ln ${caret.line}, Col ${caret.column}`);
  if (here) {
    const message = document.createElement('span');
    message.className = 'message';
    message.textContent = `   ${here.message}`;
    status.append(message);
  }
}

// ---- source lines and the code they compiled to

// The line map of the last compile as ranges: { from, to, file, line }, in code order.
function codeRanges() {
  const compile = page.results.compile;
  if (!compile || !compile.zrc || !compile.lineMap) return [];
  const map = compile.lineMap;
  const ranges = [];
  for (let i = 0; i < map.length; i++) {
    const [from, file, line] = map[i];
    const to = i + 1 < map.length ? map[i + 1][0] : 0x10000;
    if (to > from) ranges.push({ from, to, file, line });
  }
  return ranges;
}

const sameFile = (a, b) => a.toLowerCase() === b.toLowerCase();

// The caret's line marks the listing lines of its code; the first comes into view.
function linkSourceLine(line) {
  const file = page.files[page.active].name;
  const ranges = codeRanges().filter((r) => r.line === line && sameFile(r.file, file));
  let first = null;
  for (const row of $('listing').querySelectorAll('.listing-line')) {
    const offset = Number(row.dataset.offset);
    const linked = ranges.some((r) => offset >= r.from && offset < r.to);
    row.classList.toggle('linked', linked);
    if (linked && !first) first = row;
  }
  if (first && !$('panel-listing').hidden) first.scrollIntoView({ block: 'nearest' });
}

// A listing line clicked: its source line is shown and marked, and its code with it.
function linkCodeLine(offset) {
  const range = codeRanges().find((r) => offset >= r.from && offset < r.to);
  if (!range) return;
  const index = page.files.findIndex((f) => sameFile(f.name, range.file));
  if (index < 0) return;
  if (index !== page.active) selectFile(index);
  editor.reveal(range.line, 1);
  editor.markLine(range.line);
  linkSourceLine(range.line);
}

// ---- notices: bad names, links and limits, and what replaced the user's work

function showNotice(text, undo = null) {
  $('notice-text').textContent = text;
  $('notice').hidden = false;
  const button = $('notice-undo');
  button.hidden = !undo;
  button.onclick = undo ? () => { undo(); hideNotice(); } : null;
}

function hideNotice() { $('notice').hidden = true; }

// ---- source files as tabs

function saveEditor() {
  if (editor && page.files[page.active]) page.files[page.active].text = editor.text;
}

function selectFile(index, focus = false) {
  saveEditor();
  page.active = index;
  editor.setText(page.files[index].text);
  editor.setMarkers(markersFor(page.files[index].name));
  renderTabs();
  updateEditorStatus(editor.caret());
  if (focus) $('files').querySelector(`[data-index="${index}"] .file-tab`)?.focus();
}

function setFiles(files) {
  page.files = files.map(([name, text]) => ({ name, text }));
  page.active = 0;
  page.diagnostics = [];
  editor.setText(page.files[0].text);
  renderTabs();
  refreshBindings();
}

// Each file is an item of the list: a button that opens it (F2 renames it, the arrow keys
// go to the next), a rename button and, for an include file, a remove button.
function renderTabs() {
  $('files').replaceChildren(...page.files.map((file, index) => fileTab(file, index)));
}

function fileTab(file, index) {
  const item = document.createElement('li');
  item.dataset.index = String(index);
  const tab = document.createElement('button');
  tab.type = 'button';
  tab.className = 'file-tab';
  tab.dataset.file = file.name;
  tab.setAttribute('aria-current', index === page.active ? 'true' : 'false');
  tab.setAttribute('aria-keyshortcuts', 'F2');
  tab.title = index === 0 ? 'The main file (double-click or F2 to rename)' : 'An include file (double-click or F2 to rename)';
  tab.textContent = file.name;
  if (markersFor(file.name).length) {
    tab.classList.add('has-marker');
    tab.setAttribute('aria-description', 'has diagnostics');
  }
  tab.addEventListener('click', () => { if (index !== page.active) selectFile(index); });
  tab.addEventListener('dblclick', () => renameFile(index));
  tab.addEventListener('keydown', (event) => {
    if (event.key === 'F2') { event.preventDefault(); renameFile(index); }
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (step) {
      event.preventDefault();
      selectFile((index + step + page.files.length) % page.files.length, true);
    }
  });
  const rename = document.createElement('button');
  rename.type = 'button';
  rename.className = 'file-action';
  rename.textContent = '✎';
  rename.setAttribute('aria-label', `Rename ${file.name}`);
  rename.title = `Rename ${file.name}`;
  rename.addEventListener('click', () => renameFile(index));
  item.append(tab, rename);
  if (index > 0) {
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'file-action close';
    close.textContent = '×';
    close.setAttribute('aria-label', `Remove ${file.name}`);
    close.title = `Remove ${file.name}`;
    close.addEventListener('click', () => removeFile(index));
    item.append(close);
  }
  return item;
}

function uniqueName(base) {
  let n = 1;
  const taken = (name) => page.files.some((f) => f.name.toLowerCase() === name.toLowerCase());
  while (taken(`${base}${n}.MRV`)) n++;
  return `${base}${n}.MRV`;
}

function addFile() {
  saveEditor();
  page.files.push({ name: uniqueName('INCLUDE'), text: '' });
  selectFile(page.files.length - 1);
  workChanged();
  renameFile(page.active);
}

function removeFile(index) {
  saveEditor();
  const removed = page.files.splice(index, 1)[0];
  selectFile(Math.min(page.active >= index ? Math.max(0, page.active - 1) : page.active, page.files.length - 1), true);
  workChanged();
  showNotice(`Removed ${removed.name}.`, () => {
    page.files.splice(index, 0, removed);
    selectFile(index);
    workChanged();
  });
}

// Renaming in place: Enter keeps the name when the tools can use it (a message says why
// not), Escape keeps the old one.
function renameFile(index) {
  const item = $('files').querySelector(`[data-index="${index}"]`);
  if (!item) return;
  const input = document.createElement('input');
  input.type = 'text';
  input.value = page.files[index].name;
  input.setAttribute('aria-label', index === 0 ? 'Name of the main file' : 'Name of the include file');
  item.replaceChildren(input);
  input.focus();
  input.select();
  let done = false;
  const finish = (keep) => {
    if (done) return;
    const name = input.value.trim();
    const problem = keep && name !== page.files[index].name ? nameProblem(name, index) : null;
    done = true;
    if (problem) {
      showNotice(problem);
    } else if (keep && name) {
      page.files[index].name = name;
      workChanged();
    }
    renderTabs();
    updateEditorStatus(editor.caret());
    $('files').querySelector(`[data-index="${index}"] .file-tab`)?.focus();
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { event.preventDefault(); finish(true); }
    if (event.key === 'Escape') { event.preventDefault(); finish(false); }
  });
  input.addEventListener('blur', () => finish(true));
}

// ---- run bindings

// The routines a program declares: "code [real] Name = N, ..." and "ext [real] Name = $HHHH".
function declaredRoutines() {
  const found = [];
  for (const file of page.files) {
    const text = file.text.replace(/\\[^\\\n]*\\?/g, ' ');
    for (const decl of text.matchAll(/\b(cod|ext)[a-z]*\s+(?:rea[a-z]*\s+)?([^;]*)/g)) {
      const kind = decl[1] === 'cod' ? 'intr' : 'ext';
      for (const item of decl[2].matchAll(/([A-Z_][A-Za-z0-9_]*)\s*=\s*(\$[0-9A-Fa-f]+|\d+)/g)) {
        const value = item[2].startsWith('$') ? parseInt(item[2].slice(1), 16) : parseInt(item[2], 10);
        const number = kind === 'intr' ? String(value) : value.toString(16).toUpperCase().padStart(4, '0');
        found.push({ key: `${kind} ${number}`, name: item[1] });
      }
    }
  }
  return found;
}

// A first guess only for a routine whose name clearly writes something: a word that
// writes (Put, Out, Write, Print, Show, Emit) with what it writes, or a line end by name.
// A name that reads (Get, Read, In, Key) is left for the user: which input service fits
// cannot be told from it.
const OUTPUT_WORD = /(PUT|OUT|WRITE|PRINT|SHOW|EMIT)/;
const OUTPUT_KINDS = [
  [/HEX/, 'puthex'], [/REAL|FLOAT|FLT/, 'putreal'], [/PACK/, 'putpacked'],
  [/STR|TEXT|MSG|TXT/, 'puts'], [/DEC|NUM|INT/, 'putdec'], [/CRLF|NEWL|LINE|NL$/, 'newline'],
];

function guessService(name) {
  const upper = name.toUpperCase();
  if (/GET|READ|INPUT|KEY|^IN(?!T)/.test(upper)) return '';
  if (/^(CRLF|NEWLINE|NEWL|NL|LINEFEED|LF)$/.test(upper)) return 'newline';
  if (!OUTPUT_WORD.test(upper)) return '';
  const kind = OUTPUT_KINDS.find(([pattern]) => pattern.test(upper.replace(OUTPUT_WORD, ' ')));
  if (kind) return kind[1];
  // The writing word alone, or with a character: one character.
  return /^(PUT|OUT|WRITE|PRINT|EMIT)?(C|CH|CHAR|CHR)?(PUT|OUT|WRITE|PRINT|EMIT)?$/.test(upper) ? 'putc' : '';
}

function refreshBindings() {
  const declared = declaredRoutines();
  const names = new Map();
  for (const { key, name } of declared) {
    if (!names.has(key)) names.set(key, name);
    if (!page.bindings.has(key)) page.bindings.set(key, guessService(name));
  }
  const body = $('bindings');
  const keys = [...page.bindings.keys()].filter((key) => names.has(key) || page.bindings.get(key));
  body.replaceChildren(...keys.map((key) => {
    const row = document.createElement('tr');
    const routine = document.createElement('td');
    routine.textContent = key;
    const declaredAs = document.createElement('td');
    declaredAs.textContent = names.get(key) || '(not declared)';
    const serviceCell = document.createElement('td');
    const input = document.createElement('input');
    input.type = 'text';
    input.setAttribute('list', 'services');
    input.setAttribute('aria-label', `Service for ${names.get(key) || key}`);
    input.placeholder = 'unbound';
    input.value = page.bindings.get(key);
    input.dataset.routine = key;
    input.addEventListener('change', () => { page.bindings.set(key, input.value.trim()); workChanged(); });
    serviceCell.append(input);
    row.append(routine, declaredAs, serviceCell);
    return row;
  }));
}

// Bindings in the runner's file form: "intr 8 putc", "ext 1000 nop", "#" comments.
function parseBindings(text) {
  const bindings = new Map();
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.replace(/#.*/, '').trim();
    const m = /^(intr|ext)\s+([0-9A-Fa-f]+)\s+(\S+)$/i.exec(line);
    if (!m) continue;
    const kind = m[1].toLowerCase();
    const number = kind === 'intr' ? String(parseInt(m[2], 10)) : m[2].toUpperCase().padStart(4, '0');
    bindings.set(`${kind} ${number}`, m[3]);
  }
  return bindings;
}

// ---- the work: what is kept, examples and shared links

function workState() {
  saveEditor();
  return {
    files: page.files.map((f) => [f.name, f.text]),
    option: selectedOption(),
    bindings: [...page.bindings].filter(([, service]) => service),
    steps: $('steps').value,
    timeLimit: $('time-limit').value,
    stdin: $('stdin').value,
    base: $('base').value,
    active: page.active,
    origin: page.origin,
    link: page.link,
  };
}

function restoreState(state) {
  if (!state || !Array.isArray(state.files) || !state.files.length ||
      !state.files.every((f) => Array.isArray(f) && f.length === 2)) return false;
  $('option-l').checked = state.option === '/L';
  $('option-o').checked = state.option === '/O';
  $('steps').value = state.steps === undefined ? String(DEFAULT_STEPS) : String(state.steps);
  $('time-limit').value = state.timeLimit === undefined ? String(DEFAULT_TIME_LIMIT) : String(state.timeLimit);
  $('stdin').value = state.stdin ? String(state.stdin) : '';
  $('base').value = state.base ? String(state.base) : '400';
  page.bindings = new Map();
  for (const pair of Array.isArray(state.bindings) ? state.bindings : []) {
    if (Array.isArray(pair) && pair.length === 2) page.bindings.set(String(pair[0]), String(pair[1]));
  }
  setFiles(state.files.map(([name, text]) => [String(name), String(text)]));
  page.origin = typeof state.origin === 'string' ? state.origin : null;
  page.link = typeof state.link === 'string' ? state.link : '';
  $('examples').value = page.origin && PLAYGROUND_DATA.examples.some((e) => e.name === page.origin) ? page.origin : '';
  const active = Number(state.active);
  if (Number.isInteger(active) && active > 0 && active < page.files.length) selectFile(active);
  return true;
}

function readStored(key) {
  try {
    const text = localStorage.getItem(key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

function writeStored(key, value) {
  try {
    if (value) localStorage.setItem(key, JSON.stringify(value));
    else localStorage.removeItem(key);
    return true;
  } catch {
    return false;
  }
}

// The work is written to the browser's storage as it changes, a moment after the last
// key, and at once when the page goes away.
let saveTimer = 0;
function workChanged() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveWork, 250);
}

function saveWork() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  if (!editor || !page.files.length) return;
  if (!writeStored(WORK_KEY, workState())) $('status').textContent = 'The browser does not keep this work: its storage is off or full.';
}

// Work that is the user's own: anything but an example as shipped.
function isOwnWork() {
  saveEditor();
  if (!page.origin) return page.files.some((f) => f.text.trim() !== '');
  const example = PLAYGROUND_DATA.examples.find((e) => e.name === page.origin);
  if (!example) return true;
  const shipped = exampleFiles(example);
  return shipped.length !== page.files.length || shipped.some(([name, text], i) => page.files[i].name !== name || page.files[i].text !== text);
}

// What another choice replaces is kept, so that Undo (or "(your own)") brings it back.
function replaceWork(describe, load) {
  const before = workState();
  const own = isOwnWork();
  if (own && !window.confirm(`${describe} replaces the files you have here. They are kept, and Undo brings them back. Go on?`)) return false;
  if (own) writeStored(BEFORE_KEY, before);
  load();
  saveWork();
  if (own) showNotice(`${describe} opened; your work before it is kept.`, undoReplace);
  return true;
}

function undoReplace() {
  const before = readStored(BEFORE_KEY);
  if (!before) { showNotice('There is no earlier work to bring back.'); return; }
  const now = workState();
  restoreState(before);
  // The replaced version is kept in turn, so that Undo can be undone.
  writeStored(BEFORE_KEY, now);
  saveWork();
  showNotice('Your earlier work is back.', undoReplace);
}

function exampleFiles(example) {
  const includes = Object.entries(example.files).filter(([file]) => /\.mrv$/i.test(file));
  return [[example.main, example.source], ...includes];
}

function findExample(name) {
  const lower = name.toLowerCase();
  return PLAYGROUND_DATA.examples.find((e) => e.name.toLowerCase() === lower || e.main.toLowerCase() === lower) || null;
}

function exampleBindings(example) {
  const name = Object.keys(example.files).find((file) => /\.bind$/i.test(file));
  return name ? parseBindings(example.files[name]) : new Map();
}

function loadExample(name) {
  const example = findExample(name);
  if (!example) return false;
  page.bindings = exampleBindings(example);
  $('stdin').value = '';
  $('steps').value = String(DEFAULT_STEPS);
  setFiles(exampleFiles(example));
  page.origin = example.name;
  page.link = '';
  $('examples').value = example.name;
  return true;
}

function shareState() {
  const state = workState();
  const steps = stepLimit();
  return {
    files: state.files,
    option: state.option,
    bindings: state.bindings,
    steps: steps.value ?? DEFAULT_STEPS,
    stdin: state.stdin,
    base: state.base,
  };
}

async function shareAction() {
  const fragment = await encodeShare(shareState());
  const url = new URL(location.href);
  url.search = '';
  url.hash = fragment;
  history.replaceState(null, '', url.href);
  page.link = fragment;
  saveWork();
  $('share-url').value = url.href;
  $('share-url').select();
  try {
    await navigator.clipboard.writeText(url.href);
    $('status').textContent = 'Link copied: it holds the source files.';
  } catch {
    $('status').textContent = 'The link below holds the source files.';
  }
  page.actions++;
  document.body.dataset.actions = String(page.actions);
}

// ---- start

function wireControls() {
  const examples = $('examples');
  for (const example of PLAYGROUND_DATA.examples) {
    const option = document.createElement('option');
    option.value = option.textContent = example.name;
    examples.append(option);
  }
  examples.addEventListener('change', () => {
    const name = examples.value;
    if (!name) {
      // "(your own)": the work that the last example or link replaced.
      if (readStored(BEFORE_KEY)) undoReplace();
      else { showNotice('This is your own work; no example has replaced any.'); examples.value = page.origin || ''; }
      return;
    }
    if (!replaceWork(`The example ${name}`, () => loadExample(name))) {
      examples.value = page.origin || '';
      return;
    }
    const url = new URL(location.href);
    url.hash = '';
    url.search = `?example=${encodeURIComponent(name)}`;
    history.replaceState(null, '', url.href);
    compileAction();
  });
  // The compiler takes one option: /L and /O exclude each other.
  $('option-l').addEventListener('change', () => { if ($('option-l').checked) $('option-o').checked = false; workChanged(); });
  $('option-o').addEventListener('change', () => { if ($('option-o').checked) $('option-l').checked = false; workChanged(); });
  for (const id of ['steps', 'time-limit', 'stdin', 'base']) $(id).addEventListener('input', workChanged);
  const actions = { compile: compileAction, list: listAction, run: runAction, load: loadAction, share: shareAction, stop: stopAction };
  for (const [id, action] of Object.entries(actions)) {
    const button = $(id);
    if (ACTION_NEEDS[id]) {
      const missing = ACTION_NEEDS[id].filter((tool) => !page.tools[tool]);
      if (missing.length) button.title = `Not in this build: ${missing.join(', ')}`;
    }
    button.addEventListener('click', action);
  }
  $('share').disabled = false;
  setBusy(false);
  $('add-file').addEventListener('click', addFile);
  // On a narrow screen the list of services starts closed, so that the output is near.
  if (window.matchMedia('(max-width: 900px)').matches) document.querySelector('details.services').open = false;
  $('listing').addEventListener('click', (event) => {
    const row = event.target.closest('.listing-line');
    if (row) linkCodeLine(Number(row.dataset.offset));
  });
  // From the keyboard: the arrow keys pick a listing line, Enter shows its source line.
  $('listing').addEventListener('keydown', (event) => {
    const rows = [...$('listing').querySelectorAll('.listing-line')];
    if (!rows.length) return;
    const at = rows.findIndex((row) => row.classList.contains('current'));
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step) {
      event.preventDefault();
      const next = rows[Math.max(0, Math.min(rows.length - 1, at + step))];
      rows.forEach((row) => row.classList.toggle('current', row === next));
      next.scrollIntoView({ block: 'nearest' });
    } else if (event.key === 'Enter' && at >= 0) {
      event.preventDefault();
      linkCodeLine(Number(rows[at].dataset.offset));
    }
  });
  $('notice-close').addEventListener('click', hideNotice);
  const tabs = [...$('panel-tabs').querySelectorAll('[data-panel]')];
  tabs.forEach((tab, index) => {
    tab.addEventListener('click', () => showPanel(tab.dataset.panel));
    tab.addEventListener('keydown', (event) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
      let to = step === undefined ? null : (index + step + tabs.length) % tabs.length;
      if (event.key === 'Home') to = 0;
      if (event.key === 'End') to = tabs.length - 1;
      if (to !== null) { event.preventDefault(); showPanel(tabs[to].dataset.panel, true); }
    });
  });
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'Enter') {
      event.preventDefault();
      (page.tools.zrcrun && event.shiftKey ? runAction : compileAction)();
    } else if (event.key === 'Escape' && page.running) {
      stopAction();
    }
  });
  // Stored as it is, and once more as the page goes.
  window.addEventListener('pagehide', saveWork);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') saveWork(); });
}

// What the address asks for, and what was kept from before. A shared link opens beside
// the kept work (Undo brings that back); the kept work wins over the link it was opened
// from or shared as, so that a reload keeps the edits made since.
async function openStartingWork(params) {
  const stored = readStored(WORK_KEY);
  const hash = location.hash;
  const problems = [];
  if (hash.startsWith(SHARE_PREFIX) && !(stored && stored.link === hash)) {
    const shared = await decodeShare(hash).catch(() => null);
    if (shared && Array.isArray(shared.files) && shared.files.length) {
      const before = stored && restoreState(stored) && isOwnWork() ? stored : null;
      restoreState({ ...shared, origin: null, link: hash });
      if (before) {
        writeStored(BEFORE_KEY, before);
        showNotice('The shared program is open as a copy; your own work is kept.', undoReplace);
      }
      saveWork();
      return;
    }
    problems.push('The shared link is damaged or incomplete, so it was not opened.');
  }
  const example = params.get('example');
  if (example !== null && !findExample(example)) problems.push(`There is no example named "${example}".`);
  if (stored && restoreState(stored)) {
    if (example !== null && findExample(example) && stored.origin !== findExample(example).name) {
      const name = findExample(example).name;
      if (isOwnWork()) {
        writeStored(BEFORE_KEY, workState());
        loadExample(name);
        showNotice(`The example ${name} opened; your work before it is kept.`, undoReplace);
      } else {
        loadExample(name);
      }
    }
  } else if (!(example !== null && loadExample(example))) {
    loadExample(PLAYGROUND_DATA.examples[0].name);
  }
  if (problems.length) showNotice(`${problems.join(' ')} ${isOwnWork() ? 'Your own work is open.' : `The example ${page.origin} is open.`}`);
  saveWork();
}

const FILE_ADDRESS = 'This page must be served over http: browsers do not run the tools from a file: address. ' +
  'Serve its folder, for instance with "node playground/serve.mjs DIR 8080", and open http://127.0.0.1:8080/.';

async function start() {
  editor = new Editor($('editor'), new Highlighter(PLAYGROUND_DATA.grammar));
  if (location.protocol === 'file:') {
    // The examples can still be read; nothing can be run.
    loadExample(PLAYGROUND_DATA.examples[0].name);
    showNotice(FILE_ADDRESS);
    throw new Error('the page is not served');
  }
  let bindingsTimer = 0;
  editor.onChange = () => {
    saveEditor();
    if (page.origin) { page.origin = null; $('examples').value = ''; }  // the text is the user's own now
    clearTimeout(bindingsTimer);
    bindingsTimer = setTimeout(refreshBindings, 300);
    workChanged();
  };
  let linkedLine = 0;
  editor.onCaret = (caret) => {
    updateEditorStatus(caret);
    if (caret.line !== linkedLine) { linkedLine = caret.line; linkSourceLine(caret.line); editor.markLine(0); }
  };
  editor.onMarkersMoved = () => renderTabs();
  await startRunner();
  wireControls();
  const params = new URLSearchParams(location.search);
  await openStartingWork(params);
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn('offline copy not kept:', error));
  }
  page.readyAt = performance.now();
  document.body.dataset.ready = 'true';
  $('status').textContent = `Ready: ${Object.keys(page.tools).sort().join(', ')}`;
  if (params.get('run') === '1') {
    if (page.tools.zrcrun) runAction();
    else compileAction();
  } else {
    render();
  }
}

window.playground = page;
document.addEventListener('DOMContentLoaded', () => {
  start().catch((error) => {
    if (location.protocol !== 'file:') console.error(error);
    $('status').textContent = `The tools did not start: ${error.message}.`;
    document.body.dataset.ready = 'failed';
  });
});
