"""Makes the bench's web archive from the documentation corpus: each page of DOCS as one
crawled response, with its request before it, every record a gzip member of its own, as
crawlers write them.
    python3 bench/warc_gen.py DOCS OUT.warc.gz"""
import gzip
import sys
import uuid


def record(kind, fields, block):
    rid = uuid.UUID(int=record.count)
    record.count += 1
    head = ["WARC/1.1", "WARC-Type: " + kind, "WARC-Record-ID: <urn:uuid:%s>" % rid,
            "WARC-Date: 2026-01-01T00:00:00Z"] + fields + ["Content-Length: %d" % len(block)]
    return gzip.compress(("\r\n".join(head) + "\r\n\r\n").encode() + block + b"\r\n\r\n", 6, mtime=0)


record.count = 1


def main():
    docs, target = sys.argv[1], sys.argv[2]
    data = open(docs, "rb").read()
    pages = [b"<!DOCTYPE html>" + p for p in data.split(b"<!DOCTYPE html>") if p]
    with open(target, "wb") as out:
        info = b"software: qvbench\r\nformat: WARC File Format 1.1\r\n"
        out.write(record("warcinfo", ["Content-Type: application/warc-fields"], info))
        for i, page in enumerate(pages):
            uri = "https://docs.example/%s/page-%d.html" % (("api", "guide", "howto")[i % 3], i)
            request = ("GET /%s HTTP/1.1\r\nHost: docs.example\r\nAccept: */*\r\n\r\n" % uri.split("/", 3)[3]).encode()
            out.write(record("request", ["WARC-Target-URI: " + uri, "Content-Type: application/http;msgtype=request"],
                             request))
            response = ("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\n\r\n"
                        % len(page)).encode() + page
            out.write(record("response", ["WARC-Target-URI: " + uri, "Content-Type: application/http;msgtype=response",
                                          "WARC-Identified-Payload-Type: text/html"], response))


main()
