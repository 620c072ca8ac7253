"""The usual route to the links of a web archive: Python's gzip, a record reader and
html.parser, each page's links of the qvlinks link table resolved with urljoin.
    python3 bench/warc_links.py ARCHIVE.warc.gz"""
import gzip
import sys
from html.parser import HTMLParser
from urllib.parse import urljoin

LINK_ATTRIBUTES = {
    "a": ("href",), "applet": ("code",), "area": ("href",), "bgsound": ("src",),
    "body": ("background",), "embed": ("href", "src"), "fig": ("src",), "frame": ("src",),
    "iframe": ("src",), "img": ("href", "lowsrc", "src"), "input": ("src",), "layer": ("src",),
    "link": ("href",), "object": ("data",), "overlay": ("src",), "script": ("src",),
    "table": ("background",), "td": ("background",), "th": ("background",),
}


class LinkLister(HTMLParser):
    def __init__(self, out, base):
        super().__init__(convert_charrefs=True)
        self.out = out
        self.base = base

    def handle_starttag(self, tag, attrs):
        if tag == "base":
            for name, value in attrs:
                if name == "href" and value:
                    self.base = urljoin(self.base, value.strip())
                    break
        wanted = LINK_ATTRIBUTES.get(tag)
        if wanted:
            for name, value in attrs:
                if name in wanted:
                    self.out.write(urljoin(self.base, (value or name).strip()))
                    self.out.write("\n")

    handle_startendtag = handle_starttag


def records(stream):
    while True:
        line = stream.readline()
        if not line:
            return
        if not line.startswith(b"WARC/"):
            continue
        fields = {}
        while True:
            line = stream.readline()
            if line in (b"\r\n", b""):
                break
            name, _, value = line.decode("latin-1").partition(":")
            fields[name.strip().lower()] = value.strip()
        block = stream.read(int(fields.get("content-length", "0")))
        stream.read(4)
        yield fields, block


def main():
    out = open(sys.stdout.fileno(), "w", encoding="latin-1", errors="replace", buffering=1 << 16, closefd=False)
    with gzip.open(sys.argv[1], "rb") as stream:
        for fields, block in records(stream):
            if fields.get("warc-type") != "response":
                continue
            head, _, body = block.partition(b"\r\n\r\n")
            if b"text/html" not in head.lower():
                continue
            uri = fields.get("warc-target-uri", "").strip("<>")
            parser = LinkLister(out, uri)
            parser.feed(body.decode("latin-1"))
            parser.close()
    out.flush()


main()
