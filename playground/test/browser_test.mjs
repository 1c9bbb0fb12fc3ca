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

async function openPage(query = '', { colorScheme = 'light' } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 820 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') pageErrors.push(message.text()); });
  await page.goto(`${origin}/${query}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);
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

async function screenshot(page, name) {
  await page.screenshot({ path: path.join(options.artifacts, `${name}.png`), fullPage: true });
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
      assert.equal(await text(page, 'transcript'), terminalText(compiled.stdout));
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
    assert.equal(await text(page, 'transcript'), terminalText(native.stdout));
    assert.match(await text(page, 'transcript'), /ERROR NO\. 26 \*+\nILLEGAL FACTOR\nATTEMPT TO CONTINUE \(Y\/N\)\? Y\n/);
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
    assert.equal(await text(page, 'transcript'), terminalText(native.stdout));
    assert.match(await text(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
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
    assert.equal(await page.$eval('.file-tab[aria-selected="true"]', (t) => t.dataset.file), 'DEFS.MRV');
    assert.deepEqual(await markers(page), [{ line: 2, column: 1, title: 'warning: EXPONENT TOO BIG' }]);
    assert.match(await text(page, 'editor-status'), /Ln 2, Col 1 +warning: EXPONENT TOO BIG/);
    await screenshot(page, 'diagnostics-form');
    await page.close();
  });
});

describe('a program nested too deep', () => {
  test('ends with the runtime\'s report, as the native compiler does, and the next compile works', async () => {
    const page = await openPage();
    const MAIN = 'deep.mrv';
    const nested = (depth) => `int X;\nbegin\n  X:= ${'('.repeat(depth)}1${')'.repeat(depth)}\nend\n`;
    await page.evaluate((name) => { window.playground.files[0].name = name; }, MAIN);
    for (const depth of [1500, 900]) {
      const source = nested(depth);
      // Pasted rather than typed: the text is long.
      await page.$eval('.editor-input', (e, text) => { e.value = text; e.dispatchEvent(new Event('input')); }, source);
      await click(page, 'compile');
      const native = nativeCompile({ [MAIN]: source }, MAIN);
      assert.equal(await text(page, 'transcript'), terminalText(native.stdout), `depth ${depth}`);
    }
    assert.match(await text(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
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
    assert.equal(await text(page, 'transcript'), terminalText(native.stdout));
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
    assert.equal(await text(reopened, 'transcript'), terminalText(native.stdout));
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
      const ms = await page.evaluate(async (example) => {
        document.getElementById('examples').value = example;
        document.getElementById('examples').dispatchEvent(new Event('change'));
        const times = [];
        for (let i = 0; i < 20; i++) {
          document.getElementById('compile').click();
          const last = window.playground.timings[window.playground.timings.length - 1];
          times.push(last.compileMs);
        }
        return times;
      }, name);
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
    assert.match(await text(page, 'transcript'), /ERRORS DETECTED: 0\n$/);
    assert.notEqual(await text(page, 'asm'), '');
    assert.deepEqual(requests, []);
    await page.close();
  });
});

describe('the page', () => {
  test('raised no script error', () => {
    assert.deepEqual(pageErrors, []);
  });
});
