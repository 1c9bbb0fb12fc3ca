// The source editor: a plain text area (the browser's own caret, selection, undo and
// input methods) over a highlighted copy of the lines in view, with line numbers and the
// compiler's diagnostics as markers at their line and column. An edit costs what it
// changes: the lines are compared with the text before it, the highlighting is worked out
// again from the first changed line only until it agrees with what it was, and only the
// lines on screen are built. Columns count characters, a tab as one, as the compiler
// counts them; on screen a tab is eight wide, so markers are placed by the column a
// terminal would show.

const EDITOR_TAB = 8;
const EDITOR_SPARE_LINES = 20;  // built above and below the lines in view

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

const BRACKETS = { '(': ')', '[': ']', ')': '(', ']': '[' };

class Editor {
  constructor(root, highlighter) {
    this.highlighter = highlighter;
    this.markers = [];
    this.lines = [''];
    this.lineStarts = [0];  // where each line starts in the text
    this.seen = '';         // the text as the editor last saw it
    this.starts = [null, null];  // the highlighter's state at the start of each line, and at the end
    this.tokens = [null];  // each line's tokens
    this.shown = { first: 0, elements: [] };  // the lines built: an element each, from line first
    this.gutterKey = '';
    this.htmlOf = new WeakMap();  // the markup of a line's tokens, kept with them
    this.scrollTop = 0;
    this.scrollLeft = 0;
    this.validStates = 0;  // starts[0 .. validStates - 1] are known, and the tokens of the lines before
    this.resumeAt = 0;     // after an edit: the states from here on hold once they agree again
    this.lineHeight = 20;
    this.onChange = () => {};
    this.onCaret = () => {};
    this.onMarkersMoved = () => {};
    root.classList.add('editor');
    root.innerHTML = `
      <div class="editor-gutter" aria-hidden="true"><div class="editor-gutter-lines"></div></div>
      <div class="editor-code">
        <div class="editor-scroll" aria-hidden="true">
          <pre class="editor-view"></pre>
          <div class="editor-markers"></div>
          <div class="editor-brackets"></div>
          <div class="editor-linked"></div>
        </div>
        <textarea class="editor-input" spellcheck="false" autocomplete="off" autocapitalize="off"
                  wrap="off" aria-label="Source text" aria-describedby="shortcuts"></textarea>
      </div>
      <div class="editor-find" role="search" aria-label="Find and replace" hidden>
        <label>Find <input type="text" class="find-text" spellcheck="false"></label>
        <label>Replace <input type="text" class="replace-text" spellcheck="false"></label>
        <button type="button" class="find-previous" title="Shift+Enter">Previous</button>
        <button type="button" class="find-next" title="Enter">Next</button>
        <button type="button" class="replace-one">Replace</button>
        <button type="button" class="replace-all">Replace all</button>
        <span class="find-count" aria-live="polite"></span>
        <button type="button" class="find-close" aria-label="Close find and replace">×</button>
      </div>`;
    this.root = root;
    this.gutter = root.querySelector('.editor-gutter-lines');
    this.scroll = root.querySelector('.editor-scroll');
    this.view = root.querySelector('.editor-view');
    this.markerLayer = root.querySelector('.editor-markers');
    this.bracketLayer = root.querySelector('.editor-brackets');
    this.linkedLayer = root.querySelector('.editor-linked');
    this.input = root.querySelector('.editor-input');
    this.input.addEventListener('input', () => this.edited());
    this.input.addEventListener('scroll', () => { this.readScroll(); this.renderView(); this.syncScroll(); });
    this.input.addEventListener('keydown', (event) => this.keydown(event));
    for (const type of ['keyup', 'click', 'select', 'focus']) {
      this.input.addEventListener(type, () => { this.onCaret(this.caret()); this.showBrackets(); });
    }
    this.wireFind();
    new ResizeObserver(() => { this.readScroll(); this.renderView(); this.syncScroll(); }).observe(this.input);
  }

  get text() { return this.seen; }

  setText(text) {
    this.input.value = text;
    this.input.scrollTop = 0;
    this.input.scrollLeft = 0;
    this.lines = text.split('\n');
    this.seen = text;
    let at = 0;
    this.lineStarts = this.lines.map((line) => { const start = at; at += line.length + 1; return start; });
    this.starts = new Array(this.lines.length + 1).fill(null);
    this.tokens = new Array(this.lines.length).fill(null);
    this.validStates = 0;
    this.resumeAt = 0;
    this.view.replaceChildren();
    this.shown = { first: 0, elements: [] };
    this.render();
  }

