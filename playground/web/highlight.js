// MERVO highlighting from the editor grammar (the TextMate grammar that editors load),
// read at build time, so that the page and the editors colour by the same rules. The
// grammar's rules are run as a TextMate editor runs them: line by line, at each place the
// rule whose match starts first wins, and a begin/end rule stays open across lines
// (comments between backslashes may span many).

// The grammar's regular expressions are written for editors' regex engines; the few
// forms that differ in the browser's are rewritten.
function translatePattern(source) {
  let flags = 'dgm';
  let body = source;
  const leading = /^\(\?([imx]+)\)/.exec(body);
  if (leading) {
    body = body.slice(leading[0].length);
    if (leading[1].includes('i')) flags += 'i';
    if (leading[1].includes('x')) body = stripExtended(body);
  }
  body = body
    .replace(/\\h/g, '[0-9A-Fa-f]')
    .replace(/\\H/g, '[^0-9A-Fa-f]')
    .replace(/\\A/g, '^')
    .replace(/\\[zZ]/g, '$')
    .replace(/\(\?>/g, '(?:')
    .replace(/([*+?}])\+/g, '$1');
  return { body, flags };
}

// Extended mode: blanks and "#" comments outside classes and escapes are not part of it.
function stripExtended(body) {
  let out = '';
  let inClass = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (c === '\\') { out += c + (body[i + 1] ?? ''); i++; continue; }
    if (inClass) { if (c === ']') inClass = false; out += c; continue; }
    if (c === '[') { inClass = true; out += c; continue; }
    if (/\s/.test(c)) continue;
    if (c === '#') { while (i < body.length && body[i] !== '\n') i++; continue; }
    out += c;
  }
  return out;
}

function compileRegExp(source) {
  const { body, flags } = translatePattern(source);
  try {
    return new RegExp(body, flags);
  } catch (error) {
    console.warn(`highlighting: pattern not usable here: ${source}`, error);
    return null;
  }
}

// A grammar's rules with their patterns compiled once; an end pattern that refers to the
// begin's captures ("\1") is compiled when a line opens it.
class Grammar {
  constructor(json) {
    this.json = json;
    this.repository = json.repository || {};
    this.prepared = new WeakMap();  // the grammar's own objects stay as they were read
    this.root = this.prepare({ patterns: json.patterns || [] });
  }

  prepare(rule) {
    if (this.prepared.has(rule)) return this.prepared.get(rule);
    const out = { name: rule.name, contentName: rule.contentName, captures: rule.captures };
    this.prepared.set(rule, out);
    if (rule.match) out.match = compileRegExp(rule.match);
    if (rule.begin) {
      out.begin = compileRegExp(rule.begin);
      out.endSource = rule.end ?? rule.while ?? '$';
      out.endRefersBack = /\\[1-9]/.test(out.endSource);
      out.end = out.endRefersBack ? null : compileRegExp(out.endSource);
      out.beginCaptures = rule.beginCaptures || rule.captures;
      out.endCaptures = rule.endCaptures || rule.captures;
      out.applyEndLast = Boolean(rule.applyEndPatternLast);
    }
    if (rule.patterns) out.patterns = rule.patterns;
    return out;
  }

  // The match rules and begin rules that a list of patterns offers, includes resolved.
  candidates(patterns, seen = new Set()) {
    const list = [];
    for (const pattern of patterns || []) {
      if (pattern.include) {
        const target = this.resolve(pattern.include);
        if (!target || seen.has(target)) continue;
        seen.add(target);
        if (target.match || target.begin) list.push(this.prepare(target));
        else list.push(...this.candidates(target.patterns, seen));
      } else if (pattern.match || pattern.begin) {
        list.push(this.prepare(pattern));
      } else if (pattern.patterns) {
        list.push(...this.candidates(pattern.patterns, seen));
      }
    }
    return list;
  }

  resolve(include) {
    if (include === '$self' || include === '$base') return { patterns: this.json.patterns };
    if (include.startsWith('#')) return this.repository[include.slice(1)] || null;
    return null;  // other grammars are not part of the page
  }
}

