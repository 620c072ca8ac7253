#include "links/warc/content_coding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "links/common/ascii_case.h"
#include "links/common/out_of_memory.h"

namespace {

// More room at out's end: doubles, so a body costs a bounded number of copies.
char* growOutput(LinkText* out, size_t inputLength) {
  const size_t want = std::max<size_t>(out->length + std::max<size_t>(inputLength, 1 << 16), 2 * out->length);
  reserveLinkText(out, want);
  return out->bytes + out->length;
}

// windowBits as zlib takes them: 16 + 15 gzip, 15 zlib, -15 raw deflate. False on damage.
bool inflateInto(const char* in, size_t n, int windowBits, LinkText* out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) exitOutOfMemory();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  const char* const end = in + n;
  bool whole = false;
  for (;;) {
    const size_t inLeft = static_cast<size_t>(end - reinterpret_cast<const char*>(z.next_in));
    z.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
    growOutput(out, inLeft);
    const size_t room = std::min<size_t>(out->capacity - 1 - out->length, UINT_MAX);
    z.next_out = reinterpret_cast<Bytef*>(out->bytes + out->length);
    z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z, Z_NO_FLUSH);
    out->length += room - z.avail_out;
    if (r == Z_MEM_ERROR) exitOutOfMemory();
    if (r == Z_STREAM_END) {
      // Members one after another make one gzip body; anything else after the end is ignored.
      const size_t rest = static_cast<size_t>(end - reinterpret_cast<const char*>(z.next_in));
      if (windowBits > MAX_WBITS && rest >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B) {
        inflateReset(&z);
        continue;
      }
      whole = true;
      break;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) break;
    // No progress with all the input handed over: it broke off.
    if (r == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return whole;
}

bool unbrotli(const char* in, size_t n, LinkText* out) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) exitOutOfMemory();
  const uint8_t* next = reinterpret_cast<const uint8_t*>(in);
  size_t left = n;
  bool whole = false;
  for (;;) {
    growOutput(out, left);
    size_t room = out->capacity - 1 - out->length;
    uint8_t* to = reinterpret_cast<uint8_t*>(out->bytes + out->length);
    const size_t before = room;
    const BrotliDecoderResult r = BrotliDecoderDecompressStream(state, &left, &next, &room, &to, nullptr);
    out->length += before - room;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      whole = true;
      break;
    }
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
  }
  BrotliDecoderDestroyInstance(state);
  return whole;
}

// One coding: false on damage, with what was decoded before it in out.
bool undoCoding(const char* name, size_t nameLength, const char* in, size_t n, LinkText* out, bool* known) {
  out->length = 0;
  *known = true;
  if (spanEqualsNoCase(name, nameLength, "gzip") || spanEqualsNoCase(name, nameLength, "x-gzip")) {
    return inflateInto(in, n, 16 + MAX_WBITS, out);
  }
  if (spanEqualsNoCase(name, nameLength, "deflate")) {
    // Some servers send raw deflate data for deflate, and browsers read it too.
    if (n >= 2 && ((static_cast<unsigned char>(in[0]) << 8) | static_cast<unsigned char>(in[1])) % 31 == 0 &&
        (in[0] & 0x0F) == 8) {
      return inflateInto(in, n, MAX_WBITS, out);
    }
    return inflateInto(in, n, -MAX_WBITS, out);
  }
  if (spanEqualsNoCase(name, nameLength, "br")) return unbrotli(in, n, out);
  *known = false;
  return false;
}

}  // namespace

ContentDecoding decodeContent(const HttpField& codings, const char* body, size_t n, LinkText* one, LinkText* two,
                              const char** decoded, size_t* decodedLength, HttpField* failedCoding) {
  *decoded = body;
  *decodedLength = n;
  if (!codings.value) return ContentDecoded;
  LinkText* target = one;
  const char* end = codings.value + codings.length;
  // The codings were applied left to right: undone from the last.
  while (end > codings.value) {
    const char* start = end;
    while (start > codings.value && start[-1] != ',') --start;
    const char* nameEnd = end;
    const char* name = start;
    while (name < nameEnd && (*name == ' ' || *name == '\t')) ++name;
    while (nameEnd > name && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) --nameEnd;
    end = start > codings.value ? start - 1 : start;
    const size_t nameLength = static_cast<size_t>(nameEnd - name);
    if (nameLength == 0 || spanEqualsNoCase(name, nameLength, "identity")) continue;
    bool known = true;
    const bool whole = undoCoding(name, nameLength, *decoded, *decodedLength, target, &known);
    *failedCoding = HttpField{name, nameLength};
    if (!known) return ContentUnknown;
    *decoded = target->bytes;
    *decodedLength = target->length;
    if (!whole) return ContentDamaged;
    target = target == one ? two : one;
  }
  return ContentDecoded;
}
