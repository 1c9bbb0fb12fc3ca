// The playground in a real browser: the system's headless chromium, driven over the
// DevTools protocol, on the built site served from 127.0.0.1. What the page shows is
// compared with what the native tools print for the same files.
//
//   node browser_test.mjs --site DIR --examples DIR --artifacts DIR --chromium PATH
//        --compiler PATH --sxload PATH [--zrcdis PATH] [--zrcrun PATH]
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { serveSite } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The DevTools driver comes from npm: `npm ci` in playground/test installs it.
const puppeteer = await import('puppeteer-core').then((m) => m.default, () => {
  console.error(`browser_test: puppeteer-core is not installed; run "npm ci" in ${here}`);
  process.exit(1);
});

function parseArguments(argv) {
  const options = {
    site: path.join(here, '..', '..', 'build-playground', 'playground'),
    examples: path.join(here, '..', '..', 'examples'),
    grammar: path.join(here, '..', '..', 'editors', 'textmate', 'mervo.tmLanguage.json'),
    artifacts: path.join(os.tmpdir(), 'playground-artifacts'),
    chromium: '/usr/bin/chromium',
  };
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = path.resolve(argv[i + 1]);
  return options;
}

const options = parseArguments(process.argv.slice(2));
fs.mkdirSync(options.artifacts, { recursive: true });

// ---- the native tools

// Runs a native tool in a directory of its own on the given files; text is 8-bit.
function runNative(tool, args, files, input = '') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-native-'));
  try {
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text, 'latin1');
    const run = spawnSync(options[tool], args, { cwd: dir, input: Buffer.from(input, 'latin1'), timeout: 30000 });
    const out = {};
    for (const name of fs.readdirSync(dir)) out[name] = fs.readFileSync(path.join(dir, name), 'latin1');
    return { status: run.status, stdout: run.stdout.toString('latin1'), stderr: run.stderr.toString('latin1'), files: out };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const MANY_YES = 'Y\n'.repeat(200);

function nativeCompile(files, main, option) {
  const name = main.replace(/\.mrv$/i, '');
  const run = runNative('compiler', option ? [name, option] : [name], files, MANY_YES);
  const zrcName = Object.keys(run.files).find((f) => f.toLowerCase() === `${main.split('.')[0].toLowerCase()}.zrc`);
  return { ...run, zrcName, zrc: zrcName ? run.files[zrcName] : null };
}

// What a terminal shows of a tool's output: CR LF is one line end and the bell shows
// nothing. A carriage return of any other kind is not expected here.
function terminalText(bytes) {
  const text = bytes.replace(/\r\n/g, '\n').replace(/\x07/g, '');
  assert.ok(!text.includes('\r'), `unexpected carriage return in ${JSON.stringify(bytes)}`);
  return text;
}

// The compiler's diagnostics: "FILE:LINE:COLUMN: error N: MESSAGE" lines on standard error.
function diagnosticLines(stderr) {
  return stderr.split(/\r?\n/).filter((line) => /^.+?:\d+:\d+: (error \d+|warning|fatal): /.test(line));
}

// ---- the browser

let server;
let browser;
let origin;
const pageErrors = [];

// Each page opens in a browser context of its own, with nothing stored from another, unless
// it is given one to share (a reload of kept work, say).
async function openPage(query = '', { colorScheme = 'light', context = null, viewport = { width: 1280, height: 820 } } = {}) {
  const page = await (context || await browser.createBrowserContext()).newPage();
  page.on('dialog', (dialog) => dialog.accept());
  await page.setViewport(viewport);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') pageErrors.push(message.text()); });
  await page.goto(`${origin}/${query}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// A console shows both output streams as a terminal does, standard error in marked spans:
// the lines of standard output alone (the lines that hold only standard error left out),
// and the text of standard error.
async function consoleParts(page, id) {
  return page.$eval(`#${id}`, (element) => {
    const lines = [[]];
    for (const node of element.childNodes) {
      const isError = node.nodeType === 1 && node.classList.contains('stderr');
      const pieces = node.textContent.split('\n');
      pieces.forEach((piece, i) => {
        if (i > 0) lines.push([]);
        if (piece) lines[lines.length - 1].push([isError, piece]);
      });
    }
    const out = lines.filter((line) => !(line.length && line.every(([isError]) => isError)))
      .map((line) => line.filter(([isError]) => !isError).map(([, t]) => t).join('')).join('\n');
    const err = [...element.querySelectorAll('.stderr')].map((span) => span.textContent).join('\n');
    return { out, err };
  });
}

const shownStdout = async (page, id) => (await consoleParts(page, id)).out;
// Standard error as the console shows it: its lines, blank ones left out.
const errorLines = (stderr) => stderr.replace(/\r/g, '').split('\n').filter((line) => line !== '').join('\n');
const actionCount = (page) => page.evaluate(() => Number(document.body.dataset.actions || 0));

async function click(page, id) {
  const before = await actionCount(page);
  await page.click(`#${id}`);
  await page.waitForFunction((n) => Number(document.body.dataset.actions || 0) > n, { timeout: 15000 }, before);
}

async function replaceEditorText(page, source) {
  await page.click('.editor-input');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(source);
}

async function markers(page) {
  return page.$$eval('.editor-marker', (list) => list.map((m) => ({ line: Number(m.dataset.line), column: Number(m.dataset.column), title: m.title })));
}

async function screenshot(page, name, { fullPage = true } = {}) {
  await page.screenshot({ path: path.join(options.artifacts, `${name}.png`), fullPage });
}

const timings = [];

before(async () => {
  server = await serveSite(options.site);
  origin = `http://127.0.0.1:${server.address().port}`;
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: options.chromium,
    headless: false,  // --headless is given above, as the system chromium takes it
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'playground-chromium-')),
    args,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.writeFileSync(path.join(options.artifacts, 'timings.json'), JSON.stringify(timings, null, 2));
});

// ---- the examples

const examples = fs.readdirSync(options.examples).filter((f) => /\.mrv$/i.test(f)).sort();

// The bindings an example ships beside it, in the runner's file form.
function exampleBindingsFile(main) {
  const stem = main.replace(/\.mrv$/i, '').toLowerCase();
  return fs.readdirSync(options.examples).find((f) => /\.bind$/i.test(f) && f.split('.')[0].toLowerCase() === stem);
}

