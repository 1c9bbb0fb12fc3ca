// Puts the playground site together: the page, its style sheet, the page's script (the
// shipped examples, the editor grammar's highlighting rules and the page's own code), the
// worker's script (the one module loader that all tools share, and the code that runs
// them), and the service worker that keeps the site for offline use. The tools' .wasm
// files are copied beside them.
//
//   node build_site.mjs --out DIR --web DIR --examples DIR --grammar FILE --version V
//                       --tool NAME=PATH/NAME.js ...
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';

// The page's code, in the order the script needs it.
const PAGE_SCRIPTS = ['terminal.js', 'highlight.js', 'share.js', 'editor.js', 'app.js'];
const WORKER_SCRIPTS = ['terminal.js', 'tools.js', 'worker.js'];

function parseArguments(argv) {
  const options = { tools: [] };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`${argv[i]} needs a value`);
    if (key === 'tool') {
      const [name, file] = value.split(/=(.*)/s);
      options.tools.push({ name, file });
    } else {
      options[key] = value;
    }
  }
  for (const key of ['out', 'web', 'examples', 'version']) {
    if (!options[key]) throw new Error(`--${key} is missing`);
  }
  return options;
}

// The file names that a source includes ("include NAME;", ".MRV" added without a ".").
function includedNames(source) {
  const names = [];
  for (const found of source.matchAll(/\binc[a-z]*[ \t]+([^;\s\\]+)[ \t]*;/g)) {
    names.push(found[1].includes('.') ? found[1] : `${found[1]}.MRV`);
  }
  return names;
}

// Each example is its main file, the files it includes, and the files that share its
// name (its run bindings), keyed by file name.
function readExamples(dir) {
  const names = fs.readdirSync(dir).sort();
  const byLowerName = new Map(names.map((name) => [name.toLowerCase(), name]));
  const examples = [];
  for (const name of names) {
    if (!/\.mrv$/i.test(name)) continue;
    const stem = name.replace(/\.mrv$/i, '');
    const files = {};
    const source = fs.readFileSync(path.join(dir, name), 'latin1');
    const companions = names.filter((other) => other !== name &&
      other.slice(0, stem.length + 1).toLowerCase() === `${stem.toLowerCase()}.`);
    const included = includedNames(source).map((n) => byLowerName.get(n.toLowerCase())).filter(Boolean);
    for (const other of [...included, ...companions]) {
      files[other] = fs.readFileSync(path.join(dir, other), 'latin1');
    }
    examples.push({ name: stem, main: name, source, files });
  }
  return examples;
}

function readGrammar(file) {
  if (!file || !fs.existsSync(file)) {
    console.warn(`build_site: no editor grammar at ${file}; the editor shows plain text`);
    return null;
  }
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// em++ writes a loader beside each tool's module. All tools are linked to import the same
// host functions and to keep their export names, so one loader serves every module: the
// one chosen offers every host function that any module imports, which is checked here.
function sharedLoader(tools) {
  const offered = (loader) => {
    const table = /var asmLibraryArg=\{([^}]*)\}/.exec(loader);
    if (!table) throw new Error('build_site: no import table in a tool loader');
    return new Set([...table[1].matchAll(/"([^"]+)":/g)].map((m) => m[1]));
  };
  const needs = tools.map((tool) => ({
    name: tool.name,
    imports: WebAssembly.Module.imports(new WebAssembly.Module(fs.readFileSync(tool.wasm))).map((i) => i.name),
  }));
  for (const tool of tools) {
    const loader = fs.readFileSync(tool.file, 'utf8');
    const table = offered(loader);
    if (needs.every((need) => need.imports.every((name) => table.has(name)))) {
      // The module comes from the worker, so the loader's own file name is never used.
      return loader.replaceAll(`${tool.name}.wasm`, 'tool.wasm');
    }
  }
  const missing = needs.map((need) => `${need.name}: ${need.imports.join(' ')}`).join('\n');
  throw new Error(`build_site: no tool loader offers every host function the modules import:\n${missing}`);
}

function pageScript(options, tools) {
  const parts = [`// MERVO playground ${options.version}: the examples, the page.`];
  const data = {
    version: options.version,
    tools: tools.map((tool) => tool.name),
    examples: readExamples(options.examples),
    grammar: readGrammar(options.grammar),
  };
  parts.push(`const PLAYGROUND_DATA = ${JSON.stringify(data)};`);
  for (const name of PAGE_SCRIPTS) parts.push(fs.readFileSync(path.join(options.web, name), 'utf8'));
  return parts.join('\n');
}

function workerScript(options, tools) {
  const parts = [`// MERVO playground ${options.version}: the tools' loader and their runs.`];
  if (tools.length) parts.push(sharedLoader(tools));
  for (const name of WORKER_SCRIPTS) parts.push(fs.readFileSync(path.join(options.web, name), 'utf8'));
  return parts.join('\n');
}

// The service worker keeps every file of the site under a name made from their contents,
// so a new build replaces the old copy as a whole.
function serviceWorker(options, dir) {
  const names = fs.readdirSync(dir).filter((name) => name !== 'sw.js').sort();
  const hash = crypto.createHash('sha256');
  for (const name of names) hash.update(name).update(fs.readFileSync(path.join(dir, name)));
  const source = fs.readFileSync(path.join(options.web, 'sw.js'), 'utf8');
  return source
    .replace('@CACHE@', `mervo-playground-${hash.digest('hex').slice(0, 16)}`)
    .replace("'@FILES@'", JSON.stringify(['./', ...names]));
}

function writeSite(options) {
  fs.mkdirSync(options.out, { recursive: true });
  // A tool taken out of the build leaves no module behind.
  for (const old of fs.readdirSync(options.out)) {
    if (/\.(wasm|js|css|html)$/.test(old)) fs.rmSync(path.join(options.out, old));
  }
  const tools = options.tools.map((tool) => ({ ...tool, wasm: tool.file.replace(/\.js$/, '.wasm') }));
  for (const tool of tools) fs.copyFileSync(tool.wasm, path.join(options.out, `${tool.name}.wasm`));
  fs.writeFileSync(path.join(options.out, 'playground.js'), pageScript(options, tools));
  fs.writeFileSync(path.join(options.out, 'worker.js'), workerScript(options, tools));
  fs.copyFileSync(path.join(options.web, 'playground.css'), path.join(options.out, 'playground.css'));
  const page = fs.readFileSync(path.join(options.web, 'index.html'), 'utf8');
  fs.writeFileSync(path.join(options.out, 'index.html'), page.replaceAll('@VERSION@', options.version));
  fs.writeFileSync(path.join(options.out, 'sw.js'), serviceWorker(options, options.out));
}

// The size a browser downloads: every file gzipped on its own.
function reportSize(dir) {
  let plain = 0;
  let gzipped = 0;
  const rows = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const bytes = fs.readFileSync(path.join(dir, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    plain += bytes.length;
    gzipped += packed;
    rows.push(`  ${name.padEnd(16)} ${String(bytes.length).padStart(8)} ${String(packed).padStart(8)}`);
  }
  console.log(`Playground site ${dir}: ${rows.length} files, ${plain} bytes, ${gzipped} gzipped`);
  console.log(rows.join('\n'));
}

const options = parseArguments(process.argv.slice(2));
writeSite(options);
reportSize(options.out);
