"""Makes the bench's hostile archives, for the peak memory of qvlinks -W against a plain run:
    python3 bench/warc_hostile.py DIR
DIR/page-bomb.warc    a page whose gzip body decodes to a gibibyte, its links on either side
DIR/image-bomb.warc   the same body as an image, which is never decoded
DIR/members.warc.gz   an 8 MiB record in gzip members of one byte each, then a page
DIR/large-page.warc   a page of 96 MB, neither chunked nor coded, then a page"""
import gzip
import os
import sys
import zlib


def warc_record(fields, block):
    head = ["WARC/1.1"] + fields + ["Content-Length: %d" % len(block)]
    return ("\r\n".join(head) + "\r\n\r\n").encode() + block + b"\r\n\r\n"


def response(uri, fields, body):
    http = ("HTTP/1.1 200 OK\r\n" + "".join(f + "\r\n" for f in fields) + "\r\n").encode() + body
    return warc_record(["WARC-Type: response", "WARC-Target-URI: " + uri,
                        "Content-Type: application/http; msgtype=response"], http)


def bomb_body():
    unit = b"Some text of a page that never seems to end, line after line. "
    z = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    parts = [z.compress(b'<html><a href="first.html">')]
    block = unit * (1 << 14)
    for _ in range((1 << 30) // len(block)):
        parts.append(z.compress(block))
    parts.append(z.compress(b'<a href="last.html"></html>'))
    parts.append(z.flush())
    return b"".join(parts)


def main():
    out = sys.argv[1]
    page = response("https://big.example/1/", ["Content-Type: text/html"],
                    b"".join(b'<p><a href="p%d.html">link</a></p>\n' % i for i in range(10)))
    body = bomb_body()
    for name, kind in (("page-bomb.warc", "text/html"), ("image-bomb.warc", "image/png")):
        with open(os.path.join(out, name), "wb") as f:
            f.write(response("https://big.example/bomb", ["Content-Type: " + kind, "Content-Encoding: gzip"], body))
            f.write(page)
    record = warc_record(["WARC-Type: resource", "WARC-Target-URI: https://big.example/z.bin",
                          "Content-Type: application/octet-stream"], b"z" * (8 << 20))
    # Members of one byte: one a distinct byte, made once.
    members = {}
    with open(os.path.join(out, "members.warc.gz"), "wb") as f:
        for c in record:
            if c not in members:
                members[c] = gzip.compress(bytes([c]), 1, mtime=0)
            f.write(members[c])
        f.write(gzip.compress(page, 6, mtime=0))
    large = b"<html>\n" + b'text <a href="x.html">.\n' * 4000000 + b"</html>\n"
    with open(os.path.join(out, "large-page.warc"), "wb") as f:
        f.write(response("https://big.example/large", ["Content-Type: text/html"], large))
        f.write(page)


main()
