// What a file is, from its first bytes: a web archive, plain or in a container this reader
// undoes, or a file of another kind, named.
#pragma once

#include <cstddef>

enum ArchiveKind {
  PlainArchive,  // read as records; whether it holds any is for the records to tell
  GzipArchive,
  ZstdArchive,
  OtherFile,  // a compressed or packed file of a kind this reader does not undo
};

// Enough bytes to tell every kind named: a tar header's magic ends at 262.
inline constexpr size_t kKindBytes = 262;

// The kind of a file that begins with [bytes, bytes + n) (n < kKindBytes only for a shorter
// file); for OtherFile, *what names it for a message.
ArchiveKind archiveKind(const char* bytes, size_t n, const char** what);
