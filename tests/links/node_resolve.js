// What a browser makes of each link: Node's URL, the reference -R is held against.
//   node node_resolve.js BASE IN OUT
// IN holds the values, each ended by a NUL byte; OUT gets, for each, new URL(value, BASE).href,
// or the value as qvlinks prints one that is no URL (leading and trailing ASCII whitespace
// dropped, tab, line feed and carriage return dropped inside). Each ends with a NUL byte.
//
// Node 20 predates two rules of the URL Standard, which its href is given with: '^' in a
// hierarchical path (one that starts with '/') is written %5E; in an opaque path, a space
// just before the query or fragment is written %20.
'use strict';
const fs = require('fs');

function asTheStandardWrites(parsed) {
  const href = parsed.href;
  let start = parsed.protocol.length;
  const hierarchical = parsed.pathname.startsWith('/');
  // No authority holds a '/' as it is: the path starts at the first after "//".
  if (hierarchical && href.startsWith('//', start)) start = href.indexOf('/', start + 2);
  let end = href.length;
  for (const c of ['?', '#']) {
    const at = href.indexOf(c, start);
    if (at >= 0 && at < end) end = at;
  }
  if (hierarchical) return href.slice(0, start) + href.slice(start, end).replaceAll('^', '%5E') + href.slice(end);
  if (end < href.length && href[end - 1] === ' ') return href.slice(0, end - 1) + '%20' + href.slice(end);
  return href;
}
const [base, inPath, outPath] = process.argv.slice(2);
const values = fs.readFileSync(inPath).toString('utf8').split('\0');
values.pop();
const out = values.map((value) => {
  const written = value.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').replace(/[\t\n\r]/g, '');
  try {
    const parsed = new URL(value, base);
    return asTheStandardWrites(parsed);
  } catch (e) {
    return written;
  }
});
fs.writeFileSync(outPath, out.map((record) => record + '\0').join(''));
