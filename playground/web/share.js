// Shared links: the source files and the run settings, as JSON compressed with raw
// deflate and written in base64url after "#code=" in the address. Nothing leaves the page:
// the link carries everything.

const SHARE_PREFIX = '#code=';

async function pipeBytes(bytes, stream) {
  const writer = stream.writable.getWriter();
  // Damaged data fails the read below; the writer's own promises fail with it.
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  return new Uint8Array(await new Response(stream.readable).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function encodeShare(state) {
  const json = new TextEncoder().encode(JSON.stringify(state));
  return SHARE_PREFIX + toBase64Url(await pipeBytes(json, new CompressionStream('deflate-raw')));
}

// The state in a fragment, or null when the fragment holds none.
async function decodeShare(fragment) {
  if (!fragment.startsWith(SHARE_PREFIX)) return null;
  const packed = fromBase64Url(fragment.slice(SHARE_PREFIX.length));
  const json = await pipeBytes(packed, new DecompressionStream('deflate-raw'));
  return JSON.parse(new TextDecoder().decode(json));
}
