// The links a browser finds, as qvlinks -b -l -P PREFIX prints them: the bytes decoded as
// the HTML Standard decodes them (a byte order mark, else the prescan of the first 1024
// bytes, else windows-1252; then read again when the tree's first <meta> naming an encoding
// names another), parse5 builds the tree with scripting off, every element (template
// contents too) is walked for the link attributes of qvlinks's tables, and each link is
// resolved by Node's URL against the document's base: its first <base href>, else the
// document's own URL, with the query's text past ASCII written in the document's encoding.
//   node links.mjs PREFIX FILE...   one line "FILE<TAB>LINE<TAB>LINK" a link, fields escaped as -l
//                                   does, LINE that of the element's start tag
import { readFileSync } from 'node:fs';
import { parse } from 'parse5';

// The Encoding Standard's index-windows-1252 for 0x80-0x9F, where Node's decoder keeps the
// C1 controls; 0xA0-0xFF are the code points of the bytes.
const windows1252High = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

const decoders = new Map();

function decode(bytes, encoding) {
  if (encoding === 'windows-1252') {
    let s = '';
    for (const b of bytes) s += String.fromCodePoint(b >= 0x80 && b < 0xa0 ? windows1252High[b - 0x80] : b);
    return s;
  }
  if (encoding === 'replacement') return bytes.length ? '\ufffd' : '';
  if (encoding === 'x-user-defined') {
    let s = '';
    for (const b of bytes) s += String.fromCodePoint(b < 0x80 ? b : 0xf780 + b - 0x80);
    return s;
  }
  if (!decoders.has(encoding)) decoders.set(encoding, new TextDecoder(encoding));
  return decoders.get(encoding).decode(bytes);
}

const replacementLabels = ['csiso2022kr', 'hz-gb-2312', 'iso-2022-cn', 'iso-2022-cn-ext', 'iso-2022-kr', 'replacement'];

// The Encoding Standard's "get an encoding": Node's labels, and the two it does not decode.
function encodingForLabel(label) {
  const l = label.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').toLowerCase();
  if (l === 'x-user-defined') return 'x-user-defined';
  if (replacementLabels.includes(l)) return 'replacement';
  try {
    return new TextDecoder(l).encoding;
  } catch {
    return null;
  }
}

// "Extracting a character encoding from a meta element".
function encodingFromMetaContent(s) {
  let position = 0;
  for (;;) {
    const at = s.toLowerCase().indexOf('charset', position);
    if (at < 0) return null;
    position = at + 7;
    while (position < s.length && isSpace(s[position])) ++position;
    if (s[position] !== '=') continue;
    ++position;
    while (position < s.length && isSpace(s[position])) ++position;
    const c = s[position];
    if (c === undefined) return null;
    if (c === '"' || c === "'") {
      const close = s.indexOf(c, position + 1);
      return close < 0 ? null : encodingForLabel(s.slice(position + 1, close));
    }
    let end = position;
    while (end < s.length && !isSpace(s[end]) && s[end] !== ';') ++end;
    return encodingForLabel(s.slice(position, end));
  }
}

