#include "links/driver/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <apr_file_info.h>
#include <apr_getopt.h>
#include <apr_lib.h>
#include <apr_strings.h>

#include "links/driver/usage.h"
#include "links/markup/markup.h"
#include "links/output/link_output.h"
#include "links/report/link_reporter.h"

namespace {

// True for an option cluster whose last letter is G or P: its value is the next argument.
bool takesNextArgument(const char* argument) {
  if (argument[1] == '-') return false;
  for (const char* p = argument + 1; *p; ++p) {
    if (*p == 'G' || *p == 'P') return p[1] == '\0';
  }
  return false;
}

}  // namespace

RunOptions readCommandLine(apr_pool_t* pool, int argc, const char* const* argv) {
  RunOptions run{};
  apr_getopt_t* options = nullptr;
  apr_getopt_init(&options, pool, argc, argv);
  char letter = 0;
  const char* argument = nullptr;
  int parsedTo = options->ind;  // past the last option read, its argument included
  while (apr_getopt(options, "VhG:Rl0saP:bWj", &letter, &argument) == APR_SUCCESS) {
    parsedTo = options->ind;
    switch (letter) {
      case 'G':
        run.base = apr_pstrdup(pool, argument);
        run.prefix = nullptr;
        break;
      case 'P':
        // An empty prefix would make each file's bare name its base.
        if (!argument[0]) printUsage(argv[0]);
        run.prefix = apr_pstrdup(pool, argument);
        run.base = nullptr;
        break;
      case 'R':
        run.reportOptions |= ResolveLinks;
        break;
      case 'l':
        run.reportOptions |= LabelRecords;
        break;
      case '0':
        run.reportOptions |= NulRecords;
        break;
      case 'a':
        run.reportOptions |= AddedLinkRows;
        break;
      case 's':
        run.scanOptions |= SkipRawText;
        break;
      case 'b':
        run.reportOptions |= ResolveLinks | AddedLinkRows | BrowserReading;
        run.scanOptions |= ReadAsBrowser | SkipRawText;
        break;
      case 'W':
        // Each page's links are resolved against the URI it was fetched from.
        run.archives = true;
        run.reportOptions |= ResolveLinks;
        break;
      case 'j':
        run.reportOptions |= JsonRecords;
        break;
      case 'V':
        putText("\nThis is Quorvel " QV_VERSION " win");
        std::exit(finishLinkOutput());
      case 'h':
        printUsage(argv[0]);
    }
  }
  if (options->ind == argc) printUsage(argv[0]);
  // One record format at a time: labels or NUL ends would make JSON Lines something else.
  if ((run.reportOptions & JsonRecords) && (run.reportOptions & (LabelRecords | NulRecords))) printUsage(argv[0]);

  // After the first file, an argument that looks like an option is ignored, as it always
  // was, and so is the value of a -G or -P among them; unless "--" ended the options (not
  // when it was the argument of -G or -P).
  run.firstFile = options->ind;
  const bool afterDoubleDash = run.firstFile == parsedTo + 1 && std::strcmp(argv[parsedTo], "--") == 0;
  bool* const namesAFile = static_cast<bool*>(apr_pcalloc(pool, static_cast<apr_size_t>(argc)));
  int fileCount = 0;
  for (int i = run.firstFile; i < argc; ++i) {
    const char* a = argv[i];
    if (i == run.firstFile || afterDoubleDash || a[0] != '-' || a[1] == '\0') {
      namesAFile[i] = true;
      ++fileCount;
    } else if (takesNextArgument(a)) {
      ++i;
    }
  }
  run.namesAFile = namesAFile;
  run.severalFiles = fileCount > 1;
  run.programName = apr_filepath_name_get(argv[0]);
  // A mirror's pages are named from inside it: an absolute name would make a URL of the
  // machine's own directories.
  for (int i = run.firstFile; run.prefix && !run.archives && i < argc; ++i) {
    if (namesAFile[i] && argv[i][0] == '/') {
      std::fprintf(stderr, "%s: %s: -P needs a relative path\n", run.programName, argv[i]);
      printUsage(argv[0]);
    }
  }
  return run;
}
