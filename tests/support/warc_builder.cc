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
