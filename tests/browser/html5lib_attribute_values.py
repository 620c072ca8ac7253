#!/usr/bin/env python3
"""Prints the attribute values of the html5lib tokenizer tests that can be checked on
their own: each test whose input begins with a start tag with one attribute value, quoted or
unquoted, holding a character reference, a NUL or a CR, in the data state, and whose
first token is that start tag. Each case is three lines of JSON: the test's description,
the raw value as UTF-8 bytes (as a list of numbers), the value the tokenizer gives.

    python3 html5lib_attribute_values.py TOKENIZER_DIR"""
import glob
import json
import os
import re
import sys

TAG = re.compile(r"<([a-z]+) ([a-z]+)=(?:'([^']*)'|\"([^\"]*)\"|([^\t\n\f\r >]+))>", re.S)


def main():
    for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.test'))):
        with open(path, encoding='utf-8') as f:
            tests = json.load(f).get('tests', [])
        for test in tests:
            if test.get('doubleEscaped') or test.get('initialStates', ['Data state']) != ['Data state']:
                continue
            m = TAG.match(test['input'])
            if not m:
                continue
            raw = next(g for g in m.groups()[2:] if g is not None)
            if not re.search('[&\0\r]', raw):
                continue
            tokens = [t for t in test['output'] if t != 'ParseError']
            if not tokens or tokens[0][:2] != ['StartTag', m.group(1)] or list(tokens[0][2]) != [m.group(2)]:
                continue
            try:
                raw_bytes = raw.encode('utf-8')
                expected = tokens[0][2][m.group(2)].encode('utf-8')
            except UnicodeEncodeError:
                continue  # a lone surrogate: not text this side can hold
            print(json.dumps(os.path.basename(path) + ': ' + test['description']))
            print(json.dumps(list(raw_bytes)))
            print(json.dumps(list(expected)))


if __name__ == '__main__':
    main()
