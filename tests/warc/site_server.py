"""A small site on 127.0.0.1 for the archive tests: pages and assets, a chunked response, a
gzip-encoded one, a redirect, a non-HTML file, a page with a charset and one with no
Content-Type. Prints its port on the first line of standard output, then serves until killed."""
import gzip
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGES = {
    "/": ("text/html", b"""<!DOCTYPE html>
<html><head><title>Site</title><link rel="stylesheet" href="style.css"></head>
<body>
<a href="docs/a.html">A</a> <a href="docs/b.html?x=1#top">B</a>
<a href="chunked.html">chunked</a> <a href="gzip.html">gzip</a>
<a href="old">moved</a> <a href="notes.txt">notes</a>
<a href="latin.html">latin</a> <a href="sniffed">sniffed</a>
<img src="logo.png"> <a href="mailto:someone@example.org">mail</a>
</body></html>
"""),
    "/docs/a.html": ("text/html", b"""<html><body>
<a href="../index.html">up</a>
<a href="b.html">B</a>
<img src="/logo.png" alt="">
<script src="../app.js"></script>
</body></html>
"""),
    "/docs/b.html": ("text/html; charset=utf-8", b"""<html><body>
<a href="a.html">A</a><a href="//127.0.0.1:PORT/docs/a.html">A again</a>
<a href=" spaced.html ">spaced</a>
</body></html>
"""),
    "/latin.html": ("text/html; charset=iso-8859-1", b"""<html><body>
<p>Caf\xe9 \xab<a href="docs/b.html">B</a>\xbb</p>
<a href="docs/a.html">A</a>
</body></html>
"""),
    "/sniffed": (None, b"""
  <html><body><a href="docs/b.html">B from a page without a type</a></body></html>
"""),
    "/notes.txt": ("text/plain", b"""Plain text: <a href="not-a-link.html"> is not read.
"""),
    "/style.css": ("text/css", b"body { color: black }\n"),
    "/logo.png": ("image/png", b"\x89PNG\r\n\x1a\n" + bytes(range(256))),
    "/app.js": ("application/javascript", b"var x = '<a href=\"js.html\">';\n"),
    "/docs/spaced.html": ("text/html", b"<a href=\"a.html\">A</a>\n"),
}

CHUNKED = b"""<html><body>
<a href="docs/a.html">A, in pieces</a>
<a href="gzip.html">gzip</a>
<img src="logo.png">
</body></html>
"""

GZIPPED = b"""<html><body>
<a href="docs/b.html">B, compressed</a>
<a href="chunked.html">chunked</a>
</body></html>
"""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def page(self, path):
        port = str(self.server.server_address[1]).encode()
        content_type, body = PAGES[path]
        return content_type, body.replace(b"PORT", port)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/old":
            self.send_response(301)
            self.send_header("Location", "docs/a.html")
            self.send_header("Content-Type", "text/html")
            body = b"<a href=\"never-shown.html\">moved</a>\n"
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path == "/chunked.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(CHUNKED), 17):
                piece = CHUNKED[i:i + 17]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/gzip.html":
            body = gzip.compress(GZIPPED, mtime=0)
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path in PAGES:
            content_type, body = self.page(path)
            self.send_response(200)
            if content_type:
                self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)


PAGES["/index.html"] = PAGES["/"]


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
