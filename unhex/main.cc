// qvunhex: hexadecimal text from the files named, or standard input, back into bytes on
// standard output: by default two-character numbers each followed by one separator.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <apr_file_io.h>
#include <apr_general.h>
#include <apr_getopt.h>
#include <apr_pools.h>
#include <apr_strings.h>

#include "unhex/exit_code.h"
#include "unhex/output_block.h"
#include "unhex/run_filter.h"

namespace {

// Large enough that a read costs little per unit; a pipe hands over at most 64 KiB anyway.
constexpr apr_size_t kInputBlockSize = 128 * 1024;

int outOfMemory() {
  std::fputs("Out of memory\n", stderr);
  return 12;
}

[[noreturn]] void printUsage(const char* programName) {
  std::printf("\nUsage: %s [options] [file...]", programName);
  std::printf("\nOptions are:");
  std::printf("\n    -V      Print version number and exit");
  std::printf("\n    -h      Display usage information (this message)");
  std::printf("\n    -p      Plain hex as xxd -p writes it, white space ignored");
  std::printf("\n    -s      Strict: stop at the first byte out of place, exit 65");
  std::printf("\n");
  std::fflush(stdout);
  std::exit(22);
}

[[noreturn]] void printVersion() {
  std::printf("\nThis is Quorvel unhex " QV_VERSION);
  std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
}

// apr_getopt takes an argument beginning with "--" for the end of the options: before it
// reads one, these two are answered and any other long option but "--" is refused.
void answerLongOption(const apr_getopt_t* options, const char* programName) {
  if (*options->place != '\0' || options->ind >= options->argc) return;  // inside a cluster, or at the end
  const char* argument = options->argv[options->ind];
  if (std::strncmp(argument, "--", 2) != 0 || argument[2] == '\0') return;
  if (std::strcmp(argument, "--help") == 0) printUsage(programName);
  if (std::strcmp(argument, "--version") == 0) printVersion();
  std::fprintf(stderr, "qvunhex: unknown option %s\n", argument);
  std::exit(22);
}

// EX_DATAERR of sysexits.h: the input was not in the format.
constexpr int kFormatErrorExit = 65;

constexpr const char* kStdinName = "(standard input)";

struct Run {
  Decoder decoder;
  OutputBlock out;
  unsigned char* block;
  int exitCode;  // the first failure's, else 0
  bool writeFailed;
};

void noteFailure(Run& run, int exitCode) {
  if (run.exitCode == 0) run.exitCode = exitCode;
}

// Strict reading met a byte out of place: said once, and the run ends there.
bool reportFormatError(Run& run) {
  const FormatError& e = run.decoder.error;
  if (!e.found) return false;
  noteFailure(run, kFormatErrorExit);
  // What came before the byte goes out ahead of the message, as from a pipe it would anyway.
  if (!run.writeFailed) {
    const apr_status_t status = finishOutput(run.out);
    if (status != APR_SUCCESS) {
      std::fprintf(stderr, "Could not write stdout: %d\n", status);
      noteFailure(run, exitCodeFor(status));
      run.writeFailed = true;
    }
  }
  if (e.unpaired)
    std::fprintf(stderr, "qvunhex: %s: offset %" APR_UINT64_T_FMT ": unpaired digit 0x%02x at the end\n", e.name,
                 e.offset, e.byte);
  else
    std::fprintf(stderr, "qvunhex: %s: offset %" APR_UINT64_T_FMT ": unexpected byte 0x%02x\n", e.name, e.offset,
                 e.byte);
  return true;
}

// Standard input, by no name or by "-": today's messages, with the status.
bool filterStdin(Run& run, bool last, apr_pool_t* pool) {
  apr_file_t* in = nullptr;
  const apr_status_t status = apr_file_open_stdin(&in, pool);
  if (status != APR_SUCCESS) {
    std::fprintf(stderr, "Could not open stdin: %d\n", status);
    noteFailure(run, exitCodeFor(status));
    return true;
  }
  const FilterOutcome outcome = filterInput(run.decoder, in, kStdinName, last, run.out, run.block, kInputBlockSize);
  if (outcome.readStatus != APR_SUCCESS) {
    std::fprintf(stderr, "Could not read stdin: %d\n", outcome.readStatus);
    noteFailure(run, exitCodeFor(outcome.readStatus));
  }
  if (outcome.writeStatus != APR_SUCCESS) {
    std::fprintf(stderr, "Could not write stdout: %d\n", outcome.writeStatus);
    noteFailure(run, exitCodeFor(outcome.writeStatus));
    run.writeFailed = true;
    return false;
  }
  return !reportFormatError(run);
}

void reportFileFailure(Run& run, const char* name, apr_status_t status) {
  char reason[256];
  std::fprintf(stderr, "qvunhex: %s: %s\n", name, apr_strerror(status, reason, sizeof reason));
  noteFailure(run, exitCodeFor(status));
}

// A named file, opened in a pool of its own so that a long list keeps no descriptors.
bool filterNamedFile(Run& run, const char* name, bool last, apr_pool_t* pool) {
  apr_pool_t* filePool = nullptr;
  if (apr_pool_create(&filePool, pool) != APR_SUCCESS) std::exit(outOfMemory());
  apr_file_t* in = nullptr;
  apr_status_t status = apr_file_open(&in, name, APR_FOPEN_READ, APR_FPROT_OS_DEFAULT, filePool);
  bool goOn = true;
  if (status != APR_SUCCESS) {
    reportFileFailure(run, name, status);
  } else {
    const FilterOutcome outcome = filterInput(run.decoder, in, name, last, run.out, run.block, kInputBlockSize);
    if (outcome.readStatus != APR_SUCCESS) reportFileFailure(run, name, outcome.readStatus);
    if (outcome.writeStatus != APR_SUCCESS) {
      std::fprintf(stderr, "Could not write stdout: %d\n", outcome.writeStatus);
      noteFailure(run, exitCodeFor(outcome.writeStatus));
      run.writeFailed = true;
      goOn = false;
    } else if (reportFormatError(run)) {
      goOn = false;
    }
  }
  apr_pool_destroy(filePool);
  return goOn;
}

}  // namespace