// The prescan of the first 1024 bytes, step by step as the HTML Standard writes it; null
// when it finds nothing or runs off the bytes it may read.
function prescan(all) {
  const bytes = all.subarray(0, 1024);
  const n = bytes.length;
  const END = {};
  const at = (i) => {
    if (i >= n) throw END;
    return bytes[i];
  };
  const isByteSpace = (b) => b === 0x09 || b === 0x0a || b === 0x0c || b === 0x0d || b === 0x20;
  const lower = (b) => (b >= 0x41 && b <= 0x5a ? b + 0x20 : b);
  const isLetter = (b) => (b | 0x20) >= 0x61 && (b | 0x20) <= 0x7a;
  const startsWith = (i, word) => {
    for (let k = 0; k < word.length; ++k) if (i + k >= n || lower(bytes[i + k]) !== word.charCodeAt(k)) return false;
    return true;
  };
  let position = 0;
  // "Get an attribute": [name, value], or null at a ">".
  const getAttribute = () => {
    while (isByteSpace(at(position)) || at(position) === 0x2f) ++position;
    if (at(position) === 0x3e) return null;
    let name = '';
    let value = '';
    for (;;) {
      const b = at(position);
      if (b === 0x3d && name !== '') {
        ++position;
        break;
      }
      if (isByteSpace(b)) {
        while (isByteSpace(at(position))) ++position;
        if (at(position) !== 0x3d) return [name, value];
        ++position;
        break;
      }
      if (b === 0x2f || b === 0x3e) return [name, value];
      name += String.fromCharCode(lower(b));
      ++position;
    }
    while (isByteSpace(at(position))) ++position;
    const q = at(position);
    if (q === 0x22 || q === 0x27) {
      for (;;) {
        ++position;
        const b = at(position);
        if (b === q) {
          ++position;
          return [name, value];
        }
        value += String.fromCharCode(lower(b));
      }
    }
    if (q === 0x3e) return [name, value];
    for (;;) {
      const b = at(position);
      if (isByteSpace(b) || b === 0x3e) return [name, value];
      value += String.fromCharCode(lower(b));
      ++position;
    }
  };
  try {
    for (; position < n; ++position) {
      if (startsWith(position, '<!--')) {
        let p = position + 2;
        while (!(at(p) === 0x3e && bytes[p - 1] === 0x2d && bytes[p - 2] === 0x2d && p - 2 >= position + 2)) ++p;
        position = p;
      } else if (startsWith(position, '<meta') && (isByteSpace(at(position + 5)) || at(position + 5) === 0x2f)) {
        position += 6;
        const seen = new Set();
        let gotPragma = false;
        let needPragma = null;
        let charset = null;
        for (let a; (a = getAttribute()) !== null;) {
          const [name, value] = a;
          if (seen.has(name)) continue;
          seen.add(name);
          if (name === 'http-equiv' && value === 'content-type') gotPragma = true;
          if (name === 'content' && charset === null) {
            const e = encodingFromMetaContent(value);
            if (e !== null) {
              charset = e;
              needPragma = true;
            }
          }
          if (name === 'charset') {
            charset = encodingForLabel(value);
            needPragma = false;
          }
        }
        if (needPragma === null || (needPragma && !gotPragma) || charset === null) continue;
        if (charset === 'utf-16le' || charset === 'utf-16be') return 'utf-8';
        if (charset === 'x-user-defined') return 'windows-1252';
        return charset;
      } else if (at(position) === 0x3c && (isLetter(at(position + 1)) || (at(position + 1) === 0x2f && isLetter(at(position + 2))))) {
        while (!isByteSpace(at(position)) && at(position) !== 0x3e) ++position;
        while (getAttribute() !== null);
      } else if (startsWith(position, '<!') || startsWith(position, '</') || startsWith(position, '<?')) {
        while (at(position) !== 0x3e) ++position;
      }
    }
  } catch (e) {
    if (e !== END) throw e;
  }
  return null;
}

// The encoding a <meta> names as tree construction reads it: its charset, else the charset
// of a content type.
function metaEncoding(e) {
  const first = (name) => e.attrs.find((a) => attributeName(a) === name)?.value;
  const charset = first('charset');
  if (charset !== undefined) {
    const named = encodingForLabel(charset);
    if (named !== null) return named;
  }
  const httpEquiv = first('http-equiv');
  const content = first('content');
  if (httpEquiv === undefined || content === undefined || httpEquiv.toLowerCase() !== 'content-type') return null;
  return encodingFromMetaContent(content);
}

// The document's text and encoding: a byte order mark's, else the prescan's or
// windows-1252, tentative; the first <meta> of the tree that names an encoding settles it,
// and one that names another has the bytes decoded again in that one.
function readDocument(bytes) {
  const boms = [
    [[0xef, 0xbb, 0xbf], 'utf-8'],
    [[0xfe, 0xff], 'utf-16be'],
    [[0xff, 0xfe], 'utf-16le'],
  ];
  for (const [bom, encoding] of boms) {
    if (bom.every((b, i) => bytes[i] === b)) return { html: decode(bytes.subarray(bom.length), encoding), encoding };
  }
  let encoding = prescan(bytes) || 'windows-1252';
  const html = decode(bytes, encoding);
  const metas = [];
  for (const [e] of elements(parse(html, { scriptingEnabled: false, sourceCodeLocationInfo: true }))) {
    if (e.tagName === 'meta' && e.namespaceURI === 'http://www.w3.org/1999/xhtml') metas.push(e);
  }
  metas.sort((a, b) => a.sourceCodeLocation.startOffset - b.sourceCodeLocation.startOffset);
  for (const e of metas) {
    let named = metaEncoding(e);
    if (named === null) continue;
    if (named === 'utf-16le' || named === 'utf-16be') named = 'utf-8';
    if (named === 'x-user-defined') named = 'windows-1252';
    if (named === encoding) break;
    encoding = named;
    return { html: decode(bytes, encoding), encoding };
  }
  return { html, encoding };
}

