import puppeteer from 'puppeteer-core';
import { serveSite } from '../serve.mjs';
const server = await serveSite('/work/wt/playground/build-playground/playground');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args: ['--headless', '--no-sandbox'] });
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 820 });
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForSelector('body[data-ready="true"]');
const src = ('proc Step(A, B);  \\ step \\\nint A, B;\nbegin\n  Total:= Total + A * 3 - B / 3;\n  PutC(^x); PutDec("text")\nend;\n').repeat(500);
await page.$eval('.editor-input', (e, text) => { e.value = text; e.dispatchEvent(new Event('input')); }, src);
const r = await page.evaluate(() => {
  const input = document.querySelector('.editor-input');
  input.focus(); input.setSelectionRange(20000, 20000);
  const t = { exec: 0, edited: 0, render: 0, view: 0, markers: 0, brackets: 0, change: 0 };
  const wrap = (obj, name, key) => { const f = obj[name]; obj[name] = function (...a) { const s = performance.now(); const r = f.apply(this, a); t[key] += performance.now() - s; return r; }; };
  wrap(editor, 'edited', 'edited'); wrap(editor, 'visibleRange', 'range'); wrap(editor, 'lineTokens', 'tokens'); wrap(editor, 'renderGutter', 'gutter'); wrap(editor, 'syncScroll', 'sync'); wrap(editor, 'renderMarkers', 'markers');
  t.range = 0; t.tokens = 0; t.gutter = 0; t.sync = 0;
  const cs = window.getComputedStyle; t.cs = 0; window.getComputedStyle = function (...a) { const s = performance.now(); const r = cs.apply(this, a); r.getPropertyValue('--editor-line'); t.cs += performance.now() - s; return r; }; wrap(editor, 'render', 'render'); wrap(editor, 'renderView', 'view'); wrap(editor, 'showBrackets', 'brackets'); wrap(editor, 'onChange', 'change');
  editor.input.removeEventListener; // no-op
  const listeners = [];
  for (let i = 0; i < 30; i++) {
    let a = performance.now();
    document.execCommand('insertText', false, 'y');
    t.exec += performance.now() - a;
  }
  for (const k in t) t[k] = (t[k] / 30).toFixed(2);
  return t;
});
console.log(r);
await browser.close(); server.close();