  // Markers: { line, column } from 1, with severity and message.
  setMarkers(markers) {
    this.markers = markers.map((marker) => ({ ...marker }));
    this.renderMarkers();
    this.renderGutter();
  }

  // An edit: the text that differs from before is found from both ends, and only the
  // lines it touches are replaced; the markers below move with their lines, and one on
  // the changed line moves with the text after the change.
  edited() {
    const text = this.input.value;
    const before = this.seen;
    const shorter = Math.min(text.length, before.length);
    let same = 0;
    while (same < shorter && text.charCodeAt(same) === before.charCodeAt(same)) same++;
    let tail = 0;
    while (tail < shorter - same &&
           text.charCodeAt(text.length - 1 - tail) === before.charCodeAt(before.length - 1 - tail)) tail++;
    if (same === text.length && same === before.length) return;
    const first = this.lineOf(same);
    const oldEnd = this.lineOf(before.length - tail) + 1;  // old lines first .. oldEnd - 1 are replaced
    const from = this.lineStarts[first];
    let to = text.indexOf('\n', text.length - tail);
    if (to < 0) to = text.length;
    const added = text.slice(from, to).split('\n');
    const newEnd = first + added.length;
    const shift = newEnd - oldEnd;
    const removed = this.lines.splice(first, oldEnd - first, ...added);
    let at = from;
    const starts = added.map((line) => { const start = at; at += line.length + 1; return start; });
    this.lineStarts.splice(first, oldEnd - first, ...starts);
    const moved = text.length - before.length;
    for (let i = newEnd; i < this.lineStarts.length; i++) this.lineStarts[i] += moved;
    this.seen = text;
    // The state at the start of the first changed line still holds; the states kept for
    // the lines after the change are what they started with before, to be confirmed.
    const kept = this.starts.slice(0, first + 1);
    const after = newEnd > first
      ? [...new Array(newEnd - first - 1).fill(null), ...this.starts.slice(oldEnd)]
      : this.starts.slice(oldEnd + 1);
    this.starts = kept.concat(after);
    this.tokens = this.tokens.slice(0, first).concat(new Array(newEnd - first).fill(null), this.tokens.slice(oldEnd));
    this.resumeAt = this.validStates > oldEnd ? this.validStates + shift : 0;
    this.spliceShown(first, oldEnd, newEnd);
    this.validStates = Math.min(this.validStates, first + 1);
    this.moveMarkers(removed, added, first, oldEnd, newEnd, shift);
    this.render(false);
    this.onChange(text);
  }