describe('each example opened with run=1', () => {
  for (const main of examples) {
    test(main, async () => {
      const source = fs.readFileSync(path.join(options.examples, main), 'latin1');
      const files = { [main]: source };
      const bindings = exampleBindingsFile(main);
      if (bindings) files[bindings] = fs.readFileSync(path.join(options.examples, bindings), 'latin1');
      const compiled = nativeCompile(files, main);
      const page = await openPage(`?example=${encodeURIComponent(main.replace(/\.mrv$/i, ''))}&run=1`);
      await page.waitForFunction(() => Number(document.body.dataset.actions || 0) >= 1);
      timings.push({ example: main, readyAt: await page.evaluate(() => window.playground.readyAt),
        ...(await page.evaluate(() => window.playground.timings[0])) });

      assert.equal(await page.evaluate(() => window.playground.results.compile.stdout), compiled.stdout);
      assert.equal(await shownStdout(page, 'transcript'), terminalText(compiled.stdout));
      assert.equal(compiled.status, 0, 'the example compiles');
      if (options.zrcdis) {
        const listing = runNative('zrcdis', [compiled.zrcName], { [compiled.zrcName]: compiled.zrc });
        assert.equal(await text(page, 'listing'), terminalText(listing.stdout));
      }
      if (options.zrcrun) {
        const runArgs = [...(bindings ? ['--bindings', bindings] : []), compiled.zrcName];
        const ran = runNative('zrcrun', runArgs, { ...files, [compiled.zrcName]: compiled.zrc });
        assert.equal(await page.evaluate(() => window.playground.results.run.stdout), ran.stdout);
        assert.equal(await text(page, 'output'), terminalText(ran.stdout));
        assert.equal(await text(page, 'run-error'), terminalText(ran.stderr).replace(/\n+$/, ''));
        assert.equal(await page.$eval('#output', (e) => e.dataset.status), String(ran.status));
      }
      await screenshot(page, `example-${main.replace(/\.mrv$/i, '')}`);
      await page.close();
    });
  }
});

// ---- an error typed in, shown and marked, then fixed

