#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <apr_general.h>
#include <apr_getopt.h>
#include <apr_strings.h>

#include "link_output.h"
#include "link_table.h"
#include "markup/out_of_memory.h"
#include "report_links.h"
#include "scan_file.h"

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
  putText("\n");
  finishLinkOutput();
  std::exit(22);
}

// A status whose low 8 bits are 0 would read as success in the shell.
int exitCodeFor(apr_status_t status) { return (status & 0xFF) == 0 ? 1 : static_cast<int>(status); }


}  // namespace

int main(int argc, const char* const* argv) {
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) exitOutOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();

  auto* context = static_cast<ExtractContext*>(apr_palloc(pool, sizeof(ExtractContext)));
  *context = ExtractContext{pool, nullptr, nullptr};

  startLinkOutput(STDOUT_FILENO);

  apr_getopt_t* options = nullptr;
  apr_getopt_init(&options, pool, argc, argv);
  char letter = 0;
  const char* argument = nullptr;
  while (apr_getopt(options, "VhG:", &letter, &argument) == APR_SUCCESS) {
    switch (letter) {
      case 'G':
        context->baseUrl = apr_pstrdup(pool, argument);
        break;
      case 'V':
        putText("\nThis is Quorvel 1.10.2 win");
        return finishLinkOutput();
      case 'h':
        printUsage(argv[0]);
    }
  }
  if (options->ind == argc) printUsage(argv[0]);
  const char* fileName = apr_pstrdup(pool, argv[options->ind]);

  apr_file_t* file = nullptr;
  apr_status_t status = apr_file_open(&file, fileName, APR_FOPEN_READ, APR_FPROT_OS_DEFAULT, pool);
  if (status != APR_SUCCESS) {
    std::fputs("\nCould not open", stderr);
    return exitCodeFor(status);
  }
  context->linkTable = makeLinkTable(pool);
  status = scanFile(file, context);
  if (status != APR_SUCCESS) {
    std::fputs("\nCould not read", stderr);
    return exitCodeFor(status);
  }
  return finishLinkOutput();
}
