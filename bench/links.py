"""The link attributes of the qvlinks link table, found with html.parser, one a line."""
import sys
from html.parser import HTMLParser

LINK_ATTRIBUTES = {
    "a": ("href",), "applet": ("code",), "area": ("href",), "bgsound": ("src",),
    "body": ("background",), "embed": ("href", "src"), "fig": ("src",), "frame": ("src",),
    "iframe": ("src",), "img": ("href", "lowsrc", "src"), "input": ("src",), "layer": ("src",),
    "link": ("href",), "object": ("data",), "overlay": ("src",), "script": ("src",),
    "table": ("background",), "td": ("background",), "th": ("background",),
}


class LinkLister(HTMLParser):
    def __init__(self, out):
        super().__init__(convert_charrefs=True)
        self.out = out

    def handle_starttag(self, tag, attrs):
        wanted = LINK_ATTRIBUTES.get(tag)
        if wanted:
            for name, value in attrs:
                if name in wanted:
                    self.out.write(name if value is None else value)
                    self.out.write("\n")

    handle_startendtag = handle_starttag


def main():
    out = open(sys.stdout.fileno(), "w", encoding="latin-1", errors="replace", buffering=1 << 16, closefd=False)
    parser = LinkLister(out)
    with open(sys.argv[1], "r", encoding="latin-1") as document:
        while True:
            chunk = document.read(1 << 20)
            if not chunk:
                break
            parser.feed(chunk)
    parser.close()
    out.flush()


main()
