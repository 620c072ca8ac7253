// The links a browser finds, as qvlinks -b -l -P PREFIX prints them: parse5 builds the
// tree with scripting off, every element (template contents too) is walked for the link
// attributes of qvlinks's tables, and each link is resolved by Node's URL against the
// document's base: its first <base href>, else the document's own URL.
//   node links.mjs PREFIX FILE...   one line "FILE<TAB>LINK" a link, fields escaped as -l does
import { readFileSync } from 'node:fs';
import { parse } from 'parse5';

const linkRows = {
  a: ['href'], applet: ['code'], area: ['href'], bgsound: ['src'], body: ['background'], embed: ['href', 'src'],
  fig: ['src'], frame: ['src'], iframe: ['src'], img: ['href', 'lowsrc', 'src'], input: ['src'], layer: ['src'],
  link: ['href'], object: ['data'], overlay: ['src'], script: ['src'], table: ['background'], td: ['background'],
  th: ['background'],
};
const addedRows = {
  a: { ping: 'list' }, area: { ping: 'list' }, audio: { src: 'one' }, blockquote: { cite: 'one' },
  button: { formaction: 'one' }, del: { cite: 'one' }, form: { action: 'one' }, html: { manifest: 'one' },
  img: { srcset: 'candidates' }, input: { formaction: 'one' }, ins: { cite: 'one' }, link: { imagesrcset: 'candidates' },
  meta: { content: 'refresh' }, q: { cite: 'one' }, source: { src: 'one', srcset: 'candidates' },
  track: { src: 'one' }, video: { poster: 'one', src: 'one' },
};

const isSpace = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\f' || c === '\r';

// The standard's srcset parsing: the URLs of the candidates it keeps, those whose
// descriptors are valid.
const validInteger = /^[0-9]+$/;
const validFloat = /^-?(?:[0-9]+|[0-9]*\.[0-9]+)(?:[eE][-+]?[0-9]+)?$/;

function descriptorsValid(descriptors) {
  let width = null;
  let density = null;
  let height = null;
  let error = false;
  for (const d of descriptors) {
    const number = d.slice(0, -1);
    const unit = d.slice(-1);
    if (unit === 'w' && validInteger.test(number)) {
      if (width !== null || density !== null) error = true;
      width = parseInt(number, 10);
      if (width === 0) error = true;
    } else if (unit === 'x' && validFloat.test(number)) {
      if (width !== null || density !== null || height !== null) error = true;
      density = parseFloat(number);
      if (density < 0) error = true;
    } else if (unit === 'h' && validInteger.test(number)) {
      if (height !== null || density !== null) error = true;
      height = parseInt(number, 10);
      if (height === 0) error = true;
    } else {
      error = true;
    }
  }
  if (height !== null && width === null) error = true;
  return !error;
}

function srcsetUrls(value) {
  const urls = [];
  let p = 0;
  const n = value.length;
  for (;;) {
    while (p < n && (isSpace(value[p]) || value[p] === ',')) ++p;
    if (p >= n) return urls;
    const start = p;
    while (p < n && !isSpace(value[p])) ++p;
    let url = value.slice(start, p);
    const descriptors = [];
    if (url.endsWith(',')) {
      url = url.replace(/,+$/, '');
    } else {
      while (p < n && isSpace(value[p])) ++p;
      let current = '';
      let state = 'in descriptor';
      for (;;) {
        const c = p < n ? value[p] : null;
        if (state === 'in descriptor') {
          if (c !== null && isSpace(c)) {
            if (current) descriptors.push(current);
            current = '';
            state = 'after descriptor';
          } else if (c === ',') {
            ++p;
            if (current) descriptors.push(current);
            break;
          } else if (c === '(') {
            current += c;
            state = 'in parens';
          } else if (c === null) {
            if (current) descriptors.push(current);
            break;
          } else {
            current += c;
          }
        } else if (state === 'in parens') {
          if (c === ')') {
            current += c;
            state = 'in descriptor';
          } else if (c === null) {
            descriptors.push(current);
            break;
          } else {
            current += c;
          }
        } else if (c === null) {
          break;
        } else if (!isSpace(c)) {
          state = 'in descriptor';
          continue;
        }
        ++p;
      }
    }
    if (descriptorsValid(descriptors)) urls.push(url);
  }
}