// The Encoding Standard's encoders as the inverse of Node's decoders, found by decoding
// every byte and every pair once: the first sequence that gives a code point writes it.
const encoders = new Map();
function encoderFor(encoding) {
  if (encoders.has(encoding)) return encoders.get(encoding);
  const map = new Map();
  const add = (seq) => {
    const s = decode(Uint8Array.from(seq), encoding);
    const cp = s.codePointAt(0);
    if (s.length === 0 || cp === 0xfffd || String.fromCodePoint(cp) !== s || map.has(cp)) return;
    map.set(cp, seq);
  };
  for (let b = 0x80; b <= 0xff; ++b) add([b]);
  if (!encoding.startsWith('windows-') && !encoding.startsWith('iso-8859') && !encoding.startsWith('koi8')) {
    for (let lead = 0x81; lead <= 0xfe; ++lead) for (let trail = 0x40; trail <= 0xfe; ++trail) add([lead, trail]);
  }
  encoders.set(encoding, map);
  return map;
}

// The URL Standard's query state in a document's encoding: Node writes the query's text
// past ASCII in UTF-8, and here each such code point is written again from the encoding's
// bytes, or as &#N; where it has none. The pages hold no %XX past ASCII of their own.
function queryInEncoding(href, encoding) {
  if (encoding === 'utf-8' || encoding === 'utf-16le' || encoding === 'utf-16be' || encoding === 'replacement') return href;
  const url = new URL(href);
  if (!['http:', 'https:', 'ftp:', 'file:'].includes(url.protocol) || !url.search) return href;
  const hex = (b) => '%' + b.toString(16).toUpperCase().padStart(2, '0');
  const search = url.search.replace(/(?:%[89A-F][0-9A-F])+/g, (run) => {
    const bytes = Uint8Array.from(run.slice(1).split('%').map((h) => parseInt(h, 16)));
    let out = '';
    for (const ch of new TextDecoder('utf-8').decode(bytes)) {
      const cp = ch.codePointAt(0);
      const seq = encoderFor(encoding).get(cp);
      if (seq === undefined) {
        out += '%26%23' + cp + '%3B';
        continue;
      }
      for (const b of seq) {
        const c = String.fromCharCode(b);
        out += b < 0x80 && !/[\x00-\x20"#<>'\x7f]/.test(c) ? c : hex(b);
      }
    }
    return out;
  });
  const at = href.indexOf(url.search);
  const fragment = href.slice(at + url.search.length);
  return href.slice(0, at) + search + fragment;
}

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

function documentLinks(html, documentUrl, encoding) {
  const tree = parse(html, { scriptingEnabled: false, sourceCodeLocationInfo: true });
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
      return queryInEncoding(new URL(value, base).href, encoding);
    } catch {
      return value;
    }
  };
  const links = [];
  for (const [e] of elements(tree)) {
    // The line of the element's start tag, as -l gives it.
    const line = e.sourceCodeLocation ? e.sourceCodeLocation.startLine : 0;
    const push = (link) => links.push([line, link]);
    const rows = linkRows[e.tagName] || [];
    const added = addedRows[e.tagName] || {};
    const refresh = e.tagName === 'meta' &&
      (e.attrs.find((a) => attributeName(a) === 'http-equiv')?.value || '').toLowerCase() === 'refresh';
    for (const a of e.attrs) {
      const name = attributeName(a);
      if (rows.includes(name)) {
        push(resolve(a.value));
        continue;
      }
      const kind = added[name];
      if (kind === 'one') push(resolve(a.value));
      else if (kind === 'list') for (const v of a.value.split(/[ \t\n\f\r]+/)) { if (v) push(resolve(v)); }
      else if (kind === 'candidates') for (const v of srcsetUrls(a.value)) push(resolve(v));
      else if (kind === 'refresh' && refresh) {
        const url = refreshUrl(a.value);
        if (url !== null) push(resolve(url));
      }
    }
  }
  return links;
}

const [prefix, ...files] = process.argv.slice(2);
const out = [];
for (const file of files) {
  const { html, encoding } = readDocument(readFileSync(file));
  for (const [line, link] of documentLinks(html, prefix + file.replace(/^(\.\/)+/, ''), encoding)) {
    out.push(`${escapeField(file)}\t${line}\t${escapeField(link)}\n`);
  }
}
process.stdout.write(out.join(''));
