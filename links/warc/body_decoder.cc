#include "links/warc/body_decoder.h"

#include <brotli/decode.h>

#include <algorithm>
#include <climits>

#include "links/common/ascii_case.h"
#include "links/common/out_of_memory.h"

namespace {

void startInflate(BodyDecoder* decoder, int windowBits) {
  decoder->zlib = z_stream{};
  if (inflateInit2(&decoder->zlib, windowBits) != Z_OK) exitOutOfMemory();
}

DecodeStep inflateSome(BodyDecoder* decoder, char* out, size_t room, size_t* made) {
  z_stream& z = decoder->zlib;
  *made = 0;
  while (*made < room) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoder->next));
    z.avail_in = static_cast<uInt>(std::min<size_t>(decoder->left, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(out + *made);
    z.avail_out = static_cast<uInt>(std::min<size_t>(room - *made, UINT_MAX));
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    const int r = inflate(&z, Z_NO_FLUSH);
    decoder->next += inBefore - z.avail_in;
    decoder->left -= inBefore - z.avail_in;
    *made += outBefore - z.avail_out;
    if (r == Z_MEM_ERROR) exitOutOfMemory();
    if (r == Z_STREAM_END) {
      // Members one after another make one gzip body; anything else after the end is ignored.
      if (decoder->gzip && decoder->left >= 2 && static_cast<unsigned char>(decoder->next[0]) == 0x1F &&
          static_cast<unsigned char>(decoder->next[1]) == 0x8B) {
        inflateReset(&z);
        continue;
      }
      return DecodeEnded;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return DecodeDamaged;
    // No progress with all the input handed over: it broke off.
    if (r == Z_BUF_ERROR && z.avail_in == 0) return DecodeDamaged;
  }
  return DecodeMore;
}

DecodeStep unbrotliSome(BodyDecoder* decoder, char* out, size_t room, size_t* made) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(decoder->next);
  size_t left = decoder->left;
  uint8_t* to = reinterpret_cast<uint8_t*>(out);
  size_t space = room;
  const BrotliDecoderResult r = BrotliDecoderDecompressStream(decoder->br, &left, &next, &space, &to, nullptr);
  decoder->next = reinterpret_cast<const char*>(next);
  decoder->left = left;
  *made = room - space;
  if (r == BROTLI_DECODER_RESULT_SUCCESS) return DecodeEnded;
  if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return DecodeMore;
  return DecodeDamaged;
}

}  // namespace

bool startBodyDecoder(BodyDecoder* decoder, const char* name, size_t nameLength, const char* in, size_t n) {
  *decoder = BodyDecoder{};
  decoder->next = in;
  decoder->left = n;
  if (spanEqualsNoCase(name, nameLength, "gzip") || spanEqualsNoCase(name, nameLength, "x-gzip")) {
    decoder->gzip = true;
    startInflate(decoder, 16 + MAX_WBITS);
    return true;
  }
  if (spanEqualsNoCase(name, nameLength, "deflate")) {
    // Some servers send raw deflate data for deflate, and browsers read it too.
    const bool wrapped = n >= 2 &&
                         ((static_cast<unsigned char>(in[0]) << 8) | static_cast<unsigned char>(in[1])) % 31 == 0 &&
                         (in[0] & 0x0F) == 8;
    startInflate(decoder, wrapped ? MAX_WBITS : -MAX_WBITS);
    return true;
  }
  if (spanEqualsNoCase(name, nameLength, "br")) {
    decoder->brotli = true;
    decoder->br = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!decoder->br) exitOutOfMemory();
    return true;
  }
  return false;
}

DecodeStep decodeSome(BodyDecoder* decoder, char* out, size_t room, size_t* made) {
  return decoder->brotli ? unbrotliSome(decoder, out, room, made) : inflateSome(decoder, out, room, made);
}

void endBodyDecoder(BodyDecoder* decoder) {
  if (decoder->brotli) {
    BrotliDecoderDestroyInstance(decoder->br);
  } else {
    inflateEnd(&decoder->zlib);
  }
  *decoder = BodyDecoder{};
}
