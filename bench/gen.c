/* Makes the bench's inputs from a fixed seed, so every machine benches the same bytes.
 *   gen docs  FILE BYTES   documentation pages, one after another
 *   gen dense FILE BYTES   one page that is mostly links
 *   gen hex1  FILE BYTES   one hex pair a line, as "xxd -p -c1" writes it
 *   gen hex16 FILE BYTES   16 space-separated hex pairs a line
 *   gen hexp  FILE BYTES   plain hex, 60 digits a line, as "xxd -p" writes it
 *   gen pages DIR  COUNT   small pages, page-00000.html on
 * A last argument SEED replaces the mode's own seed: the same kind of input, other bytes.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t rng_state;

static uint64_t next_random(void) {
  /* splitmix64: tiny, fast, and the same on every platform */
  uint64_t z = (rng_state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

static unsigned pick(unsigned n) { return (unsigned)(next_random() % n); }
static unsigned between(unsigned lo, unsigned hi) { return lo + pick(hi - lo + 1); }

static FILE *out;
static uint64_t written;

static void put(const char *s) {
  size_t n = strlen(s);
  fwrite(s, 1, n, out);
  written += n;
}

static const char *const words[] = {
    "the", "of", "a", "to", "and", "is", "in", "function", "returns", "value", "pointer", "buffer",
    "module", "object", "string", "table", "list", "index", "option", "argument", "error", "status",
    "file", "stream", "handle", "pool", "memory", "allocator", "thread", "lock", "queue", "request",
    "response", "header", "body", "parser", "token", "node", "tree", "element", "attribute", "name",
    "length", "size", "count", "offset", "range", "default", "config", "context", "callback", "event",
    "timeout", "signal", "process", "child", "parent", "socket", "address", "port", "server", "client",
    "cache", "entry", "key", "map", "set", "array", "vector", "iterator", "begin", "end", "first",
    "last", "next", "previous", "when", "if", "unless", "otherwise", "must", "may", "should", "never",
    "always", "only", "also", "see", "note", "example", "usage", "since", "deprecated", "version",
    "release", "build", "install", "package", "library", "interface", "type", "struct", "enum",
    "const", "static", "inline", "macro", "flag", "mask", "bit", "byte", "character", "encoding",
    "locale", "path", "directory", "link", "symbolic", "permission", "owner", "group", "mode",
    "read", "write", "open", "close", "seek", "flush", "sync", "copy", "move", "remove", "create",
    "destroy", "initialise", "terminate", "register", "lookup", "search", "compare", "hash", "sort",
    "merge", "split", "join", "format", "print", "scan", "convert", "escape", "quote", "trim",
};
#define WORD_COUNT (sizeof words / sizeof words[0])

static const char *word(void) { return words[pick(WORD_COUNT)]; }

static const char *const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;", "&#8212;", "&copy;", "&#x2192;", "&rarr;", "&#39;"};

static const char *const sections[] = {"api", "guide", "tutorial", "reference", "howto", "faq", "internals", "changes"};

static const char *const extensions[] = {".png", ".svg", ".gif", ".jpg"};

/* Random pieces are picked by the directives as the format is read, left to right, so the
 * bytes do not hang on the order in which a compiler evaluates arguments.
 *   %w a word  %S a section  %E an image extension  %C a colour  %V 8 hex digits
 *   %L a letter  %N a number below 1000  %K a number below 100000
 *   %u an unsigned argument  %s a string argument */
static void say(const char *format, ...) {
  char piece[32];
  va_list args;
  va_start(args, format);
  for (const char *f = format; *f; ++f) {
    if (*f != '%') {
      const char *next = strchr(f, '%');
      size_t n = next ? (size_t)(next - f) : strlen(f);
      fwrite(f, 1, n, out);
      written += n;
      f += n - 1;
      continue;
    }
    const char *text = piece;
    switch (*++f) {
      case 'w': text = word(); break;
      case 'S': text = sections[pick(8)]; break;
      case 'E': text = extensions[pick(4)]; break;
      case 'C': snprintf(piece, sizeof piece, "%06x", pick(0x1000000)); break;
      case 'V': snprintf(piece, sizeof piece, "%08x", pick(0x7FFFFFFF)); break;
      case 'L': snprintf(piece, sizeof piece, "%c", 'A' + (int)pick(26)); break;
      case 'N': snprintf(piece, sizeof piece, "%u", pick(1000)); break;
      case 'K': snprintf(piece, sizeof piece, "%u", pick(100000)); break;
      case 'u': snprintf(piece, sizeof piece, "%u", va_arg(args, unsigned)); break;
      case 's': text = va_arg(args, const char *); break;
      default: piece[0] = '%'; piece[1] = *f; piece[2] = 0; break;
    }
    put(text);
  }
  va_end(args);
}

static void sentence(unsigned minWords, unsigned maxWords) {
  unsigned n = between(minWords, maxWords);
  for (unsigned i = 0; i < n; ++i) {
    if (i) put(" ");
    unsigned r = pick(40);
    if (r == 0) {
      put(entities[pick(sizeof entities / sizeof entities[0])]);
      put(" ");
    } else if (r == 1) {
      say("<code>%w_%w()</code>");
      continue;
    } else if (r == 2) {
      say("<em>%w</em>");
      continue;
    }
    put(word());
  }
}

static void inline_link(void) {
  unsigned r = pick(6);
  if (r == 0) {
    say("<a class=\"reference external\" href=\"https://www.example.org/%w/%w?id=%K&amp;lang=en\">%w</a>");
  } else if (r == 1) {
    say("<a href=\"#%w-%w\">%w</a>");
  } else if (r == 2) {
    say("<a href=%w_%w.html>%w</a>");
  } else {
    say("<a class=\"reference internal\" href=\"../%S/%w_%w.html#%w-%w\" title=\"%w %w\"><code class=\"xref\">%w_%w</code></a>");
  }
}

static void paragraph(void) {
  put("<p>");
  unsigned n = between(2, 6);
  for (unsigned i = 0; i < n; ++i) {
    sentence(6, 18);
    if (pick(2)) {
      put(" ");
      inline_link();
    }
    put(". ");
  }
  put("</p>\n");
}

static void code_block(void) {
  put("<div class=\"highlight\"><pre><span></span>");
  unsigned lines = between(3, 12);
  for (unsigned i = 0; i < lines; ++i) {
    say("<span class=\"k\">if</span> (<span class=\"n\">%w</span> &lt; <span class=\"mi\">%N</span> &amp;&amp; %w-&gt;%w) "
        "<span class=\"p\">{</span> %w(%w); <span class=\"p\">}</span>\n");
  }
  put("</pre></div>\n");
}

static void script_block(void) {
  put("<script type=\"text/javascript\">\n");
  say("  var DOCUMENTATION_OPTIONS = { URL_ROOT: '../', VERSION: '3.%N', FILE_SUFFIX: '.html', HAS_SOURCE: true };\n");
  say("  function %w_%w(nodes) {\n    for (var i = 0; i < nodes.length; i++) {\n"
      "      if (nodes[i].offsetTop > window.scrollY && nodes[i].id != '') { nodes[i].className += ' %w'; }\n"
      "    }\n    return nodes.length > 0 ? nodes[0] : null;\n  }\n");
  put("</script>\n");
}

static void style_block(void) {
  put("<style>\n");
  say("  body { font-family: \"Helvetica Neue\", sans-serif; margin: 0; color: #%C; }\n");
  say("  div.sidebar > ul li a:hover, .nav a[href^=\"#\"] { color: #%C; text-decoration: underline; }\n");
  say("  pre { background: #f8f8f8; padding: %upx; border: 1px solid #ccc; }\n", between(4, 12));
  put("</style>\n");
}

static void head(unsigned n) {
  put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n");
  say("<title>%w_%w &#8212; Quux 3.%N documentation</title>\n");
  say("<link rel=\"stylesheet\" href=\"../_static/pygments.css?v=%V\" type=\"text/css\" />\n");
  say("<link rel=\"stylesheet\" href=\"../_static/theme.css?v=%V\" type=\"text/css\" />\n");
  put("<link rel=\"index\" title=\"Index\" href=\"../genindex.html\" />\n<link rel=\"search\" title=\"Search\" href=\"../search.html\" />\n");
  say("<link rel=\"next\" title=\"%w\" href=\"page-%u.html\" />\n", n + 1);
  put("<script src=\"../_static/jquery.js\"></script>\n<script src=\"../_static/doctools.js\"></script>\n");
  say("<script data-url_root=\"../\" id=\"documentation_options\" src=\"../_static/options.js?v=%N\"></script>\n");
  script_block();
  style_block();
  put("</head>\n");
}

static void navigation(void) {
  put("<!-- navigation bar: generated, do not edit -->\n");
  put("<div class=\"related\" role=\"navigation\" aria-label=\"related navigation\" style=\"background:#f2f2f2;border-bottom:1px solid #ddd\">\n<ul>\n");
  unsigned n = between(6, 14);
  for (unsigned i = 0; i < n; ++i) {
    say("  <li class=\"nav-item nav-item-%u\"><a href=\"../%S/index.html\" accesskey=\"%L\">%w</a> &raquo;</li>\n", i);
  }
  put("</ul>\n</div>\n");
}

static void sidebar(void) {
  put("<div class=\"sphinxsidebar\" role=\"navigation\" aria-label=\"main navigation\">\n");
  say("<p class=\"logo\"><a href=\"../index.html\"><img class=\"logo\" src=\"../_static/logo.png\" alt=\"Logo of %w\"/></a></p>\n");
  put("<h3><a href=\"../contents.html\">Table of Contents</a></h3>\n<ul>\n");
  unsigned n = between(8, 30);
  for (unsigned i = 0; i < n; ++i) {
    say("<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"../%S/%w_%w.html\">%w %w</a>");
    if (pick(3) == 0) {
      put("<ul>");
      unsigned m = between(1, 5);
      for (unsigned j = 0; j < m; ++j) say("<li class=\"toctree-l2\"><a href=\"#%w-%w\">%w</a></li>");
      put("</ul>");
    }
    put("</li>\n");
  }
  put("</ul>\n<div id=\"searchbox\" style=\"display: none\" role=\"search\">\n"
      "<form class=\"search\" action=\"../search.html\" method=\"get\"><input type=\"text\" name=\"q\" aria-labelledby=\"searchlabel\" />"
      "<input type=\"submit\" value=\"Go\" /></form>\n</div>\n</div>\n");
}

static void table_block(void) {
  put("<table class=\"docutils align-default\" border=\"1\">\n<thead><tr class=\"row-odd\"><th class=\"head\">Name</th>"
      "<th class=\"head\">Description</th></tr></thead>\n<tbody>\n");
  unsigned n = between(3, 15);
  for (unsigned i = 0; i < n; ++i) {
    say("<tr class=\"row-%s\"><td><a class=\"reference internal\" href=\"#%w.%w\" title=\"%w.%w\"><code>%w</code></a></td><td>",
        i % 2 ? "odd" : "even");
    sentence(4, 12);
    put("</td></tr>\n");
  }
  put("</tbody>\n</table>\n");
}

static void section(unsigned level) {
  const char *a = word();
  const char *b = word();
  say("<div class=\"section\" id=\"%s-%s\">\n<h%u>%s %s<a class=\"headerlink\" href=\"#%s-%s\" title=\"Permalink to this headline\">&para;</a></h%u>\n",
      a, b, level, a, b, a, b, level);
  unsigned n = between(2, 6);
  for (unsigned i = 0; i < n; ++i) {
    unsigned r = pick(10);
    if (r < 5) {
      paragraph();
    } else if (r < 7) {
      code_block();
    } else if (r == 7) {
      table_block();
    } else if (r == 8) {
      say("<div class=\"figure\"><img alt=\"%w %w\" src=\"../_images/%w-%N%E\" style=\"width: %Npx; height: %Npx;\" /></div>\n");
    } else {
      say("<!-- %w %w: %w %w %w -->\n");
      put("<div class=\"admonition note\"><p class=\"admonition-title\">Note</p>");
      paragraph();
      put("</div>\n");
    }
  }
  put("</div>\n");
}

static void doc_page(unsigned n, unsigned minSections, unsigned maxSections) {
  head(n);
  say("<body class=\"%S\" style=\"margin: 0; padding: 0\">\n");
  navigation();
  put("<div class=\"document\">\n<div class=\"documentwrapper\">\n<div class=\"body\" role=\"main\">\n");
  unsigned sectionCount = between(minSections, maxSections);
  for (unsigned i = 0; i < sectionCount; ++i) section(i == 0 ? 1 : 2);
  put("</div>\n</div>\n</div>\n");
  sidebar();
  navigation();
  say("<div class=\"footer\">&copy; Copyright 2009&ndash;2024, the %w %w team. Created using <a href=\"https://www.example.com/\">%w</a> %N.</div>\n");
  put("</body>\n</html>\n");
}

static void dense_page(uint64_t size) {
  head(0);
  put("<body>\n<h1>Index of all symbols</h1>\n<ul class=\"index\">\n");
  unsigned n = 0;
  while (written < size) {
    unsigned r = pick(8);
    if (r < 4) {
      say("<li><a href=\"%w_%w.html#%w\">%w</a> <a href=%w.html>%w</a></li>\n");
    } else if (r < 6) {
      say("<li><a href='../%S/%w.html' class=ref>%w</a><img src=\"../_static/%w%E\" alt=\"\"></li>\n");
    } else if (r == 6) {
      say("<li><a href=\"https://www.example.org/%w?q=%w&amp;n=%u\">%w</a> <link href=\"%w.css\"></li>\n", n);
    } else {
      say("<li><a href=\"#%w-%u\">%w</a><a href=\"%w.html\">%w</a><a href=\"%w.html\">%w</a></li>\n", n);
    }
    ++n;
  }
  put("</ul>\n</body>\n</html>\n");
}

static const char hex_digits[] = "0123456789abcdef";

/* The bytes are random, so the hex holds every pair equally often. */
static void hex_text(uint64_t size, unsigned perLine) {
  char line[16 * 3];
  while (written < size) {
    uint64_t bits = next_random(), bits2 = next_random();
    size_t n = 0;
    for (unsigned i = 0; i < perLine; ++i) {
      unsigned byte = (unsigned)((i < 8 ? bits >> (8 * i) : bits2 >> (8 * (i - 8))) & 0xFF);
      line[n++] = hex_digits[byte >> 4];
      line[n++] = hex_digits[byte & 15];
      line[n++] = i + 1 == perLine ? '\n' : ' ';
    }
    fwrite(line, 1, n, out);
    written += n;
  }
}

/* As xxd -p: 30 bytes a line, no separators. */
static void hex_plain(uint64_t size) {
  char line[61];
  while (written < size) {
    size_t n = 0;
    for (unsigned i = 0; i < 30; i += 8) {
      uint64_t bits = next_random();
      for (unsigned k = i; k < i + 8 && k < 30; ++k, bits >>= 8) {
        line[n++] = hex_digits[(bits >> 4) & 15];
        line[n++] = hex_digits[bits & 15];
      }
    }
    line[n++] = '\n';
    fwrite(line, 1, n, out);
    written += n;
  }
}

static FILE *open_output(const char *name) {
  FILE *f = fopen(name, "wb");
  if (!f) {
    perror(name);
    exit(1);
  }
  static char buffer[1 << 20];
  setvbuf(f, buffer, _IOFBF, sizeof buffer);
  return f;
}

static void close_output(const char *name) {
  if (fclose(out) != 0) {
    perror(name);
    exit(1);
  }
}

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: gen docs|dense|hex1|hex16|hexp FILE BYTES [SEED] | gen pages DIR COUNT [SEED]\n");
    return 2;
  }
  const char *mode = argv[1];
  const uint64_t amount = strtoull(argv[3], NULL, 10);
  const uint64_t seed = argc == 5 ? strtoull(argv[4], NULL, 10) : 0;
  if (strcmp(mode, "pages") == 0) {
    rng_state = seed ? seed : 3;
    char name[4096];
    for (unsigned i = 0; i < amount; ++i) {
      snprintf(name, sizeof name, "%s/page-%05u.html", argv[2], i);
      out = open_output(name);
      doc_page(i, 1, 3);
      close_output(name);
    }
    return 0;
  }
  out = open_output(argv[2]);
  if (strcmp(mode, "docs") == 0) {
    rng_state = seed ? seed : 1;
    for (unsigned n = 0; written < amount; ++n) doc_page(n, 3, 14);
  } else if (strcmp(mode, "dense") == 0) {
    rng_state = seed ? seed : 2;
    dense_page(amount);
  } else if (strcmp(mode, "hex1") == 0) {
    rng_state = seed ? seed : 4;
    hex_text(amount, 1);
  } else if (strcmp(mode, "hex16") == 0) {
    rng_state = seed ? seed : 5;
    hex_text(amount, 16);
  } else if (strcmp(mode, "hexp") == 0) {
    rng_state = seed ? seed : 6;
    hex_plain(amount);
  } else {
    fprintf(stderr, "gen: unknown mode %s\n", mode);
    return 2;
  }
  close_output(argv[2]);
  return 0;
}
