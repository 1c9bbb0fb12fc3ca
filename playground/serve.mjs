// A static file server for the playground site, on 127.0.0.1 only:
//   node playground/serve.mjs [SITE_DIR] [PORT]    (port 0 or none: a free one)
// It prints the page's address. The browser test starts it the same way. A request it
// cannot read is answered 400 and the server goes on; files are sent gzipped to a browser
// that takes it, with an ETag so that a reload is answered "not modified".
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
};

// The files as last read, with their gzipped form, kept while they stay unchanged.
const kept = new Map();

function readFile(file) {
  const stat = fs.statSync(file);
  const known = kept.get(file);
  if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) return known;
  const bytes = fs.readFileSync(file);
  const entry = {
    mtimeMs: stat.mtimeMs,
    size: stat.size,
    bytes,
    gzipped: zlib.gzipSync(bytes, { level: 9 }),
    etag: `"${crypto.createHash('sha256').update(bytes).digest('base64url').slice(0, 22)}"`,
  };
  kept.set(file, entry);
  return entry;
}

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  response.end(text);
}

function handle(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.setHeader('Allow', 'GET, HEAD');
    answer(response, 405, 'method not allowed\n');
    return;
  }
  let relative;
  try {
    const url = new URL(request.url, 'http://127.0.0.1');
    relative = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
  } catch {
    answer(response, 400, 'bad request\n');
    return;
  }
  if (relative.includes('\0')) {
    answer(response, 400, 'bad request\n');
    return;
  }
  const file = path.resolve(base, relative);
  if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    answer(response, 404, 'not found\n');
    return;
  }
  const entry = readFile(file);
  const headers = {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    // Always asked again, and answered "not modified" while the file is the same.
    'Cache-Control': 'no-cache',
    ETag: entry.etag,
    Vary: 'Accept-Encoding',
  };
  const tags = (request.headers['if-none-match'] || '').split(',').map((tag) => tag.trim());
  if (tags.includes(entry.etag) || tags.includes('*')) {
    response.writeHead(304, headers);
    response.end();
    return;
  }
  const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
  const body = gzip ? entry.gzipped : entry.bytes;
  if (gzip) headers['Content-Encoding'] = 'gzip';
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

export function serveSite(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    try {
      handle(base, request, response);
    } catch (error) {
      // A file that went away between the look and the read, say: this request fails,
      // the server goes on.
      if (!response.headersSent) answer(response, 500, 'internal error\n');
      else response.destroy();
      console.error(`serve: ${request.url}: ${error.message}`);
    }
  });
  // A request that is not HTTP at all is answered 400 and its connection closed.
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = process.argv[2] || path.join(here, '..', 'build-playground', 'playground');
  const server = await serveSite(root, Number(process.argv[3] || 0));
  console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`);
}
