#include "links/warc/archive_kind.h"

#include <cstring>

#include "links/warc/zstd_frames.h"

namespace {

struct Magic {
  size_t offset;
  const char* bytes;
  size_t length;
  const char* what;
};

const Magic kOthers[] = {
    {0,
     "\xFD"
     "7zXZ\0",
     6, "an xz-compressed file, not a web archive"},
    {0, "\x04\x22\x4D\x18", 4, "an lz4-compressed file, not a web archive"},
    {0, "\x02\x21\x4C\x18", 4, "an lz4-compressed file, not a web archive"},
    {0, "BZh", 3, "a bzip2-compressed file, not a web archive"},
    {0, "PK\x03\x04", 4, "a zip file, not a web archive"},
    {0, "PK\x05\x06", 4, "a zip file, not a web archive"},
    {257, "ustar", 5, "a tar file, not a web archive"},
};

}  // namespace

ArchiveKind archiveKind(const char* bytes, size_t n, const char** what) {
  if (n >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    return GzipArchive;
  }
  if (beginsZstd(bytes, n)) return ZstdArchive;
  for (const Magic& m : kOthers) {
    if (n >= m.offset + m.length && std::memcmp(bytes + m.offset, m.bytes, m.length) == 0) {
      *what = m.what;
      return OtherFile;
    }
  }
  return PlainArchive;
}