  // The line that holds a character offset of the text.
  lineOf(offset) {
    let low = 0;
    let high = this.lineStarts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.lineStarts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  moveMarkers(removed, added, first, oldEnd, newEnd, shift) {
    if (!this.markers.length) return;
    let moved = false;
    for (const marker of this.markers) {
      const index = marker.line - 1;
      if (index >= oldEnd) {
        if (shift) { marker.line += shift; moved = true; }
      } else if (index >= first && oldEnd - first === 1 && newEnd - first === 1) {
        // One line changed: what follows the change keeps its place in the text.
        const before = removed[0];
        const after = added[0];
        let same = 0;
        while (same < before.length && same < after.length && before[same] === after[same]) same++;
        if (marker.column - 1 >= same) { marker.column += after.length - before.length; moved = true; }
      } else if (index >= first) {
        marker.line = Math.min(marker.line, newEnd);
        moved = true;
      }
    }
    if (moved) this.onMarkersMoved(this.markers);
  }

  // The highlighter's state at the start of a line (the line after the last one too),
  // worked out from the last one known. When a line's end state is what the next line
  // started with before the edit, the lines after it keep their states and tokens.
  stateAt(index) {
    const grammar = this.highlighter.grammar;
    if (this.validStates === 0) { this.starts[0] = rootStack(grammar); this.validStates = 1; }
    while (this.validStates <= index) {
      const line = this.validStates - 1;
      const result = tokenizeLine(grammar, this.lines[line], this.starts[line]);
      this.tokens[line] = result.tokens;
      const next = this.validStates;
      const agrees = this.starts[next] && sameStack(this.starts[next], result.stack);
      this.starts[next] = result.stack;
      this.validStates = agrees && next < this.resumeAt ? this.resumeAt : next + 1;
    }
    return this.starts[index];
  }

  lineTokens(index) {
    const line = this.lines[index];
    if (!this.highlighter.grammar) {
      if (!this.tokens[index] || this.tokens[index][0][0] !== line) this.tokens[index] = [[line, []]];
      return this.tokens[index];
    }
    this.stateAt(index + 1);
    if (!this.tokens[index]) this.tokens[index] = tokenizeLine(this.highlighter.grammar, line, this.starts[index]).tokens;
    return this.tokens[index];
  }

  // After an edit the scroll position is the one last read (a scroll that the edit causes
  // comes as its own event), so that the edit forces no layout of its own.
  render(measure = true) {
    if (measure) {
      this.lineHeight = parseFloat(getComputedStyle(this.root).getPropertyValue('--editor-line')) || 20;
      this.readScroll();
    }
    this.renderView();
    this.renderMarkers();
    this.syncScroll();
    this.showBrackets();
  }

  // The scroll position and height are read before anything is changed, so that no
  // layout is forced in between.
  readScroll() {
    this.scrollTop = this.input.scrollTop;
    this.scrollLeft = this.input.scrollLeft;
    this.viewHeight = this.input.clientHeight || 600;
  }

  visibleRange() {
    const first = Math.max(0, Math.floor(this.scrollTop / this.lineHeight) - EDITOR_SPARE_LINES);
    const last = Math.min(this.lines.length, Math.ceil((this.scrollTop + this.viewHeight) / this.lineHeight) + EDITOR_SPARE_LINES);
    return [first, Math.max(first, last)];
  }

  // The built lines follow an edit: the elements of replaced lines go, empty ones take
  // the place of new lines, and the lines after keep theirs.
  spliceShown(first, oldEnd, newEnd) {
    const shown = this.shown;
    const end = shown.first + shown.elements.length;
    if (!shown.elements.length || first >= end || oldEnd <= shown.first && newEnd === oldEnd) return;
    if (first < shown.first) {
      // An edit above the built lines moves them all: they are built afresh.
      for (const element of shown.elements) element.remove();
      shown.elements = [];
      return;
    }
    const from = first - shown.first;
    const removed = Math.min(oldEnd, end) - first;
    const gone = shown.elements.splice(from, removed, ...Array.from({ length: newEnd - first }, () => null));
    for (const element of gone) if (element) element.remove();
  }

  lineHtml(index) {
    const tokens = this.lineTokens(index);
    if (this.htmlOf.get(tokens) === undefined) {
      this.htmlOf.set(tokens, tokens.map(([text, scopes]) =>
        (scopes.length ? `<span class="${scopeClasses(scopes)}">${escapeHtml(text)}</span>` : escapeHtml(text))
      ).join(''));
    }
    return this.htmlOf.get(tokens);
  }

  // Only the lines in view (and a few around them) are built, one element each; a line
  // is built again only when its text or highlighting differs from what it shows.
  renderView() {
    const [first, last] = this.visibleRange();
    const shown = this.shown;
    let end = shown.first + shown.elements.length;
    if (last <= shown.first || first >= end) {
      for (const element of shown.elements) if (element) element.remove();
      shown.first = first;
      shown.elements = [];
      end = first;
    }
    // Trim to the range, then extend at both ends.
    while (shown.first < first && shown.elements.length) { shown.elements.shift()?.remove(); shown.first++; }
    while (shown.first + shown.elements.length > last) shown.elements.pop()?.remove();
    const before = [];
    for (let i = first; i < shown.first; i++) before.push(null);
    shown.elements.unshift(...before);
    shown.first = first;
    while (shown.elements.length < last - first) shown.elements.push(null);
    let next = null;
    for (let k = shown.elements.length - 1; k >= 0; k--) {
      let element = shown.elements[k];
      const html = this.lineHtml(first + k);
      if (!element) {
        element = document.createElement('div');
        element.className = 'editor-line';
        shown.elements[k] = element;
        this.view.insertBefore(element, next);
      } else if (element.nextSibling !== next) {
        this.view.insertBefore(element, next);
      }
      if (element.html !== html) {
        element.html = html;
        element.innerHTML = html;
      }
      next = element;
    }
    this.view.style.top = `${first * this.lineHeight}px`;
    this.view.dataset.first = String(first + 1);
    this.renderGutter(first, last);
  }

  renderGutter(first, last) {
    if (first === undefined) [first, last] = this.visibleRange();
    const byLine = new Map();
    for (const marker of this.markers) if (!byLine.has(marker.line)) byLine.set(marker.line, marker);
    let html = '';
    for (let n = first + 1; n <= last; n++) {
      const marker = byLine.get(n);
      html += marker
        ? `<div class="gutter-line has-marker ${marker.severity}" title="${escapeHtml(marker.message)}">${n}</div>`
        : `<div class="gutter-line">${n}</div>`;
    }
    if (html === this.gutterKey) return;
    this.gutterKey = html;
    this.gutter.style.paddingTop = `${first * this.lineHeight}px`;
    this.gutter.style.minWidth = `${String(this.lines.length).length + 1}ch`;
    this.gutter.innerHTML = html;
  }

  renderMarkers() {
    const html = this.markers.map((marker) => {
      const line = this.lines[marker.line - 1] ?? '';
      const col = marker.column - 1;
      const left = screenColumn(line, col);
      const width = screenColumn(line, col + markerLength(line, col)) - left || 1;
      return `<div class="editor-marker ${marker.severity}" data-line="${marker.line}" data-column="${marker.column}"` +
        ` style="top: calc(${marker.line - 1} * var(--editor-line)); left: ${left}ch; width: ${width}ch"` +
        ` title="${escapeHtml(marker.message)}"></div>`;
    }).join('');
    if (html !== this.markerHtml) {
      this.markerHtml = html;
      this.markerLayer.innerHTML = html;
    }
  }

  syncScroll() {
    const { scrollTop, scrollLeft } = this;
    this.scroll.style.transform = `translate(${-scrollLeft}px, ${-scrollTop}px)`;
    this.gutter.style.transform = `translateY(${-scrollTop}px)`;
  }

  // A line marked as the source of code picked in the listing (0: none).
  markLine(line) {
    this.linkedLayer.replaceChildren();
    if (!line) return;
    const band = document.createElement('div');
    band.className = 'editor-linked-line';
    band.dataset.line = String(line);
    band.style.top = `calc(${line - 1} * var(--editor-line))`;
    this.linkedLayer.append(band);
  }

  // The bracket at the caret (or just before it) and its partner are marked.
  showBrackets() {
    const text = this.seen;
    const at = this.input.selectionStart;
    let from = -1;
    if (BRACKETS[text[at]]) from = at;
    else if (BRACKETS[text[at - 1]]) from = at - 1;
    if (from < 0 || this.input.selectionEnd !== at) { this.bracketLayer.replaceChildren(); return; }
    const open = text[from] === '(' || text[from] === '[';
    const step = open ? 1 : -1;
    let depth = 0;
    let to = -1;
    for (let i = from, n = 0; i >= 0 && i < text.length && n < 100000; i += step, n++) {
      if (text[i] === text[from]) depth++;
      else if (text[i] === BRACKETS[text[from]] && --depth === 0) { to = i; break; }
    }
    const box = (offset, kind) => {
      const before = text.lastIndexOf('\n', offset - 1) + 1;
      const lineNo = this.lineOf(offset) + 1;
      const line = text.slice(before, text.indexOf('\n', offset) < 0 ? text.length : text.indexOf('\n', offset));
      const col = offset - before;
      const div = document.createElement('div');
      div.className = `editor-bracket ${kind}`;
      div.style.top = `calc(${lineNo - 1} * var(--editor-line))`;
      div.style.left = `${screenColumn(line, col)}ch`;
      div.dataset.line = String(lineNo);
      div.dataset.column = String(col + 1);
      return div;
    };
    this.bracketLayer.replaceChildren(box(from, to < 0 ? 'unmatched' : 'matched'), ...(to < 0 ? [] : [box(to, 'matched')]));
  }

  // Tab inserts two blanks (Escape, then Tab, leaves the editor); Ctrl+F opens find and
  // replace; the text area keeps its own undo history.
  keydown(event) {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'f' || event.key === 'h')) {
      event.preventDefault();
      this.openFind();
      return;
    }
    if (event.key === 'Escape') { this.escaped = true; return; }
    if (event.key === 'Tab' && !event.shiftKey && !this.escaped && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      document.execCommand('insertText', false, '  ');
    }
    this.escaped = false;
  }

  // ---- find and replace

  wireFind() {
    const bar = this.root.querySelector('.editor-find');
    this.find = {
      bar,
      text: bar.querySelector('.find-text'),
      replace: bar.querySelector('.replace-text'),
      count: bar.querySelector('.find-count'),
    };
    bar.querySelector('.find-next').addEventListener('click', () => this.findNext(1));
    bar.querySelector('.find-previous').addEventListener('click', () => this.findNext(-1));
    bar.querySelector('.replace-one').addEventListener('click', () => this.replaceOne());
    bar.querySelector('.replace-all').addEventListener('click', () => this.replaceAll());
    bar.querySelector('.find-close').addEventListener('click', () => this.closeFind());
    bar.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); event.stopPropagation(); this.closeFind(); }
      if (event.key === 'Enter' && event.target.tagName === 'INPUT') {
        event.preventDefault();
        if (event.target === this.find.replace) this.replaceOne();
        else this.findNext(event.shiftKey ? -1 : 1);
      }
    });
    this.find.text.addEventListener('input', () => this.countMatches());
  }

  openFind() {
    const { selectionStart, selectionEnd, value } = this.input;
    this.find.bar.hidden = false;
    if (selectionEnd > selectionStart && !value.slice(selectionStart, selectionEnd).includes('\n')) {
      this.find.text.value = value.slice(selectionStart, selectionEnd);
    }
    this.find.text.focus();
    this.find.text.select();
    this.countMatches();
  }

  closeFind() {
    this.find.bar.hidden = true;
    this.input.focus();
  }

  countMatches() {
    const needle = this.find.text.value;
    let n = 0;
    if (needle) for (let at = this.input.value.indexOf(needle); at >= 0; at = this.input.value.indexOf(needle, at + needle.length)) n++;
    this.find.count.textContent = needle ? `${n} found` : '';
    return n;
  }

  // Selects the next (or previous) place the text is found, round the end of the file.
  findNext(direction) {
    const needle = this.find.text.value;
    if (!needle) return false;
    const value = this.input.value;
    let at;
    if (direction > 0) {
      at = value.indexOf(needle, this.input.selectionEnd);
      if (at < 0) at = value.indexOf(needle);
    } else {
      at = this.input.selectionStart > 0 ? value.lastIndexOf(needle, this.input.selectionStart - 1) : -1;
      if (at < 0) at = value.lastIndexOf(needle);
    }
    this.countMatches();
    if (at < 0) return false;
    this.select(at, at + needle.length);
    return true;
  }

  select(from, to) {
    this.input.focus();
    this.input.setSelectionRange(from, to);
    this.scrollToLine(this.lineOf(from) + 1);
    this.onCaret(this.caret());
  }

  // Replacing goes through the text area's editing, so that undo takes it back.
  replaceOne() {
    const needle = this.find.text.value;
    const { selectionStart, selectionEnd, value } = this.input;
    if (needle && value.slice(selectionStart, selectionEnd) === needle) {
      this.input.focus();
      document.execCommand('insertText', false, this.find.replace.value);
    }
    this.findNext(1);
  }

  replaceAll() {
    const needle = this.find.text.value;
    if (!needle) return;
    const value = this.input.value;
    const replaced = value.split(needle).join(this.find.replace.value);
    if (replaced === value) return;
    this.input.focus();
    this.input.setSelectionRange(0, value.length);
    document.execCommand('insertText', false, replaced);
    this.countMatches();
  }

  // The caret as line and column from 1.
  caret() {
    const at = this.input.selectionStart;
    const line = this.lineOf(at);
    return { line: line + 1, column: at - this.lineStarts[line] + 1 };
  }

  scrollToLine(line) {
    const top = (line - 1) * this.lineHeight;
    if (top < this.input.scrollTop || top > this.input.scrollTop + this.input.clientHeight - this.lineHeight) {
      this.input.scrollTop = Math.max(0, top - this.input.clientHeight / 3);
    }
  }

  reveal(line, column) {
    let offset = 0;
    for (let i = 0; i < line - 1 && i < this.lines.length; i++) offset += this.lines[i].length + 1;
    offset += Math.min(column - 1, (this.lines[line - 1] ?? '').length);
    this.input.focus();
    this.input.setSelectionRange(offset, offset);
    this.scrollToLine(line);
    this.onCaret(this.caret());
    this.showBrackets();
  }
}