describe('a typed program with an error', () => {
  const MAIN = 'first.mrv';
  const broken = 'int X;\nbegin\n  X:= 2 +* 3\nend\n';
  const fixed = 'int X;\nbegin\n  X:= 2 + 3\nend\n';
  let page;

  before(async () => {
    page = await openPage();
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
  });
  after(() => page.close());

  test('the transcript is the terminal\'s and the diagnostics are marked where they are', async (t) => {
    await replaceEditorText(page, broken);
    await click(page, 'compile');
    const native = nativeCompile({ [MAIN]: broken }, MAIN);
    assert.equal(await shownStdout(page, 'transcript'), terminalText(native.stdout));
    assert.match(await shownStdout(page, 'transcript'), /ERROR NO\. 26 \*+\nILLEGAL FACTOR\nATTEMPT TO CONTINUE \(Y\/N\)\? Y\n/);
    // Standard error is in the console too, marked apart: each diagnostic with its source
    // line and the caret under the column, where the terminal shows it.
    assert.equal((await consoleParts(page, 'transcript')).err, errorLines(native.stderr));
    assert.match(await text(page, 'transcript'), /ILLEGAL FACTOR\nfirst\.MRV:3:10: error 26: ILLEGAL FACTOR\n  X:= 2 \+\* 3\n {9}\^\nATTEMPT TO CONTINUE/i);
    await screenshot(page, 'error');
    const expected = diagnosticLines(native.stderr);
    if (expected.length === 0) {
      t.skip('this compiler writes no diagnostics on standard error');
      return;
    }
    // The factor error is reported at the "*" that cannot start a factor: line 3, column 10.
    assert.match(expected[0], /^first\.mrv:3:10: error 26: ILLEGAL FACTOR$/i);
    const shown = await page.$$eval('#diagnostics li', (list) => list.map((li) => li.textContent));
    assert.deepEqual(shown, expected);
    const positions = expected.map((line) => {
      const [, l, c] = /:(\d+):(\d+): /.exec(line);
      return { line: Number(l), column: Number(c) };
    });
    assert.deepEqual((await markers(page)).map(({ line, column }) => ({ line, column })), positions);
    assert.match((await markers(page))[0].title, /ILLEGAL FACTOR/);
    // The gutter shows the message of its line too.
    assert.match(await page.$eval('.gutter-line.has-marker', (e) => e.title), /ILLEGAL FACTOR/);
  });

  test('fixing it takes the marker away', async () => {
    await replaceEditorText(page, fixed);
    await click(page, 'compile');
    const native = nativeCompile({ [MAIN]: fixed }, MAIN);
    assert.equal(await shownStdout(page, 'transcript'), terminalText(native.stdout));
    assert.match(await shownStdout(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
    assert.equal(await text(page, 'diagnostics'), '');
    assert.deepEqual(await markers(page), []);
    assert.equal(await page.$$eval('.gutter-line.has-marker', (list) => list.length), 0);
    await screenshot(page, 'fixed');
  });
});

describe('diagnostics in the compiler\'s standard error form', () => {
  // Each is "FILE:LINE:COLUMN: error N: MESSAGE" (or warning, fatal), then the source line
  // and a line with "^" under the column; a source line may itself look like a diagnostic.
  const stderr = [
    'main.mrv:3:10: error 26: ILLEGAL FACTOR',
    '  X:= 2 +* 3',
    '         ^',
    'DEFS.MRV:2:1: warning: EXPONENT TOO BIG',
    'x:1:1: error 1: NOT A DIAGNOSTIC',
    '^',
    'main.mrv:5:1: fatal: OUT OF MEMORY',
    'end',
    '^',
    '',
  ].join('\n');

  test('become markers at their line and column, in the file they name', async () => {
    const page = await openPage();
    await page.evaluate((errors) => {
      setFiles([['main.mrv', 'int X;\nbegin\n  X:= 2 +* 3;\n  X:= 1\nend\n'], ['DEFS.MRV', 'real R;\ndefine Big = 1E99;\n']]);
      window.playground.diagnostics = parseDiagnostics(errors);
      render();
    }, stderr);
    assert.deepEqual(await page.$$eval('#diagnostics li', (list) => list.map((li) => [li.textContent, li.className])), [
      ['main.mrv:3:10: error 26: ILLEGAL FACTOR', 'error'],
      ['DEFS.MRV:2:1: warning: EXPONENT TOO BIG', 'warning'],
      ['main.mrv:5:1: fatal: OUT OF MEMORY', 'fatal'],
    ]);
    assert.deepEqual(await markers(page), [
      { line: 3, column: 10, title: 'error 26: ILLEGAL FACTOR' },
      { line: 5, column: 1, title: 'fatal: OUT OF MEMORY' },
    ]);
    // The marker covers the "*" at column 10, a character's width from the tenth.
    const box = await page.$eval('.editor-marker', (m) => [m.style.left, m.style.width]);
    assert.deepEqual(box, ['9ch', '1ch']);
    assert.equal(await page.$$eval('.file-tab.has-marker', (tabs) => tabs.map((t) => t.dataset.file).join()), 'main.mrv,DEFS.MRV');
    // Clicking the warning opens its file with the caret on it.
    await page.click('#diagnostics li.warning');
    assert.equal(await page.$eval('.file-tab[aria-current="true"]', (t) => t.dataset.file), 'DEFS.MRV');
    assert.deepEqual(await markers(page), [{ line: 2, column: 1, title: 'warning: EXPONENT TOO BIG' }]);
    assert.match(await text(page, 'editor-status'), /Ln 2, Col 1 +warning: EXPONENT TOO BIG/);
    await screenshot(page, 'diagnostics-form');
    await page.close();
  });
});

describe('a program nested too deep', () => {
  // The native compiler stops at 1000 levels of nesting with its runtime's report. The
  // page's worker may have less stack than that takes: then the page says so, and the
  // next compile works as before.
  test('ends with the runtime\'s report, or the page says its stack ran out; the next compile works', async () => {
    const page = await openPage();
    const MAIN = 'deep.mrv';
    const nested = (depth) => `int X;\nbegin\n  X:= ${'('.repeat(depth)}1${')'.repeat(depth)}\nend\n`;
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
    for (const depth of [1500, 600]) {
      const source = nested(depth);
      // Pasted rather than typed: the text is long.
      await page.$eval('.editor-input', (e, text) => { e.value = text; e.dispatchEvent(new Event('input')); }, source);
      await click(page, 'compile');
      const native = nativeCompile({ [MAIN]: source }, MAIN);
      if (depth > 1000 && !(await page.evaluate(() => window.playground.results.compile))) {
        assert.match(await text(page, 'status'), /^Compile failed: compiler ran out of the browser's stack/);
        continue;
      }
      assert.equal(await shownStdout(page, 'transcript'), terminalText(native.stdout), `depth ${depth}`);
    }
    assert.match(await shownStdout(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
    await page.close();
  });
});

// ---- options, include files, share

describe('include files and a shared link', () => {
  const MAIN = 'sum.mrv';
  const DEFS = 'DEFS.MRV';
  const defs = 'define Limit = 10;\nint Total;\n';
  const main = 'include DEFS;\nint I;\nbegin\n  Total:= 0;\n  for I:= 1, Limit do Total:= Total + I\nend\n';
  let page;
  let url;

  before(async () => {
    page = await openPage();
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
  });
  after(() => page.close());

  test('an include file added as a tab is read by the compiler, with /L listing the source', async () => {
    await replaceEditorText(page, main);
    await page.click('.add-file');
    await page.keyboard.type(`${DEFS}\n`);
    await replaceEditorText(page, defs);
    await page.click(`.file-tab[data-file="${MAIN}"]`);
    await page.click('#option-l');
    await click(page, 'compile');
    const native = nativeCompile({ [MAIN]: main, [DEFS]: defs }, MAIN, '/L');
    assert.match(native.stdout, /INCLUDING-/);
    assert.equal(await shownStdout(page, 'transcript'), terminalText(native.stdout));
    assert.equal(await text(page, 'transcript-command'), 'compiler sum /L');
    await screenshot(page, 'include');
  });

  test('Share puts the files into the address, compressed', async () => {
    await click(page, 'share');
    url = await page.$eval('#share-url', (e) => e.value);
    const fragment = new URL(url).hash;
    assert.match(fragment, /^#code=[A-Za-z0-9_-]+$/);
    assert.equal(new URL(url).origin, origin);
    // Raw deflate of JSON, in base64url: the files are in it, and nothing else is needed.
    const packed = Buffer.from(fragment.slice('#code='.length), 'base64url');
    const state = JSON.parse(zlib.inflateRawSync(packed).toString('utf8'));
    assert.deepEqual(state.files, [[MAIN, main], [DEFS, defs]]);
    assert.equal(state.option, '/L');
  });

  test('opening the link restores the files and the option', async () => {
    const reopened = await openPage(url.slice(origin.length + 1));
    const files = await reopened.evaluate(() => window.playground.files.map((f) => [f.name, f.text]));
    assert.deepEqual(files, [[MAIN, main], [DEFS, defs]]);
    assert.equal(await reopened.$eval('#option-l', (e) => e.checked), true);
    await click(reopened, 'compile');
    const native = nativeCompile({ [MAIN]: main, [DEFS]: defs }, MAIN, '/L');
    assert.equal(await shownStdout(reopened, 'transcript'), terminalText(native.stdout));
    await screenshot(reopened, 'shared');
    await reopened.close();
  });
});

// ---- run with bindings, a step limit and input; load

describe('run and load', () => {
  const MAIN = 'squares.mrv';
  const squares = 'code Put = 8, Num = 9, Line = 10, Get = 11;\nint I, N;\nbegin\n  N:= Get;\n' +
    '  for I:= 1, N do begin Num(I * I); Put(^ ) end;\n  Line\nend\n';
  const bindings = { 'intr 8': 'putc', 'intr 9': 'putdec', 'intr 10': 'newline', 'intr 11': 'getdec' };
  const intrArgs = ['--intr', '8=putc,9=putdec,10=newline,11=getdec'];
  let page;
  let compiled;

  before(async () => {
    page = await openPage();
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
    compiled = nativeCompile({ [MAIN]: squares }, MAIN);
  });
  after(() => page.close());

  test('the code numbers are bound to the services picked, and input is read', { skip: !options.zrcrun }, async () => {
    await replaceEditorText(page, squares);
    await page.click('[data-panel="run"]');
    await page.waitForFunction(() => document.querySelectorAll('#bindings input').length === 4);
    for (const [routine, service] of Object.entries(bindings)) {
      const input = `#bindings input[data-routine="${routine}"]`;
      await page.$eval(input, (e) => { e.value = ''; });
      await page.type(input, service);
      await page.$eval(input, (e) => e.dispatchEvent(new Event('change')));
    }
    await page.$eval('#stdin', (e) => { e.value = '5\n'; });
    for (let round = 0; round < 2; round++) {
      await click(page, 'run');
      const ran = runNative('zrcrun', [...intrArgs, compiled.zrcName], { [compiled.zrcName]: compiled.zrc }, '5\n');
      assert.equal(ran.stdout, '1 4 9 16 25 \n', 'the native runner');
      assert.equal(await page.evaluate(() => window.playground.results.run.stdout), ran.stdout, `run ${round + 1}`);
      assert.equal(await text(page, 'run-error'), '');
    }
    await screenshot(page, 'run');
  });

  test('a step limit stops the run with the runner\'s report', { skip: !options.zrcrun }, async () => {
    await page.$eval('#steps', (e) => { e.value = '12'; });
    await click(page, 'run');
    const ran = runNative('zrcrun', [...intrArgs, '--steps', '12', compiled.zrcName], { [compiled.zrcName]: compiled.zrc }, '5\n');
    assert.equal(ran.status, 2);
    assert.match(ran.stderr, /STEP LIMIT/);
    assert.equal(await text(page, 'run-error'), terminalText(ran.stderr).replace(/\n+$/, ''));
    assert.equal(await page.evaluate(() => window.playground.results.run.stdout), ran.stdout);
    assert.equal(await page.$eval('#output', (e) => e.dataset.status), '2');
    await page.$eval('#steps', (e) => { e.value = '10000000'; });
  });

  test('Load writes the ASM file for the base address given', async () => {
    await replaceEditorText(page, squares);
    await page.click('[data-panel="load"]');
    await page.$eval('#base', (e) => { e.value = '5A0'; });
    await click(page, 'load');
    const loaded = runNative('sxload', ['squares'], { [compiled.zrcName]: compiled.zrc }, '5A0\n');
    assert.equal(loaded.status, 0);
    assert.match(loaded.files['squares.ASM'], /ORG\s+05A0h/i);
    assert.equal(await text(page, 'load-transcript'), terminalText(loaded.stdout));
    assert.equal(await text(page, 'asm'), terminalText(loaded.files['squares.ASM']));
    assert.equal(await page.$eval('#asm-download', (e) => e.download), 'squares.ASM');
    await screenshot(page, 'load');
  });
});

// ---- highlighting by the editor grammar's rules

describe('highlighting', () => {
  test('the page colours by the editor grammar, read as it is', async () => {
    const page = await openPage();
    const grammar = JSON.parse(fs.readFileSync(options.grammar, 'utf8'));
    assert.deepEqual(await page.evaluate(() => PLAYGROUND_DATA.grammar), grammar);
    await replaceEditorText(page, 'include DEFS; \\ note \\\nint X; real R;\nbeginning X:= $1F + ^A; S:= "a^"b"; quit\n');
    const classes = await page.$$eval('.editor-view span', (spans) => spans.map((s) => [s.textContent, s.className]));
    const classOf = (piece) => (classes.find(([t]) => t === piece) || [piece, '(none)'])[1];
    // Each piece's scope as the grammar's rules give it.
    assert.match(classOf('include'), /\btm-keyword-control\b/);
    assert.match(classOf(' DEFS'), /\btm-string\b/);
    assert.match(classOf(' note '), /\btm-comment\b/);
    assert.match(classOf('int'), /\btm-storage-type\b/);
    assert.match(classOf('real'), /\btm-storage-type\b/);
    assert.match(classOf('beginning'), /\btm-keyword-control\b/);
    assert.match(classOf('quit'), /\btm-keyword-control\b/);
    assert.match(classOf('$1F'), /\btm-constant-numeric\b/);
    assert.match(classOf('^A'), /\btm-constant-character\b/);
    assert.match(classOf('^"'), /\btm-constant-character-escape\b/);
    assert.match(classOf('X'), /\btm-variable\b/);
    await page.close();
  });
});

// ---- light and dark

function luminance(rgb) {
  const [r, g, b] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const contrast = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

describe('the reader\'s colour preference', () => {
  for (const scheme of ['light', 'dark']) {
    test(scheme, async () => {
      const page = await openPage(`?example=${encodeURIComponent(examples[0].replace(/\.mrv$/i, ''))}&run=1`, { colorScheme: scheme });
      await page.waitForFunction(() => Number(document.body.dataset.actions || 0) >= 1);
      const colours = await page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        return {
          background: style('body').backgroundColor,
          text: style('body').color,
          editor: style('.editor').backgroundColor,
          source: style('.editor-view').color,
          console: style('#transcript').backgroundColor,
          consoleText: style('#transcript').color,
          highlighted: [...document.querySelectorAll('.editor-view span')].map((s) => getComputedStyle(s).color),
        };
      });
      const back = luminance(colours.background);
      if (scheme === 'light') assert.ok(back > 0.7, `light background ${colours.background}`);
      else assert.ok(back < 0.05, `dark background ${colours.background}`);
      assert.ok(contrast(back, luminance(colours.text)) >= 7, 'body text contrast');
      assert.ok(contrast(luminance(colours.editor), luminance(colours.source)) >= 7, 'source text contrast');
      assert.ok(contrast(luminance(colours.console), luminance(colours.consoleText)) >= 7, 'console text contrast');
      for (const colour of new Set(colours.highlighted)) {
        assert.ok(contrast(luminance(colours.editor), luminance(colour)) >= 3, `highlight ${colour} readable`);
      }
      await screenshot(page, `scheme-${scheme}`);
      await page.close();
    });
  }
});

// ---- speed, measured and reported

describe('compile latency', () => {
  test('measured for every example (reported, not judged)', async () => {
    const page = await openPage();
    const report = [];
    for (const main of examples) {
      const name = main.replace(/\.mrv$/i, '');
      await page.select('#examples', name);
      await page.waitForFunction(() => !window.playground.running && window.playground.results.compile);
      const ms = [];
      for (let i = 0; i < 20; i++) {
        await click(page, 'compile');
        ms.push(await page.evaluate(() => window.playground.timings[window.playground.timings.length - 1].compileMs));
      }
      ms.sort((a, b) => a - b);
      report.push({ example: name, median: ms[10], max: ms[19] });
    }
    const firsts = timings.filter((t) => t.example).map((t) => ({ example: t.example, readyAt: t.readyAt, afterReady: t.sinceReady + t.ms, compile: t.compileMs }));
    timings.push({ later: report });
    console.log(`ready after loading (ms): ${firsts.map((f) => `${f.example} ${f.readyAt.toFixed(0)}`).join(', ')}`);
    console.log(`first action after ready, compile, list and run (ms): ${firsts.map((f) => `${f.example} ${f.afterReady.toFixed(1)} (compile ${f.compile.toFixed(1)})`).join(', ')}`);
    console.log(`later compiles (ms, median/max of 20): ${report.map((r) => `${r.example} ${r.median.toFixed(2)}/${r.max.toFixed(2)}`).join(', ')}`);
    await page.close();
  });
});

describe('once loaded', () => {
  test('the page needs no network', async () => {
    const page = await openPage(`?example=${encodeURIComponent(examples[0].replace(/\.mrv$/i, ''))}`);
    const requests = [];
    page.on('request', (request) => { if (!/^(data|blob):/.test(request.url())) requests.push(request.url()); });
    await page.setOfflineMode(true);
    await click(page, options.zrcrun ? 'run' : 'compile');
    await click(page, 'load');
    await click(page, 'share');
    assert.match(await shownStdout(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
    assert.notEqual(await text(page, 'asm'), '');
    assert.deepEqual(requests, []);
    await page.close();
  });
});

// ---- typing keeps up

// A program of about 43 KB: many procedures with comments, strings and numbers.
function bigProgram(bytes) {
  const parts = ['\\ A long program, to type in.\ncode PutDec = 1, PutC = 2, NewLine = 3;\nint Total;\n'];
  for (let n = 1; parts.join('').length < bytes; n++) {
    parts.push(`proc Step${n}(A, B);  \\ step ${n} \\\nint A, B;\nbegin\n  Total:= Total + A * ${n} - B / 3;\n` +
      `  if Total > $7FF then Total:= 0;\n  PutC(^x); PutDec("text ${n}")\nend;\n`);
  }
  parts.push('begin\n  Total:= 0;\n  Step1(1, 2)\nend\n');
  return parts.join('');
}

describe('the editor keeps up', () => {
  const source = bigProgram(43 * 1024);

  // The cost of a keystroke typed: from the key's event through the text area's edit and
  // the page's handling of it to the layout it needs, which a listener after the
  // editor's own forces (median and largest of the keys typed). Reported beside it: the
  // time to the next frame, which includes waiting for that frame.
  async function keystrokeCost(page, keys) {
    await page.evaluate(() => {
      window.keyCosts = [];
      window.frameCosts = [];
      const input = document.querySelector('.editor-input');
      window.addEventListener('keydown', () => {
        const at = performance.now();
        window.keyAt = at;
        requestAnimationFrame(() => window.frameCosts.push(performance.now() - at));
      }, true);
      input.addEventListener('input', () => {
        void document.querySelector('.editor-view').getBoundingClientRect().height;
        void document.querySelector('.editor-gutter').getBoundingClientRect().height;
        window.keyCosts.push(performance.now() - window.keyAt);
      });
    });
    for (let i = 0; i < keys; i++) {
      await page.keyboard.type(i % 10 === 9 ? '\n' : 'x');
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    }
    const sorted = (list) => list.slice().sort((a, b) => a - b);
    const [costs, frames] = await page.evaluate(() => [window.keyCosts, window.frameCosts]);
    const key = sorted(costs);
    const frame = sorted(frames);
    return { median: key[Math.floor(key.length / 2)], max: key[key.length - 1], frameMedian: frame[Math.floor(frame.length / 2)] };
  }

  // The page's own work for a keystroke, without waiting for a frame: the edit, the
  // highlighting and the layout it forces.
  async function scriptCost(page, keys) {
    return page.evaluate((n) => {
      const input = document.querySelector('.editor-input');
      const costs = [];
      for (let i = 0; i < n; i++) {
        const started = performance.now();
        document.execCommand('insertText', false, i % 10 === 9 ? '\n' : 'y');
        void document.querySelector('.editor-view').getBoundingClientRect().height;
        void input.scrollHeight;
        costs.push(performance.now() - started);
      }
      costs.sort((a, b) => a - b);
      return { median: costs[Math.floor(n / 2)], max: costs[n - 1] };
    }, keys);
  }

  test('a keystroke at 43 KB costs at most 16 ms, and 50 ms with a CPU four times slower', async () => {
    const page = await openPage();
    await page.$eval('.editor-input', (e, text) => { e.value = text; e.dispatchEvent(new Event('input')); }, source);
    assert.ok(source.length >= 43 * 1024);
    // In the middle of the text, where every line below moves.
    await page.evaluate(() => {
      const input = document.querySelector('.editor-input');
      const at = input.value.indexOf('proc Step200(');
      input.focus();
      input.setSelectionRange(at, at);
      input.scrollTop = (input.value.slice(0, at).split('\n').length - 5) * 20;
    });
    const built = await page.$$eval('.editor-view span', (spans) => spans.length);
    const normal = await keystrokeCost(page, 30);
    const script = await scriptCost(page, 30);
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const slow = await keystrokeCost(page, 20);
    const slowScript = await scriptCost(page, 20);
    await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    // For comparison, the browser's own share: a bare text area with the same text.
    const bare = await browser.newPage();
    await bare.setViewport({ width: 1280, height: 820 });
    await bare.setContent('<textarea class="editor-input" wrap="off" spellcheck="false" style="width:600px;height:600px;font:14px monospace"></textarea><pre class="editor-view"></pre><div class="editor-gutter"></div>');
    await bare.$eval('textarea', (e, text) => { e.value = text; const at = text.indexOf('proc Step200('); e.focus(); e.setSelectionRange(at, at); }, source);
    const bareNormal = await keystrokeCost(bare, 30);
    const bareSession = await bare.createCDPSession();
    await bareSession.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const bareSlow = await keystrokeCost(bare, 20);
    await bare.close();
    timings.push({ keystroke43KB: { bytes: source.length, elements: built, normal, script, slow4x: slow, slowScript4x: slowScript, bareTextArea: bareNormal, bareTextArea4x: bareSlow } });
    console.log(`keystroke at ${source.length} bytes (${built} highlighted pieces built): ` +
      `${normal.median.toFixed(2)} ms median, ${normal.max.toFixed(2)} max (${normal.frameMedian.toFixed(1)} to the next frame), ` +
      `inserted by script ${script.median.toFixed(2)} ms; 4x slower CPU ${slow.median.toFixed(2)} ms median, ${slow.max.toFixed(2)} max ` +
      `(${slow.frameMedian.toFixed(1)} to the next frame), by script ${slowScript.median.toFixed(2)} ms; ` +
      `a bare text area with the same text ${bareNormal.median.toFixed(2)} ms, 4x slower ${bareSlow.median.toFixed(2)} ms`);
    assert.ok(built < 3000, `only the lines in view are built (${built} pieces)`);
    assert.ok(script.median <= 16, `script and layout ${script.median} ms`);
    assert.ok(normal.median <= 16, `keystroke ${normal.median} ms`);
    assert.ok(slowScript.median <= 50, `4x slower: script and layout ${slowScript.median} ms`);
    assert.ok(slow.median <= 50, `4x slower: keystroke ${slow.median} ms`);
    // What was typed is in the text, highlighted where it is seen, and kept.
    assert.match(await page.$eval('.editor-input', (e) => e.value), /x{9}\ny{9}\n/);
    await screenshot(page, 'typing-43KB', { fullPage: false });
    await page.close();
  });

  test('after any edits the lines and their highlighting are those of the whole text read afresh', async () => {
    const page = await openPage();
    await page.$eval('.editor-input', (e, text) => { e.value = text; e.dispatchEvent(new Event('input')); }, bigProgram(6000));
    const mismatches = await page.evaluate(() => {
      // A fixed sequence of edits: typing, deleting across lines, opening and closing
      // comments and strings that change the highlighting of the lines after them.
      let seed = 7;
      const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
      const pieces = ['x', '\n', '\\ ', '"', 'begin ', ';\n', '\\', '$1F', '(', ')'];
      const input = document.querySelector('.editor-input');
      const found = [];
      for (let round = 0; round < 150; round++) {
        const at = random(input.value.length + 1);
        input.focus();
        if (random(3) === 0) input.setSelectionRange(at, Math.min(input.value.length, at + random(40)));
        else input.setSelectionRange(at, at);
        if (random(4) === 0) document.execCommand('delete');
        else document.execCommand('insertText', false, pieces[random(pieces.length)]);
        if (round % 10 === 9) input.scrollTop = random(input.scrollHeight);
        const text = input.value;
        if (editor.lines.join('\n') !== text) found.push(`round ${round}: lines`);
        let start = 0;
        const starts = text.split('\n').map((line) => { const s = start; start += line.length + 1; return s; });
        if (starts.join() !== editor.lineStarts.join()) found.push(`round ${round}: line starts`);
      }
      // The lines in view against a highlighting of the whole text from its start.
      editor.readScroll();
      editor.renderView();
      const fresh = new Highlighter(PLAYGROUND_DATA.grammar).tokenize(input.value);
      const first = editor.shown.first;
      editor.shown.elements.forEach((element, k) => {
        const expected = fresh[first + k].map(([t, scopes]) => `${t}|${scopeClasses(scopes)}`).join(' ');
        const shown = [...element.childNodes].map((n) => `${n.textContent}|${n.nodeType === 1 ? n.className : ''}`).join(' ');
        if (expected !== shown) found.push(`line ${first + k + 1}: ${shown} instead of ${expected}`);
        if (element.textContent !== editor.lines[first + k]) found.push(`line ${first + k + 1}: text`);
      });
      return found;
    });
    assert.deepEqual(mismatches, []);
    await page.close();
  });

  test('markers move with the text, find and replace works, brackets are matched', async () => {
    const page = await openPage();
    await page.evaluate(() => { window.playground.files[0].name = 'mark.mrv'; });
    await replaceEditorText(page, 'int X;\nbegin\n  X:= 2 +* 3\nend\n');
    await click(page, 'compile');
    const first = (await markers(page))[0];
    assert.deepEqual([first.line, first.column], [3, 10]);
    // A line typed above moves the marker down; text typed before it on its line moves it right.
    await page.evaluate(() => { const e = document.querySelector('.editor-input'); e.focus(); e.setSelectionRange(0, 0); });
    await page.keyboard.type('\\ note\n');
    await page.evaluate(() => { const e = document.querySelector('.editor-input'); const at = e.value.indexOf('X:= 2'); e.setSelectionRange(at, at); });
    await page.keyboard.type('Y:= 1; ');
    const moved = (await markers(page))[0];
    assert.deepEqual([moved.line, moved.column], [4, 17]);
    assert.equal(await page.$eval('.editor-input', (e) => e.value.split('\n')[3][16]), '*');
    // Find and replace, through the keyboard; undo takes the replacement back.
    await page.keyboard.down('Control'); await page.keyboard.press('f'); await page.keyboard.up('Control');
    await page.keyboard.type('X');
    await page.$eval('.editor-find .replace-text', (e) => { e.value = 'Count'; });
    assert.match(await page.$eval('.editor-find .find-count', (e) => e.textContent), /2 found/);
    await page.click('.editor-find .replace-all');
    assert.equal(await page.$eval('.editor-input', (e) => e.value), '\\ note\nint Count;\nbegin\n  Y:= 1; Count:= 2 +* 3\nend\n');
    await page.keyboard.down('Control'); await page.keyboard.press('z'); await page.keyboard.up('Control');
    assert.equal(await page.$eval('.editor-input', (e) => e.value), '\\ note\nint X;\nbegin\n  Y:= 1; X:= 2 +* 3\nend\n');
    await page.keyboard.press('Escape');
    // A bracket at the caret is marked with its partner.
    await replaceEditorText(page, 'int X;\nbegin\n  X:= (2 + (3))\nend\n');
    await page.evaluate(() => { const e = document.querySelector('.editor-input'); const at = e.value.indexOf('('); e.focus(); e.setSelectionRange(at, at); e.dispatchEvent(new Event('select')); });
    assert.deepEqual(await page.$$eval('.editor-bracket.matched', (list) => list.map((b) => [b.dataset.line, b.dataset.column].join(':'))), ['3:7', '3:15']);
    await screenshot(page, 'editor-tools');
    await page.close();
  });
});

// ---- source lines linked with the listing

describe('source and listing', { skip: !options.zrcdis }, () => {
  test('the caret\'s line marks its code in the listing, and a listing line shows its source line', async () => {
    const page = await openPage('?example=primes');
    await click(page, 'list');
    const source = await page.evaluate(() => window.playground.files[0].text.split('\n'));
    const ifLine = source.findIndex((line) => /if N \/ D \* D = N then/.test(line)) + 1;
    const forLine = source.findIndex((line) => /for N:= 2, 49 do/.test(line)) + 1;
    assert.ok(ifLine > 0 && forLine > 0);
    await page.evaluate((line) => editor.reveal(line, 1), ifLine);
    const linked = await page.$$eval('.listing-line.linked', (rows) => rows.map((row) => row.textContent.slice(31).trim().split(/\s+/)[0]));
    // The line's own code: its division, product, comparison, jump and store.
    for (const op of ['DIV', 'MUL', 'EQ', 'JPF', 'STOS']) assert.ok(linked.includes(op), `${op} in ${linked}`);
    assert.ok(!linked.includes('FORTEST'));
    const forTest = await page.$$eval('.listing-line', (rows) => rows.find((row) => /FORTEST/.test(row.textContent)).dataset.offset);
    await page.click(`.listing-line[data-offset="${forTest}"]`);
    assert.deepEqual(await page.evaluate(() => editor.caret()), { line: forLine, column: 1 });
    assert.equal(await page.$eval('.editor-linked-line', (band) => Number(band.dataset.line)), forLine);
    // From the keyboard: the first listing line (ENTER, before any statement) and the next.
    await page.evaluate((line) => editor.reveal(line, 1), ifLine);
    await page.focus('#listing');
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowDown');
    const picked = await page.$eval('.listing-line.current', (row) => row.textContent);
    await page.keyboard.press('Enter');
    assert.match(picked, /^0005 /);
    assert.deepEqual(await page.evaluate(() => editor.caret()), { line: forLine, column: 1 });
    await screenshot(page, 'linked-listing');
    await page.close();
  });
});

// ---- runs in a worker: Stop, the time limit, the end shown

describe('a run that does not end', () => {
  const MAIN = 'loop.mrv';
  const loop = 'int X;\nbegin\n  X:= 0;\n  loop X:= X + 1\nend\n';

  test('leaves the page responsive, and Stop ends it', { skip: !options.zrcrun }, async () => {
    const page = await openPage();
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
    await replaceEditorText(page, loop);
    await page.click('[data-panel="run"]');
    await page.$eval('#steps', (e) => { e.value = '0'; });
    const before = await actionCount(page);
    await page.click('#run');
    await page.waitForFunction(() => document.body.dataset.busy === 'true');
    // The page answers while the run goes on: a frame comes within moments.
    const frame = await page.evaluate(() => new Promise((resolve) => {
      const started = performance.now();
      requestAnimationFrame(() => resolve(performance.now() - started));
    }));
    assert.ok(frame < 200, `a frame after ${frame} ms`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await page.$eval('#stop', (e) => e.disabled), false);
    await page.click('#stop');
    await page.waitForFunction((n) => Number(document.body.dataset.actions) > n, { timeout: 5000 }, before);
    assert.equal(await page.$eval('#run-end', (e) => e.dataset.end), 'stopped');
    assert.equal(await text(page, 'run-end'), 'Stopped');
    assert.match(await text(page, 'status'), /^Run: compiled in [\d.]+ ms; run: stopped\.$/);
    // The tools start again at once: the next action works.
    await page.$eval('#steps', (e) => { e.value = '100'; });
    await click(page, 'run');
    assert.equal(await page.$eval('#run-end', (e) => e.dataset.end), 'step-limit');
    assert.equal(await text(page, 'run-end'), 'Stopped at the step limit (exit status 2)');
    assert.equal(await page.$eval('#output', (e) => e.dataset.status), '2');
    await screenshot(page, 'stopped');
    // The time limit stops a run by itself.
    await page.$eval('#steps', (e) => { e.value = '0'; });
    await page.$eval('#time-limit', (e) => { e.value = '1'; });
    const started = Date.now();
    await click(page, 'run');
    assert.ok(Date.now() - started < 5000);
    assert.equal(await page.$eval('#run-end', (e) => e.dataset.end), 'time-limit');
    assert.match(await text(page, 'status'), /run: stopped after the time limit of 1 s\./);
    await page.close();
  });

  test('the end and the exit status of every kind of run are shown', { skip: !options.zrcrun }, async () => {
    const page = await openPage();
    await page.evaluate((name) => { window.playground.files[0].name = name; }, 'ends.mrv');
    const cases = [
      ['int X;\nbegin X:= 1 end\n', 'normal', '0', /^Ended normally \(exit status 0\)$/, /^Run: compiled in [\d.]+ ms; run: ended normally \(exit status 0\)\.$/],
      ['int X, Y;\nbegin Y:= 0; X:= 1 / Y end\n', 'error', '2', /^Runtime error \(exit status 2\): DIVISION BY ZERO at [0-9A-F]{4} \(step \d+\)$/, /run: runtime error \(exit status 2\): DIVISION BY ZERO/],
      ['int X;\nbegin X:= 2 +* 3 end\n', 'not-compiled', '', /did not compile/, /^Run: compile failed \(exit status 1, \d+ errors?\)\.$/],
    ];
    for (const [program, end, status, shown, statusLine] of cases) {
      await replaceEditorText(page, program);
      await click(page, 'run');
      await page.click('[data-panel="run"]');
      assert.equal(await page.$eval('#run-end', (e) => e.dataset.end), end, program);
      assert.equal(await page.$eval('#output', (e) => e.dataset.status), status, program);
      assert.match(await text(page, 'run-end'), shown);
      assert.match(await text(page, 'status'), statusLine);
    }
    await page.close();
  });
});

// ---- what the loader writes on standard error

describe('the loader\'s standard error', () => {
  test('is shown in its console, marked apart', async () => {
    const page = await openPage();
    const MAIN = 'base.mrv';
    const program = 'int X;\nbegin X:= 1 end\n';
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
    await replaceEditorText(page, program);
    await page.click('[data-panel="load"]');
    await page.$eval('#base', (e) => { e.value = '12G'; });
    await click(page, 'load');
    const compiled = nativeCompile({ [MAIN]: program }, MAIN);
    const loaded = runNative('sxload', ['base'], { [compiled.zrcName]: compiled.zrc }, '12G\n');
    assert.notEqual(loaded.stderr, '', 'the native loader says something on standard error');
    // Both streams as the loader wrote them, standard error in marked spans.
    assert.equal(await page.evaluate(() => window.playground.results.load.stdout), loaded.stdout);
    assert.equal(await page.evaluate(() => window.playground.results.load.stderr), loaded.stderr);
    assert.equal((await consoleParts(page, 'load-transcript')).err, errorLines(loaded.stderr));
    assert.match(await text(page, 'load-transcript'), /read as 12/);
    assert.match(await text(page, 'status'), /load: /);
    await screenshot(page, 'load-stderr');
    await page.close();
  });
});

// ---- bindings guessed only from names that clearly write

describe('bindings', () => {
  test('are guessed for names that write and left open for names that read', async () => {
    const page = await openPage();
    await replaceEditorText(page, 'code GetDec = 4, PutDec = 1, ReadInt = 5, GetNum = 6, GetLine = 7, ChOut = 8, CrLf = 9, PutStr = 10, Text = 11;\nint A;\nbegin A:= GetDec; PutDec(A) end\n');
    await page.click('[data-panel="run"]');
    await page.waitForFunction(() => document.querySelectorAll('#bindings input').length === 9);
    const guessed = await page.$$eval('#bindings tr', (rows) => rows.map((row) => [row.cells[1].textContent, row.querySelector('input').value]));
    assert.deepEqual(guessed, [
      ['GetDec', ''], ['PutDec', 'putdec'], ['ReadInt', ''], ['GetNum', ''], ['GetLine', ''],
      ['ChOut', 'putc'], ['CrLf', 'newline'], ['PutStr', 'puts'], ['Text', ''],
    ]);
    // The services are listed beside the table.
    assert.match(await page.$eval('.services', (e) => e.textContent), /getdec.*skips blanks/s);
    await page.close();
  });
});

// ---- names, links and limits the page cannot use

describe('what the page cannot use is said so', () => {
  test('a main file without .MRV, a name with a dot too many, an include name with a folder', async () => {
    const page = await openPage();
    for (const [index, name, message] of [
      [0, 'PROG', /must end in \.MRV/], [0, 'a.b.mrv', /at most one "\."/], [1, '../UP.MRV', /no folders/],
    ]) {
      if (index === 1 && await page.$$eval('.file-tab', (t) => t.length) < 2) {
        await page.click('#add-file');
        await page.keyboard.press('Enter');
      }
      const before = await page.evaluate((i) => window.playground.files[i].name, index);
      await page.click(`#files li[data-index="${index}"] .file-tab`);
      await page.keyboard.press('F2');
      await page.keyboard.down('Control'); await page.keyboard.press('a'); await page.keyboard.up('Control');
      await page.keyboard.type(`${name}\n`);
      assert.match(await text(page, 'notice-text'), message, name);
      assert.equal(await page.evaluate((i) => window.playground.files[i].name, index), before, name);
    }
    await screenshot(page, 'bad-name');
    await page.close();
  });

  test('a bad step limit stops the run before it starts', { skip: !options.zrcrun }, async () => {
    const page = await openPage();
    for (const bad of ['-5', 'abc', '1.5']) {
      await page.$eval('#steps', (e, v) => { e.value = v; }, bad);
      await click(page, 'run');
      assert.match(await text(page, 'notice-text'), new RegExp(`step limit "${bad.replace('.', '\\.')}" is not a whole number`));
      assert.match(await text(page, 'status'), /^Run: not started\./);
    }
    await page.close();
  });

  test('a garbled link or an unknown example says so and keeps the work', async () => {
    const context = await browser.createBrowserContext();
    const page = await openPage('', { context });
    await replaceEditorText(page, 'int Mine;\nbegin Mine:= 1 end\n');
    await page.evaluate(() => saveWork());
    for (const query of ['#code=AAAA-not-deflate', '?example=nosuch']) {
      const again = await openPage(query, { context });
      assert.match(await text(again, 'notice-text'), query.startsWith('#') ? /shared link is damaged/ : /no example named "nosuch"/);
      assert.equal(await again.evaluate(() => window.playground.files[0].text), 'int Mine;\nbegin Mine:= 1 end\n');
      await again.close();
    }
    await page.close();
    await context.close();
  });
});

// ---- the work is kept

describe('the work kept in the browser', () => {
  test('comes back after a reload, with its files and settings', async () => {
    const context = await browser.createBrowserContext();
    const page = await openPage('', { context });
    await replaceEditorText(page, 'include PARTS;\nbegin Shared:= 2 end\n');
    await page.click('#add-file');
    await page.keyboard.type('PARTS.MRV\n');
    await page.click('.editor-input');
    await page.keyboard.type('int Shared;\n');
    await page.$eval('#stdin', (e) => { e.value = '7\n'; e.dispatchEvent(new Event('input')); });
    await page.click('#option-o');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await page.evaluate(() => window.playground.files.map((f) => [f.name, f.text])),
      [[await page.evaluate(() => window.playground.files[0].name), 'include PARTS;\nbegin Shared:= 2 end\n'], ['PARTS.MRV', 'int Shared;\n']]);
    assert.equal(await page.$eval('#stdin', (e) => e.value), '7\n');
    assert.equal(await page.$eval('#option-o', (e) => e.checked), true);
    await screenshot(page, 'restored');

    // An example asks before it replaces the work, and Undo brings the work back.
    const dialogs = [];
    page.on('dialog', (dialog) => dialogs.push(dialog.message()));
    await page.select('#examples', 'primes');
    await page.waitForFunction(() => window.playground.files[0].name === 'primes.mrv');
    assert.equal(dialogs.length, 1);
    assert.match(dialogs[0], /replaces the files you have here/);
    await page.click('#notice-undo');
    assert.equal(await page.evaluate(() => window.playground.files[1].text), 'int Shared;\n');

    // After Share, edits made later survive a reload of the shared address.
    await click(page, 'share');
    const shared = await page.$eval('#share-url', (e) => e.value);
    await page.click('.editor-input');
    await page.keyboard.type('\\ later \\');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.match(await page.evaluate(() => window.playground.files[window.playground.active].text), /\\ later \\/);

    // A shared link opened elsewhere is a copy beside the kept work.
    const elsewhere = await browser.createBrowserContext();
    const other = await openPage('', { context: elsewhere });
    await replaceEditorText(other, 'int Other;\nbegin Other:= 3 end\n');
    await other.evaluate(() => saveWork());
    await other.goto('about:blank');
    await other.goto(shared);
    await other.waitForSelector('body[data-ready="true"]');
    assert.match(await text(other, 'notice-text'), /copy; your own work is kept/);
    assert.equal(await other.evaluate(() => window.playground.files[1].name), 'PARTS.MRV');
    await other.click('#notice-undo');
    assert.equal(await other.evaluate(() => window.playground.files[0].text), 'int Other;\nbegin Other:= 3 end\n');
    await other.close();
    await elsewhere.close();
    await page.close();
    await context.close();
  });
});

// ---- offline, file:, a phone

describe('offline and on a phone', () => {
  test('after its first load the site reloads and works with no network', async () => {
    const context = await browser.createBrowserContext();
    const page = await openPage('?example=primes', { context });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.ok(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)), 'the service worker answers');
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
    await click(page, options.zrcrun ? 'run' : 'compile');
    assert.match(await shownStdout(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
    await screenshot(page, 'offline');
    await page.setOfflineMode(false);
    await page.close();
    await context.close();
  });

  test('from a file: address the page says that it must be served', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`file://${path.join(options.site, 'index.html')}`);
    await page.waitForSelector('body[data-ready="failed"]', { timeout: 15000 });
    assert.match(await text(page, 'notice-text'), /must be served over http/);
    // The examples can still be read.
    assert.equal(await page.evaluate(() => window.playground.files[0].name), examples[0]);
    assert.match(await page.$eval('.editor-view', (e) => e.textContent), /\S/);
    await screenshot(page, 'file-address');
    await page.close();
    await context.close();
  });

  test('on a phone the output comes into view after a run', { skip: !options.zrcrun }, async () => {
    const page = await openPage('?example=primes', { viewport: { width: 390, height: 844, isMobile: true, hasTouch: true } });
    await click(page, 'run');
    const box = await page.$eval('#output', (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; });
    assert.ok(box.top >= 0 && box.top < 844, `the output at ${box.top} px`);
    await screenshot(page, 'phone');
    await page.close();
  });
});

// ---- accessibility

describe('accessibility', () => {
  const axeSource = fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

  async function axe(page, state) {
    await page.evaluate(axeSource);
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const found = result.violations.map((v) => `${state}: ${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    return found;
  }

  test('axe-core finds no violation in any state, light or dark', async () => {
    const found = [];
    let states = 0;
    for (const scheme of ['light', 'dark']) {
      const page = await openPage('?example=primes', { colorScheme: scheme });
      const check = async (state) => { states++; found.push(...await axe(page, `${scheme} ${state}`)); };
      await check('opened');
      await click(page, 'compile');
      await check('compiled');
      await replaceEditorText(page, 'int X;\nbegin\n  X:= 2 +* 3\nend\n');
      await click(page, 'compile');
      await check('errors');
      await page.click('#add-file');
      await page.keyboard.press('Enter');
      await check('include file');
      await page.click('#files li[data-index="0"] .file-tab');
      await page.evaluate(() => loadExample('primes'));
      await click(page, 'list');
      await check('listing');
      if (options.zrcrun) {
        await click(page, 'run');
        await check('run');
      }
      await click(page, 'load');
      await check('load');
      await page.click('.editor-input');
      await page.keyboard.down('Control'); await page.keyboard.press('f'); await page.keyboard.up('Control');
      await check('find');
      await page.keyboard.press('Escape');
      await page.$eval('#steps', (e) => { e.value = 'abc'; });
      await click(page, 'run');
      await check('notice');
      await page.close();
    }
    timings.push({ axe: { states, violations: found } });
    console.log(`axe-core ${JSON.parse(fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'package.json'), 'utf8')).version}: ${states} states, ${found.length} violations`);
    assert.deepEqual(found, []);
  });

  test('everything is reached by the keyboard, with visible focus', async () => {
    const page = await openPage('?example=primes');
    // Tab goes through the actions, the files, the editor and the result tabs.
    const reached = new Set();
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return { id: e.id || e.className || e.tagName, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
          inEditor: Boolean(e.closest('.editor')) };
      });
      if (focused.id === 'BODY') continue;  // past the last control, before the first
      reached.add(focused.id);
      const editorOutline = focused.inEditor && await page.$eval('.editor', (e) => getComputedStyle(e).outlineStyle !== 'none');
      assert.ok(focused.outline || editorOutline, `focus shows on ${focused.id}`);
      if (focused.inEditor) { await page.keyboard.press('Escape'); }
    }
    for (const id of ['compile', 'run', 'share', 'file-tab', 'editor-input', 'tab-console', 'transcript']) {
      assert.ok([...reached].some((r) => String(r).split(' ').includes(id) || r === id), `${id} reached by Tab (${[...reached].join(', ')})`);
    }
    // The result tabs move with the arrow keys; the shortcuts are written on the page.
    await page.focus('#tab-console');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-listing');
    assert.equal(await page.$eval('#panel-listing', (e) => e.hidden), false);
    assert.match(await text(page, 'shortcuts'), /Ctrl\+Enter compile.*Ctrl\+Shift\+Enter run/);
    // Ctrl+Enter compiles from the editor.
    await page.click('.editor-input');
    const before = await actionCount(page);
    await page.keyboard.down('Control'); await page.keyboard.press('Enter'); await page.keyboard.up('Control');
    await page.waitForFunction((n) => Number(document.body.dataset.actions) > n, {}, before);
    await page.close();
  });
});

// ---- the development server and the size of the site

describe('the development server', () => {
  test('answers a bad request with 400 and goes on, compresses, and answers "not modified"', async () => {
    const http = await import('node:http');
    const get = (pathName, headers = {}) => new Promise((resolve, reject) => {
      const request = http.request({ host: '127.0.0.1', port: server.address().port, path: pathName, headers }, (response) => {
        const chunks = [];
        response.on('data', (c) => chunks.push(c));
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      });
      request.on('error', reject);
      request.end();
    });
    assert.equal((await get('/%E0%A4%A')).status, 400);
    assert.equal((await get('/..%2F..%2Fetc%2Fpasswd')).status, 404);
    const page = await get('/', { 'Accept-Encoding': 'gzip, br' });
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-encoding'], 'gzip');
    assert.match(zlib.gunzipSync(page.body).toString('utf8'), /MERVO playground/);
    assert.ok(page.headers.etag);
    assert.match(page.headers['cache-control'], /no-cache/);
    assert.equal((await get('/', { 'If-None-Match': page.headers.etag })).status, 304);
    assert.equal((await get('/compiler.wasm')).headers['content-type'], 'application/wasm');
  });

  test('the whole site is at most 350 KB gzipped, with one loader for the tools', () => {
    let total = 0;
    for (const name of fs.readdirSync(options.site)) total += zlib.gzipSync(fs.readFileSync(path.join(options.site, name)), { level: 9 }).length;
    const worker = fs.readFileSync(path.join(options.site, 'worker.js'), 'utf8');
    timings.push({ siteGzipped: total });
    console.log(`site: ${total} bytes gzipped`);
    assert.ok(total <= 350 * 1024, `${total} bytes`);
    assert.equal(worker.match(/var asmLibraryArg=/g).length, 1);
    assert.ok(!fs.readFileSync(path.join(options.site, 'playground.js'), 'utf8').includes('asmLibraryArg'));
  });
});

describe('the page', () => {
  test('raised no script error', () => {
    assert.deepEqual(pageErrors, []);
  });
});
