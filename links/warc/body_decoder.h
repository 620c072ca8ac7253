// One Content-Encoding undone piece by piece into output of a fixed size: a page that decodes
// to gigabytes costs the memory of one piece.
#pragma once

#include <zlib.h>

#include <cstddef>

struct BrotliDecoderStateStruct;

struct BodyDecoder {
  const char* next;  // the coded bytes still to decode
  size_t left;
  bool brotli;
  bool gzip;  // members one after another make one body
  z_stream zlib;
  BrotliDecoderStateStruct* br;
  bool ended;
};

enum DecodeStep {
  DecodeMore,     // *made bytes out, and more may follow
  DecodeEnded,    // *made bytes out, the last: the coded bytes ended whole
  DecodeDamaged,  // *made bytes out, the last: the coded bytes break off or go wrong
};

// False for a coding this reader does not know (gzip, x-gzip, deflate and br it does).
bool startBodyDecoder(BodyDecoder* decoder, const char* name, size_t nameLength, const char* in, size_t n);

DecodeStep decodeSome(BodyDecoder* decoder, char* out, size_t room, size_t* made);

void endBodyDecoder(BodyDecoder* decoder);
