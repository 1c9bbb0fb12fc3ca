// The playground page: source files in tabs, and the actions Compile, Listing, Run, Load
// and Share, each carried out by the tools themselves. After every action the page writes
// the transcript, the diagnostics, the listing and the run output into the elements
// "transcript", "diagnostics", "listing" and "output", which tools and tests read.

const $ = (id) => document.getElementById(id);
const SCRIPT_URL = document.currentScript ? document.currentScript.src : document.baseURI;
const DEFAULT_STEPS = 10000000;
const MAX_STEPS = 1000000000;  // runs share the page's thread, so there is always a limit

// ---- the page's state

const page = {
  tools: {},
  files: [],          // [{ name, text }]; the first is the main file
  active: 0,
  bindings: new Map(),  // "intr 8" or "ext 1000" to a service name
  results: { compile: null, listing: null, run: null, load: null },
  diagnostics: [],
  actions: 0,
  timings: [],
  readyAt: 0,
};
let editor = null;

// ---- names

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
    }));
}

// ---- the tools' runs

function sourceFiles() {
  saveEditor();
  return Object.fromEntries(page.files.map((file) => [file.name, file.text]));
}

function selectedOption() {
  if ($('option-l').checked) return '/L';
  if ($('option-o').checked) return '/O';
  return '';
}

// Compile: every continue prompt is answered "Y".
function compile() {
  const main = page.files[0].name;
  const args = [commandName(main)];
  const option = selectedOption();
  if (option) args.push(option);
  const started = performance.now();
  const result = page.tools.compiler.run(args, sourceFiles(), repeatedAnswer('Y'));
  const ms = performance.now() - started;
  const zrcName = withExtension(main, 'ZRC');
  const zrc = findFile(result.files, zrcName);
  page.results.compile = {
    ...result,
    command: ['compiler', ...args].join(' '),
    ms,
    zrcName,
    zrc: result.status === 0 ? zrc : null,
  };
  page.diagnostics = parseDiagnostics(result.stderr);
  return page.results.compile;
}

function compiledFiles() {
  const compiled = page.results.compile;
  return { [compiled.zrcName]: compiled.zrc };
}

function notCompiled(command) {
  return { status: null, stdout: '', stderr: '', command, skipped: 'The program did not compile without errors.' };
}

function list() {
  const compiled = page.results.compile;
  const args = [compiled.zrcName];
  const command = ['zrcdis', ...args].join(' ');
  if (!compiled.zrc) return (page.results.listing = notCompiled(command));
  page.results.listing = { ...page.tools.zrcdis.run(args, compiledFiles(), null), command };
  return page.results.listing;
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

function stepLimit() {
  const steps = Math.floor(Number($('steps').value));
  return Number.isFinite(steps) && steps >= 1 ? Math.min(steps, MAX_STEPS) : DEFAULT_STEPS;
}

function run() {
  refreshBindings();  // a declaration typed just now gets its row before the run
  const compiled = page.results.compile;
  const args = [...bindingArguments(), '--steps', String(stepLimit()), compiled.zrcName];
  const command = ['zrcrun', ...args].join(' ');
  if (!compiled.zrc) return (page.results.run = notCompiled(command));
  const input = linesInput($('stdin').value);
  page.results.run = { ...page.tools.zrcrun.run(args, compiledFiles(), input), command };
  return page.results.run;
}

// Load: the base address is the answer to the loader's question.
function load() {
  const compiled = page.results.compile;
  const main = page.files[0].name;
  const args = [commandName(main)];
  const command = ['sxload', ...args].join(' ');
  if (!compiled.zrc) return (page.results.load = notCompiled(command));
  const base = $('base').value.trim();
  const result = page.tools.sxload.run(args, compiledFiles(), linesInput(`${base}\n`));
  const asmName = withExtension(main, 'ASM');
  page.results.load = { ...result, command, asmName, asm: findFile(result.files, asmName) };
  return page.results.load;
}

// ---- actions

function perform(name, steps) {
  const started = performance.now();
  let failure = null;
  try {
    page.results.compile = page.results.listing = page.results.run = page.results.load = null;
    page.diagnostics = [];
    steps();
  } catch (error) {
    failure = error;
    console.error(error);
  }
  const ms = performance.now() - started;
  const compile = page.results.compile;
  page.timings.push({ action: name, ms, compileMs: compile ? compile.ms : null, sinceReady: started - page.readyAt });
  render();
  page.actions++;
  document.body.dataset.actions = String(page.actions);
  const status = failure ? `${name} failed: ${failure.message}` :
    `${name}: ${compile && compile.status === 0 ? 'compiled' : 'compile errors'} in ${compile ? compile.ms.toFixed(1) : '?'} ms`;
  $('status').textContent = status;
}

const compiledWell = () => Boolean(page.results.compile && page.results.compile.zrc);

function compileAction() {
  perform('Compile', () => {
    compile();
    if (page.tools.zrcdis) list();
  });
  showPanel('console');
}

function listAction() {
  perform('Listing', () => { compile(); list(); });
  showPanel(compiledWell() ? 'listing' : 'console');
}

function runAction() {
  perform('Run', () => {
    compile();
    if (page.tools.zrcdis) list();
    run();
  });
  showPanel(compiledWell() ? 'run' : 'console');
}

function loadAction() {
  perform('Load', () => {
    compile();
    if (page.tools.zrcdis) list();
    load();
  });
  showPanel(compiledWell() ? 'load' : 'console');
}

// ---- showing results

function setText(id, text) { $(id).textContent = text; }

function render() {
  const compiled = page.results.compile;
  setText('transcript-command', compiled ? compiled.command : '');
  setText('transcript', compiled ? renderTerminal(compiled.stdout) : '');
  renderDiagnostics();
  renderToolOutput('listing', page.results.listing);
  renderToolOutput('run', page.results.run);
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
    item.textContent = d.text;
    item.addEventListener('click', () => revealDiagnostic(d));
    return item;
  }));
}