// The standard's declarative refresh steps, as far as the URL goes.
function refreshUrl(value) {
  let p = 0;
  const n = value.length;
  const digit = (c) => c >= '0' && c <= '9';
  while (p < n && isSpace(value[p])) ++p;
  const digits = p;
  while (p < n && digit(value[p])) ++p;
  if (p === digits && (p >= n || value[p] !== '.')) return null;
  while (p < n && (digit(value[p]) || value[p] === '.')) ++p;
  if (p < n) {
    if (value[p] !== ';' && value[p] !== ',' && !isSpace(value[p])) return null;
    while (p < n && isSpace(value[p])) ++p;
    if (p < n && (value[p] === ';' || value[p] === ',')) ++p;
    while (p < n && isSpace(value[p])) ++p;
  }
  if (p >= n) return null;
  let start = p;
  let quotesMayFollow = true;
  const m = /^[uU][rR][lL][ \t\n\f\r]*=[ \t\n\f\r]*/.exec(value.slice(p));
  if (m) start = p + m[0].length;
  else if (/^[uU]([rR]([lL])?)?/.test(value.slice(p))) quotesMayFollow = !/^[uU]/.test(value.slice(p));
  let stop = n;
  if (quotesMayFollow && start < n && (value[start] === "'" || value[start] === '"')) {
    const quote = value[start++];
    const q = value.indexOf(quote, start);
    if (q >= 0) stop = q;
  }
  return value.slice(start, stop);
}

function escapeField(s) {
  return s.replace(/[\\\t\n\r]/g, (c) => ({ '\\': '\\\\', '\t': '\\t', '\n': '\\n', '\r': '\\r' })[c]);
}

function attributeName(a) {
  return a.prefix ? `${a.prefix}:${a.name}` : a.name;
}

function* elements(node, inTemplate = false) {
  if (node.tagName) yield [node, inTemplate];
  const children = node.tagName === 'template' && node.content ? node.content.childNodes : node.childNodes;
  for (const child of children || []) yield* elements(child, inTemplate || node.tagName === 'template');
}

function documentLinks(html, documentUrl) {
  const tree = parse(html, { scriptingEnabled: false });
  let base = documentUrl;
  for (const [e, inTemplate] of elements(tree)) {
    if (inTemplate || e.tagName !== 'base') continue;
    const href = e.attrs.find((a) => attributeName(a) === 'href');
    if (!href) continue;
    // The frozen base URL: one that is no URL, or a data: or javascript: one, leaves the
    // document's URL as the base, and is still the first.
    try {
      const url = new URL(href.value, documentUrl);
      if (url.protocol !== 'data:' && url.protocol !== 'javascript:') base = url.href;
    } catch {}
    break;
  }
  const resolve = (value) => {
    try {
      return new URL(value, base).href;
    } catch {
      return value;
    }
  };
  const links = [];
  for (const [e] of elements(tree)) {
    const rows = linkRows[e.tagName] || [];
    const added = addedRows[e.tagName] || {};
    const refresh = e.tagName === 'meta' &&
      (e.attrs.find((a) => attributeName(a) === 'http-equiv')?.value || '').toLowerCase() === 'refresh';
    for (const a of e.attrs) {
      const name = attributeName(a);
      if (rows.includes(name)) {
        links.push(resolve(a.value));
        continue;
      }
      const kind = added[name];
      if (kind === 'one') links.push(resolve(a.value));
      else if (kind === 'list') for (const v of a.value.split(/[ \t\n\f\r]+/)) { if (v) links.push(resolve(v)); }
      else if (kind === 'candidates') for (const v of srcsetUrls(a.value)) links.push(resolve(v));
      else if (kind === 'refresh' && refresh) {
        const url = refreshUrl(a.value);
        if (url !== null) links.push(resolve(url));
      }
    }
  }
  return links;
}

const [prefix, ...files] = process.argv.slice(2);
const out = [];
for (const file of files) {
  const html = new TextDecoder('utf-8').decode(readFileSync(file));
  for (const link of documentLinks(html, prefix + file.replace(/^(\.\/)+/, ''))) {
    out.push(`${escapeField(file)}\t${escapeField(link)}\n`);
  }
}
process.stdout.write(out.join(''));
