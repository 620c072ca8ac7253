#include "tests/support/warc_builder.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace {

// windowBits as zlib takes them: 16 + 15 gzip, 15 zlib, -15 raw.
std::string deflateWith(const std::string& bytes, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string warcRecord(const std::vector<std::string>& fields, const std::string& block, const std::string& version,
                       long contentLength) {
  std::string r = version + "\r\n";
  for (const std::string& f : fields) r += f + "\r\n";
  r += "Content-Length: " + std::to_string(contentLength < 0 ? static_cast<long>(block.size()) : contentLength) +
       "\r\n\r\n";
  return r + block + "\r\n\r\n";
}

std::string responseRecord(const std::string& uri, const std::string& http) {
  return warcRecord({"WARC-Type: response", "WARC-Date: 2026-01-01T00:00:00Z",
                     "WARC-Record-ID: <urn:uuid:00000000-0000-4000-8000-000000000001>",
                     "Content-Type: application/http; msgtype=response", "WARC-Target-URI: " + uri,
                     "WARC-Identified-Payload-Type: text/html"},
                    http);
}

std::string httpResponse(const std::string& status, const std::vector<std::string>& headers, const std::string& body) {
  std::string r = "HTTP/1.1 " + status + "\r\n";
  for (const std::string& h : headers) r += h + "\r\n";
  return r + "\r\n" + body;
}

std::string chunked(const std::string& body, size_t piece) {
  std::string r;
  for (size_t i = 0; i < body.size(); i += piece) {
    const std::string part = body.substr(i, piece);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    r += size + part + "\r\n";
  }
  return r + "0\r\n\r\n";
}

std::string gzipMember(const std::string& bytes) { return deflateWith(bytes, 16 + MAX_WBITS); }
std::string zlibWrapped(const std::string& bytes) { return deflateWith(bytes, MAX_WBITS); }
std::string rawDeflate(const std::string& bytes) { return deflateWith(bytes, -MAX_WBITS); }

std::string brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  size_t n = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &n, reinterpret_cast<uint8_t*>(&out[0]))) {
    throw std::runtime_error("brotli");
  }
  out.resize(n);
  return out;
}

std::string gzipEach(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += gzipMember(r);
  return out;
}

namespace {

// The unit `times` over, between head and tail, a mebibyte at a time: a body far larger than
// what is ever held to make it.
template <typename Feed>
void repeated(const std::string& head, const std::string& unit, uint64_t times, const std::string& tail, Feed feed) {
  std::string block;
  while (block.size() < (size_t{1} << 20) && times) {
    block += unit;
    --times;
  }
  const uint64_t perBlock = block.size() / (unit.empty() ? 1 : unit.size());
  feed(head, false);
  for (; times >= perBlock && perBlock; times -= perBlock) feed(block, false);
  for (; times; --times) feed(unit, false);
  feed(tail, true);
}

}  // namespace

std::string gzipOfRepeated(const std::string& head, const std::string& unit, uint64_t times, const std::string& tail) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  std::string out;
  char buffer[1 << 16];
  repeated(head, unit, times, tail, [&](const std::string& piece, bool last) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    int r = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_in || (last && r != Z_STREAM_END));
  });
  deflateEnd(&z);
  return out;
}

std::string brotliOfRepeated(const std::string& head, const std::string& unit, uint64_t times,
                             const std::string& tail) {
  BrotliEncoderState* state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) throw std::runtime_error("brotli");
  BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 5);
  std::string out;
  repeated(head, unit, times, tail, [&](const std::string& piece, bool last) {
    size_t left = piece.size();
    const uint8_t* next = reinterpret_cast<const uint8_t*>(piece.data());
    do {
      size_t room = 0;
      if (!BrotliEncoderCompressStream(state, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &left, &next,
                                       &room, nullptr, nullptr)) {
        throw std::runtime_error("brotli");
      }
      size_t size = 0;
      const uint8_t* made = BrotliEncoderTakeOutput(state, &size);
      out.append(reinterpret_cast<const char*>(made), size);
    } while (left || BrotliEncoderHasMoreOutput(state) || (last && !BrotliEncoderIsFinished(state)));
  });
  BrotliEncoderDestroyInstance(state);
  return out;
}
