// What a terminal shows for the bytes a tool wrote: a carriage return goes back to the
// start of the line and what follows overwrites it, a line feed starts the next line,
// the bell sounds and shows nothing, a tab moves to the next multiple of eight.

const TAB_WIDTH = 8;

function renderTerminal(bytes) {
  return renderTerminalRuns([[1, bytes]])
    .map((runs) => runs.map((run) => run[1]).join(''))
    .join('\n');
}

// Bytes to and from the strings the page holds: one character per byte, as the tools
// read and write 8-bit text. A character beyond the 8-bit range is written as "?".
function bytesToText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

function textToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    bytes[i] = c < 256 ? c : 0x3F;
  }
  return bytes;
}

// What a terminal shows of both output streams as written, in order ([stream, text]
// runs, 2 for standard error): lines of runs, each run marked with the stream that wrote
// it, so that the page can show standard error apart.
function renderTerminalRuns(chunks) {
  const lines = [[]];
  let row = 0;
  let col = 0;
  for (const [stream, bytes] of chunks) {
    for (let i = 0; i < bytes.length; i++) {
      const c = bytes.charCodeAt(i);
      if (c === 0x0D) {
        col = 0;
      } else if (c === 0x0A) {
        row++;
        col = 0;
        if (lines.length === row) lines.push([]);
      } else if (c === 0x09) {
        col = (Math.floor(col / TAB_WIDTH) + 1) * TAB_WIDTH;
      } else if (c === 0x08) {
        if (col > 0) col--;
      } else if (c >= 0x20 && c !== 0x7F) {
        const line = lines[row];
        while (line.length < col) line.push([1, ' ']);
        line[col++] = [stream, bytes[i]];
      }
    }
  }
  return lines.map((cells) => {
    const runs = [];
    for (const [stream, ch] of cells) {
      const last = runs[runs.length - 1];
      if (last && last[0] === stream) last[1] += ch;
      else runs.push([stream, ch]);
    }
    return runs;
  });
}

// Fills an element with a terminal's lines, standard error in marked spans.
function showTerminal(element, chunks) {
  const nodes = [];
  renderTerminalRuns(chunks).forEach((runs, index) => {
    if (index > 0) nodes.push('\n');
    for (const [stream, text] of runs) {
      if (stream === 2) {
        const span = document.createElement('span');
        span.className = 'stderr';
        span.textContent = text;
        nodes.push(span);
      } else {
        nodes.push(text);
      }
    }
  });
  element.replaceChildren(...nodes);
}
