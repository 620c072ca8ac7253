// The peer a user would pick for qvlinks -b: htmlparser2's streaming parser and Node's URL,
// printing the links of the same tag and attribute rows, each resolved against BASE.
//   node links.mjs BASE FILE
import { createReadStream } from 'node:fs';
import { Parser } from 'htmlparser2';

const rows = {
  a: ['href', 'ping'], applet: ['code'], area: ['href', 'ping'], audio: ['src'], bgsound: ['src'],
  blockquote: ['cite'], body: ['background'], button: ['formaction'], del: ['cite'], embed: ['href', 'src'],
  fig: ['src'], form: ['action'], frame: ['src'], html: ['manifest'], iframe: ['src'],
  img: ['href', 'lowsrc', 'src', 'srcset'], input: ['src', 'formaction'], ins: ['cite'], layer: ['src'],
  link: ['href', 'imagesrcset'], object: ['data'], overlay: ['src'], q: ['cite'], script: ['src'],
  source: ['src', 'srcset'], table: ['background'], td: ['background'], th: ['background'], track: ['src'],
  video: ['poster', 'src'],
};
const lists = new Set(['ping', 'srcset', 'imagesrcset']);

const [base, file] = process.argv.slice(2);
const out = [];
const emit = (value) => {
  try {
    out.push(new URL(value, base).href);
  } catch {
    out.push(value);
  }
};
const parser = new Parser({
  onopentag(name, attributes) {
    const names = rows[name];
    if (!names) return;
    for (const a of names) {
      const value = attributes[a];
      if (value === undefined) continue;
      if (!lists.has(a)) emit(value);
      else for (const part of value.split(',')) { const url = part.trim().split(/\s+/)[0]; if (url) emit(url); }
    }
    if (out.length > 4096) process.stdout.write(out.splice(0).join('\n') + '\n');
  },
});
createReadStream(file)
  .setEncoding('utf8')
  .on('data', (chunk) => parser.write(chunk))
  .on('end', () => {
    parser.end();
    if (out.length) process.stdout.write(out.join('\n') + '\n');
  });
