#include "links/driver/usage.h"

#include <cstdlib>

#include "links/output/link_output.h"

void printUsage(const char* programName) {
  putText("\nUsage: ");
  putText(programName);
  putText(" [options] <html-file>");
  putText("\nOptions are:");
  putText("\n    -V      Print version number and exit");
  putText("\n    -h      Display usage information (this message)");
  putText("\n    -G      The get request i.e. http://www.example.org/");
  putText("\n    -R      Resolve each link against the base as a browser does");
  putText("\n    -l      Label each link: file, line, tag, attribute, link, tab-separated");
  putText("\n    -0      End each record with a NUL byte instead of a line feed");
  putText("\n    -s      Do not search script, style, textarea, title and xmp text for tags");
  putText("\n    -a      Also report HTML5's link attributes (srcset, poster, action, cite...)");
  putText("\n    -P      Base of each file: this prefix and the file's name, e.g. https://");
  putText("\n    -b      Read as a browser does: its tokenizer, encodings and URLs (implies -R -a -s)");
  putText("\n    -W      Each file is a web archive (WARC, plain or gzip): the links of its pages");
  putText("\n    -j      Each link a JSON object on a line of its own (JSON Lines); not with -l or -0");
  putText("\n");
  finishLinkOutput();
  std::exit(22);
}
