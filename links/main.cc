#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <apr_general.h>
#include <apr_getopt.h>
#include <apr_strings.h>

#include "extract_context.h"
#include "markup/out_of_memory.h"
#include "scan_file.h"

namespace {

constexpr size_t kOutputBuffer = 64 * 1024;

int abortOnPoolFailure(int) { exitOutOfMemory(); }

[[noreturn]] void printUsage(const char* programName) {
  std::printf("\nUsage: %s [options] <html-file>", programName);
  std::printf("\nOptions are:");
  std::printf("\n    -V      Print version number and exit");
  std::printf("\n    -h      Display usage information (this message)");
  std::printf("\n    -G      The get request i.e. http://www.example.org/");
  std::printf("\n");
  std::exit(22);
}

// A status whose low 8 bits are 0 would read as success in the shell.
int exitCodeFor(apr_status_t status) { return (status & 0xFF) == 0 ? 1 : static_cast<int>(status); }

// The run would succeed: it does only if everything written to standard output arrived.
int finishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("\nCould not write", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, const char* const* argv) {
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) exitOutOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();

  auto* context = static_cast<ExtractContext*>(apr_palloc(pool, sizeof(ExtractContext)));
  *context = ExtractContext{pool, nullptr, nullptr};

  // Many links a second: a full buffer, unless a person is watching.
  if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);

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
        std::printf("\nThis is Quorvel 1.10.2 win");
        return finishOutput();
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
  return finishOutput();
}
