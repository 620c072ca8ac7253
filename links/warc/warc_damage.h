// Damage met while reading a web archive: one line on standard error each, never fatal.
#pragma once

#include <apr_errno.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

// The status of a file whose archive was damaged (EBADMSG, 74): its low byte is never 0.
inline constexpr apr_status_t kDamagedArchive = APR_FROM_OS_ERROR(EBADMSG);

struct WarcDamage {
  const char* programName;
  const char* fileName;  // as named on the command line
  FILE* messages;        // standard error; a memory stream in the checks
  unsigned count;        // damage reported in this file so far
  unsigned notes;        // marks the writer left on purpose, such as a record it cut: no damage
};

// "PROGRAM: FILE: offset N: what" and a line feed; detail, when given, follows what after ": ".
void reportDamage(WarcDamage* damage, uint64_t offset, const char* what, const char* detail = nullptr,
                  size_t detailLength = 0);

// The same line for a writer's own mark, counted in notes: it leaves the exit status alone.
void reportNote(WarcDamage* damage, uint64_t offset, const char* what, const char* detail, size_t detailLength);

// "PROGRAM: FILE: what" and a line feed: the file as a whole is no archive this reader reads.
void reportFileKind(WarcDamage* damage, const char* what);
