#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <apr_file_info.h>
#include <apr_general.h>
#include <apr_getopt.h>
#include <apr_lib.h>
#include <apr_portable.h>
#include <apr_strings.h>

#include "links/common/out_of_memory.h"
#include "links/markup/markup.h"
#include "links/output/link_output.h"
#include "links/report/link_table.h"
#include "links/report/report_links.h"
#include "links/scan/scan_file.h"
#include "links/url/percent_encode.h"
#include "links/warc/read_warc.h"

namespace {

int abortOnPoolFailure(int) { exitOutOfMemory(); }

// Exits 22 whether or not the text could be written, saying so when it could not.
[[noreturn]] void printUsage(const char* programName) {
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

// A status whose low 8 bits are 0 would read as success in the shell.
int exitCodeFor(apr_status_t status) { return (status & 0xFF) == 0 ? 1 : static_cast<int>(status); }

// The links of each page in an archive; its damage reported as it is met. The status of a
// read that failed, after the links before it.
apr_status_t readArchiveFile(apr_file_t* file, ExtractContext* context, const char* programName, const char* fileName,
                             bool* damaged) {
  apr_os_file_t fd = -1;
  apr_status_t status = apr_os_file_get(&fd, file);
  if (status != APR_SUCCESS) return status;
  WarcDamage damage{programName, fileName, stderr, 0};
  ArchiveSource source = descriptorSource(fd);
  status = readWarc(&source, context, &damage);
  *damaged = damage.count != 0;
  return status;
}

// One file named: today's bare message. Several: which file, and why, on a line of its own.
void reportFailure(const char* programName, bool severalFiles, const char* fileName, const char* message,
                   apr_status_t status) {
  if (!severalFiles) {
    std::fputs(message, stderr);
    return;
  }
  char reason[256];
  apr_strerror(status, reason, sizeof reason);
  std::fprintf(stderr, "%s: %s: %s\n", programName, fileName, reason);
}

// Under -P a file's base is the prefix, a '/' unless it ends in one, and its name less any
// leading "./": the layout of a mirror, named from inside it. Under -R the name is made a
// URL path: each byte that would end or change a segment, and every byte past ASCII, as %XX.
const char* prefixedBase(apr_pool_t* pool, const char* prefix, const char* fileName, bool asUrlPath) {
  const char* name = fileName;
  while (name[0] == '.' && name[1] == '/') {
    name += 2;
    while (name[0] == '/') ++name;
  }
  const size_t prefixLength = std::strlen(prefix);
  const size_t nameLength = std::strlen(name);
  char* base = static_cast<char*>(apr_palloc(pool, prefixLength + 1 + 3 * nameLength + 1));
  char* out = base;
  std::memcpy(out, prefix, prefixLength);
  out += prefixLength;
  if (prefixLength == 0 || prefix[prefixLength - 1] != '/') *out++ = '/';
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (asUrlPath && ((kPercentEncode[c] & PathSet) || c == '%' || c == '\\')) {
      *out++ = '%';
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 15];
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  return base;
}

// True for an option cluster whose last letter is G or P: its value is the next argument.
bool takesNextArgument(const char* argument) {
  if (argument[1] == '-') return false;
  for (const char* p = argument + 1; *p; ++p) {
    if (*p == 'G' || *p == 'P') return p[1] == '\0';
  }
  return false;
}

}  // namespace

int main(int argc, const char* const* argv) {
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) exitOutOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();
  apr_pool_t* documentPool = nullptr;
  if (apr_pool_create_ex(&documentPool, pool, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();

  auto* context = static_cast<ExtractContext*>(apr_pcalloc(pool, sizeof(ExtractContext)));
  startLinkOutput(STDOUT_FILENO);

  const char* base = nullptr;
  const char* prefix = nullptr;  // -P: the later of -G and -P holds
  apr_getopt_t* options = nullptr;
  apr_getopt_init(&options, pool, argc, argv);
  char letter = 0;
  const char* argument = nullptr;
  int parsedTo = options->ind;  // past the last option read, its argument included
  bool archives = false;        // -W
  while (apr_getopt(options, "VhG:Rl0saP:bWj", &letter, &argument) == APR_SUCCESS) {
    parsedTo = options->ind;
    switch (letter) {
      case 'G':
        base = apr_pstrdup(pool, argument);
        prefix = nullptr;
        break;
      case 'P':
        // An empty prefix would make each file's bare name its base.
        if (!argument[0]) printUsage(argv[0]);
        prefix = apr_pstrdup(pool, argument);
        base = nullptr;
        break;
      case 'R':
        context->options |= ResolveLinks;
        break;
      case 'l':
        context->options |= LabelRecords;
        break;
      case '0':
        context->options |= NulRecords;
        break;
      case 'a':
        context->options |= AddedLinkRows;
        break;
      case 's':
        context->scanOptions |= SkipRawText;
        break;
      case 'b':
        context->options |= ResolveLinks | AddedLinkRows;
        context->scanOptions |= ReadAsBrowser | SkipRawText;
        break;
      case 'W':
        // Each page's links are resolved against the URI it was fetched from.
        archives = true;
        context->options |= ResolveLinks;
        break;
      case 'j':
        context->options |= JsonRecords;
        break;
      case 'V':
        putText("\nThis is Quorvel 1.10.2 win");
        return finishLinkOutput();
      case 'h':
        printUsage(argv[0]);
    }
  }
  if (options->ind == argc) printUsage(argv[0]);
  // One record format at a time: labels or NUL ends would make JSON Lines something else.
  if ((context->options & JsonRecords) && (context->options & (LabelRecords | NulRecords))) printUsage(argv[0]);
  if (linkOutputIsTerminal()) context->options |= EscapeControls;

  // After the first file, an argument that looks like an option is ignored, as it always
  // was, and so is the value of a -G or -P among them; unless "--" ended the options (not
  // when it was the argument of -G or -P).
  const int first = options->ind;
  const bool afterDoubleDash = first == parsedTo + 1 && std::strcmp(argv[parsedTo], "--") == 0;
  bool* const namesAFile = static_cast<bool*>(apr_pcalloc(pool, static_cast<apr_size_t>(argc)));
  int fileCount = 0;
  for (int i = first; i < argc; ++i) {
    const char* a = argv[i];
    if (i == first || afterDoubleDash || a[0] != '-' || a[1] == '\0') {
      namesAFile[i] = true;
      ++fileCount;
    } else if (takesNextArgument(a)) {
      ++i;
    }
  }
  const bool severalFiles = fileCount > 1;
  const char* programName = apr_filepath_name_get(argv[0]);
  // A mirror's pages are named from inside it: an absolute name would make a URL of the
  // machine's own directories.
  for (int i = first; prefix && !archives && i < argc; ++i) {
    if (namesAFile[i] && argv[i][0] == '/') {
      std::fprintf(stderr, "%s: %s: -P needs a relative path\n", programName, argv[i]);
      printUsage(argv[0]);
    }
  }

  context->linkTable = makeLinkTable(pool);
  int exitCode = 0;
  for (int i = first; i < argc && !linkOutputFailed(); ++i) {
    if (!namesAFile[i]) continue;
    const char* fileName = argv[i];
    apr_pool_clear(documentPool);
    apr_file_t* file = nullptr;
    apr_status_t status = std::strcmp(fileName, "-") == 0
                              ? apr_file_open_stdin(&file, documentPool)
                              : apr_file_open(&file, fileName, APR_FOPEN_READ, APR_FPROT_OS_DEFAULT, documentPool);
    if (status != APR_SUCCESS) {
      reportFailure(programName, severalFiles, fileName, "\nCould not open", status);
      if (exitCode == 0) exitCode = exitCodeFor(status);
      continue;
    }
    context->pool = documentPool;
    context->fileName = fileName;
    if (archives) {
      bool damaged = false;
      status = readArchiveFile(file, context, programName, fileName, &damaged);
      if (damaged && exitCode == 0) exitCode = exitCodeFor(kDamagedArchive);
    } else {
      const bool asUrlPath = context->options & ResolveLinks;
      startDocumentBase(context, prefix ? prefixedBase(documentPool, prefix, fileName, asUrlPath) : base);
      status = scanFile(file, context);
    }
    finishDocumentLinks(context);
    if (status != APR_SUCCESS) {
      reportFailure(programName, severalFiles, fileName, "\nCould not read", status);
      if (exitCode == 0) exitCode = exitCodeFor(status);
    }
  }
  finishReport(context);
  const int written = finishLinkOutput();
  return written != 0 ? written : exitCode;
}
