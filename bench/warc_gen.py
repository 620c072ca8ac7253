"""Makes the bench's web archive from the documentation corpus: each page of DOCS as one
crawled response, with its request before it, every record a gzip member of its own, as
crawlers write them; for OUT.warc.zst, every record a zstd frame of its own, made by the
zstd command (Python has no zstd of its own).
    python3 bench/warc_gen.py DOCS OUT.warc.gz
    python3 bench/warc_gen.py DOCS OUT.warc.zst"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import uuid


def record(kind, fields, block):
    rid = uuid.UUID(int=record.count)
    record.count += 1
    head = ["WARC/1.1", "WARC-Type: " + kind, "WARC-Record-ID: <urn:uuid:%s>" % rid,
            "WARC-Date: 2026-01-01T00:00:00Z"] + fields + ["Content-Length: %d" % len(block)]
    plain = ("\r\n".join(head) + "\r\n\r\n").encode() + block + b"\r\n\r\n"
    if record.zstd_dir is None:
        return gzip.compress(plain, 6, mtime=0)
    # Each record a file: the zstd command makes a frame of each file named, in their order.
    name = os.path.join(record.zstd_dir, "%08d" % record.count)
    with open(name, "wb") as f:
        f.write(plain)
    record.zstd_files.append(name)
    return b""


record.count = 1
record.zstd_dir = None
record.zstd_files = []


def main():
    docs, target = sys.argv[1], sys.argv[2]
    if target.endswith(".zst"):
        record.zstd_dir = tempfile.mkdtemp()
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
    if record.zstd_dir is not None:
        listing = os.path.join(record.zstd_dir, "files")
        with open(listing, "w") as f:
            f.write("\n".join(record.zstd_files) + "\n")
        with open(target, "wb") as out:
            subprocess.run(["zstd", "-q", "-c", "-3", "--filelist", listing], stdout=out, check=True)
        shutil.rmtree(record.zstd_dir)


main()
