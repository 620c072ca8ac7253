// What a browser makes of each link: Node's URL, the reference -R is held against.
//   node node_resolve.js BASE IN OUT
// IN holds the values, each ended by a NUL byte; OUT gets, for each, new URL(value, BASE).href,
// or the value as qvlinks prints one that is no URL (leading and trailing ASCII whitespace
// dropped, tab, line feed and carriage return dropped inside); then that form of the value
// in any case; then "1" when the host has a label that IDNA2008 disallows and UTS #46 keeps
// (libidn2, which -R uses, refuses such a label: symbols, punctuation, a hyphen at either
// end), else "0". Each field ends with a NUL byte.
'use strict';
const fs = require('fs');
const url = require('url');

// A label of letters, marks and digits, with inner hyphens only: what IDNA2008 allows.
const idna2008Label = /^[\p{L}\p{M}\p{Nd}]([\p{L}\p{M}\p{Nd}-]*[\p{L}\p{M}\p{Nd}])?$/u;

function beyondIdna2008(hostname) {
  return hostname.split('.').some((label) => label.startsWith('xn--') && !idna2008Label.test(url.domainToUnicode(label)));
}
const [base, inPath, outPath] = process.argv.slice(2);
const values = fs.readFileSync(inPath).toString('utf8').split('\0');
values.pop();
const out = values.map((value) => {
  const written = value.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').replace(/[\t\n\r]/g, '');
  try {
    const parsed = new URL(value, base);
    return parsed.href + '\0' + written + '\0' + (beyondIdna2008(parsed.hostname) ? '1' : '0');
  } catch (e) {
    return written + '\0' + written + '\0' + '0';
  }
});
fs.writeFileSync(outPath, out.map((record) => record + '\0').join(''));
