#include "links/warc/warc_damage.h"

#include <cinttypes>

void reportDamage(WarcDamage* damage, uint64_t offset, const char* what, const char* detail, size_t detailLength) {
  ++damage->count;
  std::fprintf(damage->messages, "%s: %s: offset %" PRIu64 ": %s", damage->programName, damage->fileName, offset, what);
  if (detail) {
    std::fputs(": ", damage->messages);
    // A header's own bytes: only the printable ones, so a hostile archive cannot drive a terminal.
    for (size_t i = 0; i < detailLength && i < 200; ++i) {
      const unsigned char c = static_cast<unsigned char>(detail[i]);
      std::fputc(c >= 0x20 && c < 0x7F ? c : '?', damage->messages);
    }
  }
  std::fputc('\n', damage->messages);
}