// Tokens of one line: [text, scopes], and the stack of open begin rules after it. The
// line is matched with its line end, as editors match it, so that "$" and "\n" work.
function tokenizeLine(grammar, line, stack) {
  const text = `${line}\n`;
  const tokens = [];
  const emit = (piece, scopes) => {
    if (!piece) return;
    const last = tokens[tokens.length - 1];
    if (last && last[1].join(' ') === scopes.join(' ')) last[0] += piece;
    else tokens.push([piece, scopes]);
  };
  const scopesOf = (frames) => frames.flatMap((frame) => frame.scopes);
  const emitMatch = (match, captures, outer) => {
    let at = match.index;
    const end = match.index + match[0].length;
    // Capture 0 names the whole match; the numbered groups nest inside it.
    const scopes = captures && captures[0] && captures[0].name ? [...outer, captures[0].name] : outer;
    if (captures && match.indices) {
      // Captured groups in order; text between them keeps the rule's scopes.
      for (let g = 1; g < match.length; g++) {
        const span = match.indices[g];
        const capture = captures[g];
        if (!span || !capture || !capture.name || span[0] < at) continue;
        emit(text.slice(at, span[0]), scopes);
        emit(text.slice(span[0], span[1]), [...scopes, capture.name]);
        at = span[1];
      }
    }
    emit(text.slice(at, end), scopes);
  };

  let pos = 0;
  for (let guard = 0; pos < text.length && guard < 10000; guard++) {
    const frame = stack[stack.length - 1];
    let best = null;
    let bestRule = null;
    let bestIsEnd = false;
    const consider = (re, rule, isEnd) => {
      if (!re) return;
      re.lastIndex = pos;
      const m = re.exec(text);
      if (m && (!best || m.index < best.index)) { best = m; bestRule = rule; bestIsEnd = isEnd; }
    };
    // At the same place the end wins over the rule's own patterns, unless the rule asks
    // for its end to be tried last.
    if (!frame.applyEndLast) consider(frame.end, frame.rule, true);
    for (const rule of frame.candidates) consider(rule.match || rule.begin, rule, false);
    if (frame.applyEndLast) consider(frame.end, frame.rule, true);
    if (!best) break;

    emit(text.slice(pos, best.index), scopesOf(stack));
    const next = best.index + best[0].length;
    if (bestIsEnd) {
      const outer = [...scopesOf(stack.slice(0, -1)), ...(frame.rule.name ? [frame.rule.name] : [])];
      emitMatch(best, frame.rule.endCaptures, outer);
      stack = stack.slice(0, -1);
    } else {
      const outer = [...scopesOf(stack), ...(bestRule.name ? [bestRule.name] : [])];
      emitMatch(best, bestRule.match ? bestRule.captures : bestRule.beginCaptures, outer);
      if (bestRule.begin) stack = [...stack, openFrame(grammar, bestRule, best)];
    }
    if (next > pos) {
      pos = next;
    } else if (bestRule.match || bestIsEnd) {
      // An empty match: the character there keeps the scopes now open, and the scan moves on.
      emit(text.slice(pos, pos + 1), scopesOf(stack));
      pos++;
    }
  }
  emit(text.slice(pos), scopesOf(stack));
  // The line end is not part of what the editor shows.
  const last = tokens[tokens.length - 1];
  if (last) last[0] = last[0].replace(/\n$/, '');
  if (last && last[0] === '') tokens.pop();
  return { tokens, stack };
}

function openFrame(grammar, rule, beginMatch) {
  let end = rule.end;
  if (rule.endRefersBack) {
    const source = rule.endSource.replace(/\\([1-9])/g, (_, n) =>
      (beginMatch[Number(n)] ?? '').replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    end = compileRegExp(source);
  }
  const scopes = [rule.name, rule.contentName].filter(Boolean);
  return { rule, end, applyEndLast: rule.applyEndLast, scopes, candidates: grammar.candidates(rule.patterns) };
}

function rootStack(grammar) {
  return [{ rule: grammar.root, end: null, scopes: [], candidates: grammar.candidates(grammar.root.patterns) }];
}

// The innermost scope colours a token, as in an editor's theme: "keyword.control.mervo"
// gives the classes tm-keyword and tm-keyword-control, which the style sheet colours. The
// quote or backslash that opens a string or comment ("punctuation.definition.comment")
// takes the colour of what it opens.
function scopeClasses(scopes) {
  const inner = scopes[scopes.length - 1];
  if (!inner) return '';
  let parts = inner.split('.').filter((part) => part !== 'mervo');
  if (parts[0] === 'punctuation' && parts[1] === 'definition' && parts[2]) parts = parts.slice(2);
  const classes = [];
  for (let n = 1; n <= Math.min(parts.length, 3); n++) classes.push(`tm-${parts.slice(0, n).join('-')}`);
  return classes.join(' ');
}

// Highlights a whole text: one array of tokens per line.
class Highlighter {
  constructor(json) {
    this.grammar = json ? new Grammar(json) : null;
  }

  tokenize(text) {
    const lines = text.split('\n');
    if (!this.grammar) return lines.map((line) => [[line, []]]);
    let stack = rootStack(this.grammar);
    return lines.map((line) => {
      const result = tokenizeLine(this.grammar, line, stack);
      stack = result.stack;
      return result.tokens;
    });
  }
}

// Two states of the highlighter are the same when the same rules are open, each waiting
// for the same end.
function sameStack(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i].rule !== b[i].rule) return false;
    if ((a[i].end && a[i].end.source) !== (b[i].end && b[i].end.source)) return false;
  }
  return true;
}