function renderToolOutput(kind, result) {
  const ids = kind === 'listing'
    ? { command: 'listing-command', out: 'listing', err: null }
    : { command: 'run-command', out: 'output', err: 'run-error' };
  setText(ids.command, result ? result.command : '');
  let out = '';
  let err = '';
  if (result && result.skipped) err = result.skipped;
  else if (result) {
    out = renderTerminal(result.stdout);
    err = renderTerminal(result.stderr).replace(/\n+$/, '');
  }
  setText(ids.out, out);
  $(ids.out).dataset.status = result && result.status !== null ? String(result.status) : '';
  if (ids.err) setText(ids.err, err);
  else if (err) setText(ids.out, err);
}

function renderLoad() {
  const result = page.results.load;
  setText('load-command', result ? result.command : '');
  setText('load-transcript', result ? (result.skipped || renderTerminal(result.stdout)) : '');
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

function showPanel(name) {
  for (const tab of $('panel-tabs').querySelectorAll('[data-panel]')) {
    const selected = tab.dataset.panel === name;
    tab.setAttribute('aria-selected', String(selected));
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

// ---- source files as tabs

function saveEditor() {
  if (editor && page.files[page.active]) page.files[page.active].text = editor.text;
}

function selectFile(index) {
  saveEditor();
  page.active = index;
  editor.setText(page.files[index].text);
  editor.setMarkers(markersFor(page.files[index].name));
  renderTabs();
  updateEditorStatus(editor.caret());
}

function setFiles(files) {
  page.files = files.map(([name, text]) => ({ name, text }));
  page.active = 0;
  page.diagnostics = [];
  editor.setText(page.files[0].text);
  renderTabs();
  refreshBindings();
}

function renderTabs() {
  const bar = $('files');
  bar.replaceChildren(...page.files.map((file, index) => fileTab(file, index)));
  const add = document.createElement('button');
  add.type = 'button';
  add.className = 'add-file';
  add.textContent = '+ include file';
  add.title = 'Add a file that the program includes';
  add.addEventListener('click', addFile);
  bar.append(add);
}

function fileTab(file, index) {
  const tab = document.createElement('span');
  tab.className = 'file-tab';
  tab.setAttribute('role', 'tab');
  tab.setAttribute('aria-selected', String(index === page.active));
  tab.dataset.file = file.name;
  tab.title = index === 0 ? 'The main file (double-click to rename)' : 'An include file (double-click to rename)';
  const label = document.createElement('span');
  label.textContent = file.name;
  tab.append(label);
  if (markersFor(file.name).length) tab.classList.add('has-marker');
  tab.addEventListener('click', () => { if (index !== page.active) selectFile(index); });
  tab.addEventListener('dblclick', () => renameFile(tab, index));
  if (index > 0) {
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.textContent = '×';
    close.title = `Remove ${file.name}`;
    close.addEventListener('click', (event) => { event.stopPropagation(); removeFile(index); });
    tab.append(close);
  }
  return tab;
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
  renameFile($('files').children[page.active], page.active);
}

function removeFile(index) {
  saveEditor();
  page.files.splice(index, 1);
  selectFile(Math.min(page.active >= index ? Math.max(0, page.active - 1) : page.active, page.files.length - 1));
}

function renameFile(tab, index) {
  const input = document.createElement('input');
  input.type = 'text';
  input.value = page.files[index].name;
  input.setAttribute('aria-label', 'File name');
  tab.replaceChildren(input);
  input.focus();
  input.select();
  let done = false;
  const finish = (keep) => {
    if (done) return;
    done = true;
    const name = input.value.trim();
    const clash = page.files.some((f, i) => i !== index && f.name.toLowerCase() === name.toLowerCase());
    if (keep && name && !clash && /^[^\s\\,;]+$/.test(name)) page.files[index].name = name;
    renderTabs();
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') finish(true);
    if (event.key === 'Escape') finish(false);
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

// A first guess for a routine the user has not bound, from its name.
const SERVICE_GUESSES = [
  [/CRLF|NEWL|^NL$|LINE/, 'newline'], [/REAL|FLOAT/, 'putreal'], [/HEX/, 'puthex'],
  [/PACK/, 'putpacked'], [/TEXT|STR|MSG|PUTS/, 'puts'], [/DEC|NUM|INT/, 'putdec'],
  [/GETC|KEY|READC|GETCH/, 'getc'], [/^GET|^READ|^IN/, 'getdec'], [/PUT|OUT|EMIT|CHAR|CH/, 'putc'],
];

function guessService(name) {
  const upper = name.toUpperCase();
  const guess = SERVICE_GUESSES.find(([pattern]) => pattern.test(upper));
  return guess ? guess[1] : '';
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
    input.placeholder = 'unbound';
    input.value = page.bindings.get(key);
    input.dataset.routine = key;
    input.addEventListener('change', () => page.bindings.set(key, input.value.trim()));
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

// ---- examples and shared links

function exampleBindings(example) {
  const name = Object.keys(example.files).find((file) => /\.bind$/i.test(file));
  return name ? parseBindings(example.files[name]) : new Map();
}

function loadExample(name) {
  const example = PLAYGROUND_DATA.examples.find((e) => e.name.toLowerCase() === name.toLowerCase() ||
    e.main.toLowerCase() === name.toLowerCase());
  if (!example) return false;
  const includes = Object.entries(example.files).filter(([file]) => /\.mrv$/i.test(file));
  page.bindings = exampleBindings(example);
  $('stdin').value = '';
  $('steps').value = String(DEFAULT_STEPS);
  setFiles([[example.main, example.source], ...includes]);
  $('examples').value = example.name;
  return true;
}

function shareState() {
  saveEditor();
  return {
    files: page.files.map((f) => [f.name, f.text]),
    option: selectedOption(),
    bindings: [...page.bindings].filter(([, service]) => service),
    steps: stepLimit(),
    stdin: $('stdin').value,
    base: $('base').value,
  };
}

function restoreState(state) {
  if (!Array.isArray(state.files) || !state.files.length) return false;
  $('option-l').checked = state.option === '/L';
  $('option-o').checked = state.option === '/O';
  page.bindings = new Map(state.bindings || []);
  $('steps').value = String(state.steps || DEFAULT_STEPS);
  $('stdin').value = state.stdin || '';
  $('base').value = state.base || '400';
  setFiles(state.files.map(([name, text]) => [String(name), String(text)]));
  $('examples').value = '';
  return true;
}

async function shareAction() {
  const fragment = await encodeShare(shareState());
  const url = new URL(location.href);
  url.search = '';
  url.hash = fragment;
  history.replaceState(null, '', url.href);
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
    if (!examples.value) return;
    loadExample(examples.value);
    const url = new URL(location.href);
    url.hash = '';
    url.search = `?example=${encodeURIComponent(examples.value)}`;
    history.replaceState(null, '', url.href);
    compileAction();
  });
  // The compiler takes one option: /L and /O exclude each other.
  $('option-l').addEventListener('change', () => { if ($('option-l').checked) $('option-o').checked = false; });
  $('option-o').addEventListener('change', () => { if ($('option-o').checked) $('option-l').checked = false; });
  const actions = { compile: compileAction, list: listAction, run: runAction, load: loadAction, share: shareAction };
  const needs = { compile: ['compiler'], list: ['compiler', 'zrcdis'], run: ['compiler', 'zrcrun'], load: ['compiler', 'sxload'], share: [] };
  for (const [id, action] of Object.entries(actions)) {
    const button = $(id);
    const missing = needs[id].filter((tool) => !page.tools[tool]);
    button.disabled = missing.length > 0;
    if (missing.length) button.title = `Not in this build: ${missing.join(', ')}`;
    button.addEventListener('click', action);
  }
  for (const tab of $('panel-tabs').querySelectorAll('[data-panel]')) {
    tab.addEventListener('click', () => showPanel(tab.dataset.panel));
  }
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'Enter') {
      event.preventDefault();
      (page.tools.zrcrun && event.shiftKey ? runAction : compileAction)();
    }
  });
}

async function start() {
  editor = new Editor($('editor'), new Highlighter(PLAYGROUND_DATA.grammar));
  let bindingsTimer = 0;
  editor.onChange = () => {
    saveEditor();
    $('examples').value = '';  // the text is the user's own now
    clearTimeout(bindingsTimer);
    bindingsTimer = setTimeout(refreshBindings, 300);
  };
  editor.onCaret = updateEditorStatus;
  page.tools = await startTools(PLAYGROUND_DATA.tools, SCRIPT_URL);
  wireControls();

  const params = new URLSearchParams(location.search);
  const shared = await decodeShare(location.hash).catch(() => null);
  if (!(shared && restoreState(shared)) && !loadExample(params.get('example') || '')) {
    loadExample(PLAYGROUND_DATA.examples[0].name);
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
    console.error(error);
    $('status').textContent = `The tools did not start: ${error.message}`;
    document.body.dataset.ready = 'failed';
  });
});
