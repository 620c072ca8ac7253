#include "links/driver/run_files.h"

#include <cstdio>
#include <cstring>

#include <apr_file_io.h>
#include <apr_portable.h>
#include <apr_strings.h>

#include "links/common/out_of_memory.h"
#include "links/output/line_count.h"
#include "links/output/link_output.h"
#include "links/report/link_reporter.h"
#include "links/report/link_table.h"
#include "links/scan/scan_file.h"
#include "links/url/percent_encode.h"
#include "links/warc/read_warc.h"

namespace {

int abortOnPoolFailure(int) { exitOutOfMemory(); }

// A status whose low 8 bits are 0 would read as success in the shell.
int exitCodeFor(apr_status_t status) { return (status & 0xFF) == 0 ? 1 : static_cast<int>(status); }

// The links of each page in an archive; its damage reported as it is met. The status of a
// read that failed, after the links before it.
apr_status_t readArchiveFile(apr_file_t* file, const DocumentScan& scan, apr_pool_t* pool, const char* programName,
                             const char* fileName, bool* damaged) {
  apr_os_file_t fd = -1;
  apr_status_t status = apr_os_file_get(&fd, file);
  if (status != APR_SUCCESS) return status;
  WarcDamage damage{programName, fileName, stderr, 0, 0};
  ArchiveSource source = descriptorSource(fd);
  status = readWarc(&source, scan, &damage, pool);
  *damaged = damage.count != 0;
  return status;
}

// One file named: today's bare message. Several: which file, and why, on a line of its own.
void reportFailure(const RunOptions& run, const char* fileName, const char* message, apr_status_t status) {
  if (!run.severalFiles) {
    std::fputs(message, stderr);
    return;
  }
  char reason[256];
  apr_strerror(status, reason, sizeof reason);
  std::fprintf(stderr, "%s: %s: %s\n", run.programName, fileName, reason);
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

apr_status_t openNamedFile(apr_file_t** file, const char* fileName, apr_pool_t* pool) {
  return std::strcmp(fileName, "-") == 0 ? apr_file_open_stdin(file, pool)
                                         : apr_file_open(file, fileName, APR_FOPEN_READ, APR_FPROT_OS_DEFAULT, pool);
}

}  // namespace

int runFiles(const RunOptions& run, int argc, const char* const* argv, apr_pool_t* pool) {
  apr_pool_t* documentPool = nullptr;
  if (apr_pool_create_ex(&documentPool, pool, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();
  unsigned reportOptions = run.reportOptions;
  if (linkOutputIsTerminal()) reportOptions |= EscapeControls;
  LineCount lines{nullptr, 1, false, false};
  LineCount* const labelLines = (reportOptions & kLabelledRecords) ? &lines : nullptr;
  LinkReporter* const reporter = makeLinkReporter(pool, reportOptions, makeLinkTable(pool), labelLines);
  const DocumentScan scan{reporter, run.scanOptions, labelLines, run.programName};

  int exitCode = 0;
  for (int i = run.firstFile; i < argc && !linkOutputFailed(); ++i) {
    if (!run.namesAFile[i]) continue;
    const char* fileName = argv[i];
    apr_pool_clear(documentPool);
    apr_file_t* file = nullptr;
    apr_status_t status = openNamedFile(&file, fileName, documentPool);
    if (status != APR_SUCCESS) {
      reportFailure(run, fileName, "\nCould not open", status);
      if (exitCode == 0) exitCode = exitCodeFor(status);
      continue;
    }
    if (run.archives) {
      bool damaged = false;
      status = readArchiveFile(file, scan, documentPool, run.programName, fileName, &damaged);
      if (damaged && exitCode == 0) exitCode = exitCodeFor(kDamagedArchive);
    } else {
      const bool asUrlPath = reportOptions & ResolveLinks;
      const char* base = run.prefix ? prefixedBase(documentPool, run.prefix, fileName, asUrlPath) : run.base;
      const Document document{fileName, documentPool, base, nullptr, nullptr};
      startDocument(reporter, document);
      status = scanFile(scan, document, file);
      finishDocument(reporter);
    }
    if (status != APR_SUCCESS) {
      reportFailure(run, fileName, "\nCould not read", status);
      if (exitCode == 0) exitCode = exitCodeFor(status);
    }
  }
  finishReport(reporter);
  return exitCode;
}
