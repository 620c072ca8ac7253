// The web archive reader fed any bytes: read whole, read in small pieces, and cut short. The
// pieces give the very records and messages of the whole; a cut archive is read without
// fault; the archive in one gzip member, and in one zstd frame, gives the links of the plain
// one and as many messages, unless the plain one was read again after a lying length, which
// only a plain file can be. Links the real reportLinks, so this lives in a binary of its own.
#include <sys/mman.h>
#include <unistd.h>

#include <zlib.h>
#include <zstd.h>

#include <apr_general.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "links/output/link_output.h"
#include "links/report/link_reporter.h"
#include "links/report/link_table.h"
#include "links/scan/scan_file.h"
#include "links/warc/archive_kind.h"
#include "links/warc/read_warc.h"

namespace {

struct Setup {
  apr_pool_t* pool;
  apr_table_t* linkTable;
  int sink;
};

Setup& setup() {
  static Setup s = [] {
    Setup made{};
    FUZZ_CHECK(apr_initialize() == APR_SUCCESS);
    FUZZ_CHECK(apr_pool_create(&made.pool, nullptr) == APR_SUCCESS);
    made.linkTable = makeLinkTable(made.pool);
    made.sink = memfd_create("warc-records", 0);
    FUZZ_CHECK(made.sink >= 0);
    return made;
  }();
  return s;
}

std::string takeSink(int fd) {
  std::string out;
  const off_t size = lseek(fd, 0, SEEK_END);
  out.resize(static_cast<size_t>(size));
  if (size) FUZZ_CHECK(pread(fd, &out[0], out.size(), 0) == static_cast<ssize_t>(out.size()));
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  lseek(fd, 0, SEEK_SET);
  return out;
}

struct Reading {
  std::string out;
  std::string messages;
  unsigned damage;
  unsigned rewinds;
};

Reading readArchiveBytes(const std::string& archive, unsigned options, size_t pieceLimit) {
  Setup& s = setup();
  apr_pool_t* pool = nullptr;
  FUZZ_CHECK(apr_pool_create(&pool, s.pool) == APR_SUCCESS);
  LineCount lineCount{nullptr, 1, false, false};
  LineCount* const labelLines = (options & kLabelledRecords) ? &lineCount : nullptr;
  LinkReporter* const reporter = makeLinkReporter(pool, options | ResolveLinks, s.linkTable, labelLines);
  const DocumentScan scan{reporter, 0, labelLines, nullptr};
  char* messages = nullptr;
  size_t messagesLength = 0;
  FILE* stream = open_memstream(&messages, &messagesLength);
  FUZZ_CHECK(stream != nullptr);
  WarcDamage damage{"qvlinks", "archive", stream, 0, 0};
  ArchiveSource source = memorySource(archive.data(), archive.size(), pieceLimit);
  startLinkOutput(s.sink);
  FUZZ_CHECK(readWarc(&source, scan, &damage, pool) == APR_SUCCESS);
  FUZZ_CHECK(finishLinkOutput() == 0);
  finishReport(reporter);
  apr_pool_destroy(pool);
  std::fclose(stream);
  Reading r{takeSink(s.sink), std::string(messages, messagesLength), damage.count + damage.notes, source.rewinds};
  std::free(messages);
  // Each message is one line of its own.
  size_t lines = 0;
  for (char c : r.messages) lines += c == '\n';
  FUZZ_CHECK(lines == r.damage);
  return r;
}

std::string gzipWhole(const std::string& bytes) {
  z_stream z{};
  FUZZ_CHECK(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  FUZZ_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string zstdWhole(const std::string& bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const size_t n = ZSTD_compress(&out[0], out.size(), bytes.data(), bytes.size(), 1);
  FUZZ_CHECK(!ZSTD_isError(n));
  out.resize(n);
  return out;
}

}  // namespace

// Byte 0: -l, -0, -a, -j as option bits (-j alone of the record formats); byte 1: the largest
// piece of a read, less one; byte 2: where the cut falls, in 256ths of the archive. The rest is
// the archive.
void checkWarcRecords(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const bool json = data[0] & 8;
  const unsigned options = json ? JsonRecords | ((data[0] & 4) ? AddedLinkRows : 0u)
                                : ((data[0] & 1) ? LabelRecords : 0u) | ((data[0] & 2) ? NulRecords : 0u) |
                                      ((data[0] & 4) ? AddedLinkRows : 0u);
  const size_t piece = 1 + data[1];
  const std::string archive(reinterpret_cast<const char*>(data) + 3, size - 3);

  const Reading whole = readArchiveBytes(archive, options, 0);
  const Reading pieces = readArchiveBytes(archive, options, piece);
  FUZZ_CHECK(pieces.out == whole.out);
  FUZZ_CHECK(pieces.messages == whole.messages);

  const size_t cut = archive.size() * data[2] / 256;
  readArchiveBytes(archive.substr(0, cut), options, piece);

  // Offsets differ in a gzip file (a member's), the links and the count of damage do not.
  const bool gzipAlready = archive.size() >= 2 && static_cast<unsigned char>(archive[0]) == 0x1F &&
                           static_cast<unsigned char>(archive[1]) == 0x8B;
  const bool zstdAlready = archive.size() >= 4 && (static_cast<unsigned char>(archive[3]) == 0xFD ||
                                                   static_cast<unsigned char>(archive[3]) == 0x18);
  // A file of another kind is named and left; inside a container it is one that holds no record header.
  const char* what = nullptr;
  const bool otherKind = archiveKind(archive.data(), archive.size(), &what) == OtherFile;
  if (!gzipAlready && !zstdAlready && !otherKind && !archive.empty() && whole.rewinds == 0) {
    const Reading packed = readArchiveBytes(gzipWhole(archive), options, piece);
    // -j names each record's offset, which is the member's in a gzip file.
    if (!json) FUZZ_CHECK(packed.out == whole.out);
    FUZZ_CHECK(packed.damage == whole.damage);
    const Reading framed = readArchiveBytes(zstdWhole(archive), options, piece);
    // And the frame's in a zstd file.
    if (!json) FUZZ_CHECK(framed.out == whole.out);
    FUZZ_CHECK(framed.damage == whole.damage);
  }
}
