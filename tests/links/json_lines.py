#!/usr/bin/env python3
"""Holds qvlinks -j's records to what users' programs read in them, with Python's json.

json_lines.py parse OUT           every line one JSON object, strict UTF-8, no NaN or such
json_lines.py like-labels OUT TSV the records, field by field, are those -l wrote for the
                                  same run, its escapes undone and its bytes read as UTF-8
                                  with each maximal subpart of a bad sequence as U+FFFD
json_lines.py seek OUT ARCHIVE    under -W: each record's offset begins the record of its
                                  page, whose headers give its uri, date, record and status

Each prints what is wrong, on standard error, and exits 1; else prints the record count.
"""
import json
import sys
import zlib


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\n"):
        fail("the last record has no line end")
    out = []
    for number, line in enumerate(data.split(b"\n")[:-1], 1):
        try:
            text = line.decode("utf-8", "strict")
            value = json.loads(text, parse_constant=reject_constant)
        except ValueError as e:
            fail("line %d: %s: %r" % (number, e, line[:200]))
        if not isinstance(value, dict):
            fail("line %d is no object: %r" % (number, line[:200]))
        out.append(value)
    return out


def unescape_label(field):
    out = bytearray()
    i = 0
    while i < len(field):
        if field[i:i + 1] == b"\\" and i + 1 < len(field):
            out += {b"t": b"\t", b"n": b"\n", b"r": b"\r", b"\\": b"\\"}[field[i + 1:i + 2]]
            i += 2
        else:
            out += field[i:i + 1]
            i += 1
    return out.decode("utf-8", "replace")


def like_labels(out_path, tsv_path):
    got = records(out_path)
    with open(tsv_path, "rb") as f:
        lines = f.read().split(b"\n")[:-1]
    if len(got) != len(lines):
        fail("%d JSON records, %d labelled ones" % (len(got), len(lines)))
    for number, (record, line) in enumerate(zip(got, lines), 1):
        fields = line.split(b"\t")
        if len(fields) != 5:
            fail("labelled record %d has %d fields" % (number, len(fields)))
        name, line_number, tag, attr, url = (unescape_label(f) for f in fields)
        rejected = attr.endswith("!") and "ok" in record
        want = {
            "name": name,
            "line": int(line_number),
            "tag": tag,
            "attr": attr[:-1] if rejected else attr,
            "url": url,
        }
        have = {
            "name": record.get("uri", record.get("file")),
            "line": record.get("line"),
            "tag": record.get("tag"),
            "attr": record.get("attr"),
            "url": record.get("url"),
        }
        if have != want:
            fail("record %d: %r, -l gives %r" % (number, have, want))
        if "ok" in record and record["ok"] is rejected:
            fail("record %d: ok is %r, -l's mark says otherwise" % (number, record["ok"]))
        if not isinstance(record.get("value"), str):
            fail("record %d has no value" % number)
    return len(got)


def one_record_at(archive, offset):
    """The header fields and the HTTP status line of the record that starts at offset."""
    with open(archive, "rb") as f:
        f.seek(offset)
        head = f.read(2)
        f.seek(offset)
        if head == b"\x1f\x8b":
            inflater = zlib.decompressobj(31)
            data = b""
            while not inflater.eof:
                chunk = f.read(65536)
                if not chunk:
                    break
                data += inflater.decompress(chunk)
        else:
            data = f.read(1 << 20)
    header, _, block = data.partition(b"\r\n\r\n")
    lines = header.split(b"\r\n")
    if not lines[0].startswith(b"WARC/"):
        fail("no record begins at offset %d of %s: %r" % (offset, archive, data[:80]))
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        fields.setdefault(name.strip().lower(), value.strip())
    status = None
    if block.startswith(b"HTTP/"):
        status = int(block.split(b" ", 2)[1])
    return fields, status


def seek(out_path, archive):
    got = records(out_path)
    for number, record in enumerate(got, 1):
        fields, status = one_record_at(archive, record["offset"])
        uri = fields.get(b"warc-target-uri", b"")
        if uri.startswith(b"<") and uri.endswith(b">"):
            uri = uri[1:-1]
        want = {
            "uri": uri.decode("utf-8", "replace"),
            "date": fields[b"warc-date"].decode() if b"warc-date" in fields else None,
            "record": fields[b"warc-record-id"].decode() if b"warc-record-id" in fields else None,
            "status": status if fields.get(b"warc-type") == b"response" else None,
        }
        have = {k: record.get(k) for k in want}
        if have != want:
            fail("record %d at offset %d: %r, the archive says %r" % (number, record["offset"], have, want))
    return len(got)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "parse":
        count = len(records(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "like-labels":
        count = like_labels(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "seek":
        count = seek(sys.argv[2], sys.argv[3])
    else:
        fail(__doc__)
    print(count)


if __name__ == "__main__":
    main()
