#!/usr/bin/env python3
"""The html5lib tokenizer suite as flat records for tokenizer_suite_test.cc.

    html5lib_cases.py SUITE_DIR OUT

One record per test and initial state; each field is a line "key hex", the hex being the
UTF-8 bytes of the field: "case" (file, index, description, state), "state", "last"
(the last start tag, empty for none), "input" (after the input stream's preprocessing:
CR LF and lone CR read as LF), "skip" (why the test cannot run here, when it cannot),
then one "token" line per expected token, and "end". A token is its kind and its fields
joined by U+001F, an attribute's name and value by U+001E; a start tag's self-closing
flag and a DOCTYPE's fields are left out, as the tokenizer does not show them.
"""
import json
import os
import re
import sys


def unescape(text):
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def utf8(text):
    return text.encode("utf-8", "surrogatepass")


def has_lone_surrogate(text):
    return any(0xD800 <= ord(c) <= 0xDFFF for c in text)


def token_text(token):
    kind = token[0]
    if kind == "StartTag":
        fields = [kind, token[1]] + ["%s\x1e%s" % (k, v) for k, v in token[2].items()]
    elif kind == "DOCTYPE":
        fields = [kind]
    else:
        fields = [kind, token[1]]
    return "\x1f".join(fields)


def main():
    suite, out = sys.argv[1], sys.argv[2]
    lines = []
    for name in sorted(os.listdir(suite)):
        if not name.endswith(".test"):
            continue
        with open(os.path.join(suite, name), encoding="utf-8") as f:
            data = json.load(f)
        tests = data.get("tests", data.get("xmlViolationTests", []))
        for index, test in enumerate(tests):
            text, output = test["input"], test["output"]
            skip = ""
            if "xmlViolationTests" in data:
                skip = "expects the infoset coercion of an XML tool, not what a browser's tokenizer gives"
            if test.get("doubleEscaped"):
                text = unescape(text)
                output = [[unescape(x) if isinstance(x, str) else
                           ({unescape(k): unescape(v) for k, v in x.items()} if isinstance(x, dict) else x)
                           for x in token] for token in output]
            if has_lone_surrogate(text) or any(has_lone_surrogate(token_text(t)) for t in output):
                skip = "a lone surrogate is no UTF-8: the decoder has made it U+FFFD before the tokenizer reads"
            text = text.replace("\r\n", "\n").replace("\r", "\n")
            for state in test.get("initialStates", ["Data state"]):
                label = "%s #%d %s [%s]" % (name, index, test["description"], state)
                lines.append("case " + utf8(label).hex())
                lines.append("state " + utf8(state).hex())
                lines.append("last " + utf8(test.get("lastStartTag", "")).hex())
                lines.append("input " + utf8(text).hex())
                lines.append("skip " + utf8(skip).hex())
                for token in output:
                    lines.append("token " + utf8(token_text(token)).hex())
                lines.append("end")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


main()