int main(int argc, const char* const* argv) {
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) return outOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, nullptr, nullptr) != APR_SUCCESS) return outOfMemory();

  apr_getopt_t* options = nullptr;
  if (apr_getopt_init(&options, pool, argc, argv) != APR_SUCCESS) return outOfMemory();
  char letter = 0;
  const char* argument = nullptr;
  HexLayout layout = HexLayout::Units;
  bool strict = false;
  apr_status_t status = APR_SUCCESS;
  for (;;) {
    answerLongOption(options, argv[0]);
    status = apr_getopt(options, "hVps", &letter, &argument);
    if (status != APR_SUCCESS) break;
    switch (letter) {
      case 'h':
        printUsage(argv[0]);
      case 'V':
        printVersion();
      case 'p':
        layout = HexLayout::Plain;
        break;
      case 's':
        strict = true;
        break;
    }
  }
  // apr_getopt has named the bad letter on standard error.
  if (!APR_STATUS_IS_EOF(status)) return 22;
  const int firstFile = options->ind;

  // No file names: standard input, opened before standard output as it always was.
  apr_file_t* in = nullptr;
  if (firstFile == argc) {
    status = apr_file_open_stdin(&in, pool);
    if (status != APR_SUCCESS) {
      std::fprintf(stderr, "Could not open stdin: %d\n", status);
      return exitCodeFor(status);
    }
  }
  apr_file_t* outFile = nullptr;
  status = apr_file_open_stdout(&outFile, pool);
  if (status != APR_SUCCESS) {
    std::fprintf(stderr, "Could not open stdout: %d\n", status);
    return exitCodeFor(status);
  }

  auto* outBytes = static_cast<unsigned char*>(apr_palloc(pool, kOutputBlockSize));
  auto* block = static_cast<unsigned char*>(apr_palloc(pool, kInputBlockSize));
  if (outBytes == nullptr || block == nullptr) return outOfMemory();
  std::memset(outBytes, 0, kOutputBlockSize);
  Run run{startDecoder(layout, strict), OutputBlock{outFile, outBytes, 0}, block, 0, false};

  if (firstFile == argc) {
    const FilterOutcome outcome = filterInput(run.decoder, in, kStdinName, true, run.out, block, kInputBlockSize);
    const apr_status_t writeStatus = outcome.writeStatus != APR_SUCCESS ? outcome.writeStatus : finishOutput(run.out);
    // A read failure is met before the write of what came ahead of it, so its status
    // is the exit code when both fail; both are reported, in the order they are written.
    if (writeStatus != APR_SUCCESS) std::fprintf(stderr, "Could not write stdout: %d\n", writeStatus);
    run.writeFailed = writeStatus != APR_SUCCESS;
    // A byte out of place is met before the last write, so its status comes first.
    const bool formatError = reportFormatError(run);
    if (outcome.readStatus != APR_SUCCESS) {
      std::fprintf(stderr, "Could not read stdin: %d\n", outcome.readStatus);
      return exitCodeFor(outcome.readStatus);
    }
    if (formatError) return kFormatErrorExit;
    return writeStatus == APR_SUCCESS ? 0 : exitCodeFor(writeStatus);
  }

  bool goOn = true;
  for (int i = firstFile; i < argc && goOn; ++i) {
    const bool last = i + 1 == argc;
    goOn = std::strcmp(argv[i], "-") == 0 ? filterStdin(run, last, pool) : filterNamedFile(run, argv[i], last, pool);
  }
  if (!run.writeFailed) {
    status = finishOutput(run.out);
    if (status != APR_SUCCESS) {
      std::fprintf(stderr, "Could not write stdout: %d\n", status);
      noteFailure(run, exitCodeFor(status));
    }
  }
  return run.exitCode;
}
