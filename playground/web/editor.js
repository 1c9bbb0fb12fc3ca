// The source editor: a plain text area over a highlighted copy of its text, with line
// numbers and the compiler's diagnostics as markers at their line and column. Columns
// count characters, a tab as one, as the compiler counts them; on screen a tab is eight
// wide, so markers are placed by the column a terminal would show.

const EDITOR_TAB = 8;

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
}

// The screen column of a character column (both from 0) in a line with tabs.
function screenColumn(line, col) {
  let screen = 0;
  for (let i = 0; i < col && i < line.length; i++) {
    screen = line[i] === '\t' ? (Math.floor(screen / EDITOR_TAB) + 1) * EDITOR_TAB : screen + 1;
  }
  return screen + Math.max(0, col - line.length);
}

// How many characters a marker at a column covers: the word there, or one character.
function markerLength(line, col) {
  const rest = line.slice(col);
  const word = /^[A-Za-z0-9_]+/.exec(rest);
  return word ? word[0].length : 1;
}

class Editor {
  constructor(root, highlighter) {
    this.highlighter = highlighter;
    this.markers = [];
    this.onChange = () => {};
    this.onCaret = () => {};
    root.classList.add('editor');
    root.innerHTML = `
      <div class="editor-gutter" aria-hidden="true"><div class="editor-gutter-lines"></div></div>
      <div class="editor-code">
        <div class="editor-scroll" aria-hidden="true">
          <pre class="editor-view"></pre>
          <div class="editor-markers"></div>
        </div>
        <textarea class="editor-input" spellcheck="false" autocomplete="off" autocapitalize="off"
                  wrap="off" aria-label="Source text"></textarea>
      </div>`;
    this.gutter = root.querySelector('.editor-gutter-lines');
    this.scroll = root.querySelector('.editor-scroll');
    this.view = root.querySelector('.editor-view');
    this.markerLayer = root.querySelector('.editor-markers');
    this.input = root.querySelector('.editor-input');
    this.input.addEventListener('input', () => { this.render(); this.onChange(this.input.value); });
    this.input.addEventListener('scroll', () => this.syncScroll());
    this.input.addEventListener('keydown', (event) => this.keydown(event));
    for (const type of ['keyup', 'click', 'select']) {
      this.input.addEventListener(type, () => this.onCaret(this.caret()));
    }
  }

  get text() { return this.input.value; }

  setText(text) {
    this.input.value = text;
    this.input.scrollTop = 0;
    this.input.scrollLeft = 0;
    this.render();
  }

  // Markers: { line, column } from 1, with severity and message.
  setMarkers(markers) {
    this.markers = markers;
    this.renderMarkers();
    this.renderGutter();
  }

  render() {
    const lines = this.highlighter.tokenize(this.input.value);
    this.view.innerHTML = lines.map((tokens) => tokens.map(([text, scopes]) =>
      (scopes.length ? `<span class="${scopeClasses(scopes)}">${escapeHtml(text)}</span>` : escapeHtml(text))
    ).join('')).join('\n') + '\n';
    this.renderGutter();
    this.renderMarkers();
    this.syncScroll();
  }

  renderGutter() {
    const count = this.input.value.split('\n').length;
    const byLine = new Map();
    for (const marker of this.markers) if (!byLine.has(marker.line)) byLine.set(marker.line, marker);
    let html = '';
    for (let n = 1; n <= count || byLine.has(n); n++) {
      const marker = byLine.get(n);
      if (n > count && !marker) break;
      html += marker
        ? `<div class="gutter-line has-marker ${marker.severity}" title="${escapeHtml(marker.message)}">${n}</div>`
        : `<div class="gutter-line">${n}</div>`;
    }
    this.gutter.innerHTML = html;
  }

  renderMarkers() {
    const lines = this.input.value.split('\n');
    this.markerLayer.innerHTML = this.markers.map((marker) => {
      const line = lines[marker.line - 1] ?? '';
      const col = marker.column - 1;
      const left = screenColumn(line, col);
      const width = screenColumn(line, col + markerLength(line, col)) - left || 1;
      return `<div class="editor-marker ${marker.severity}" data-line="${marker.line}" data-column="${marker.column}"` +
        ` style="top: calc(${marker.line - 1} * var(--editor-line)); left: ${left}ch; width: ${width}ch"` +
        ` title="${escapeHtml(marker.message)}"></div>`;
    }).join('');
  }

  syncScroll() {
    const { scrollTop, scrollLeft } = this.input;
    this.scroll.style.transform = `translate(${-scrollLeft}px, ${-scrollTop}px)`;
    this.gutter.style.transform = `translateY(${-scrollTop}px)`;
  }

  // Tab inserts two blanks (Escape, then Tab, leaves the editor); the text area keeps its
  // own undo history.
  keydown(event) {
    if (event.key === 'Escape') { this.escaped = true; return; }
    if (event.key === 'Tab' && !event.shiftKey && !this.escaped && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      document.execCommand('insertText', false, '  ');
    }
    this.escaped = false;
  }

  // The caret as line and column from 1.
  caret() {
    const before = this.input.value.slice(0, this.input.selectionStart);
    const lines = before.split('\n');
    return { line: lines.length, column: lines[lines.length - 1].length + 1 };
  }

  reveal(line, column) {
    const lines = this.input.value.split('\n');
    let offset = 0;
    for (let i = 0; i < line - 1 && i < lines.length; i++) offset += lines[i].length + 1;
    offset += Math.min(column - 1, (lines[line - 1] ?? '').length);
    this.input.focus();
    this.input.setSelectionRange(offset, offset);
    const lineHeight = parseFloat(getComputedStyle(this.input).lineHeight) || 20;
    const top = (line - 1) * lineHeight;
    if (top < this.input.scrollTop || top > this.input.scrollTop + this.input.clientHeight - lineHeight) {
      this.input.scrollTop = Math.max(0, top - this.input.clientHeight / 3);
    }
    this.onCaret(this.caret());
  }
}
