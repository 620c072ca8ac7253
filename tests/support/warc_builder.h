// Web archives made by hand for the tests: records, HTTP responses, chunks and codings,
// gzip members, in the layouts crawlers write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "WARC/1.1" (or the version given) and its fields, a Content-Length that tells the truth
// unless one is given, the block and the CR LF CR LF after it.
std::string warcRecord(const std::vector<std::string>& fields, const std::string& block,
                       const std::string& version = "WARC/1.1", long contentLength = -1);

// A response record of the HTTP response given, for uri, as public crawls lay it out: WARC/1.1, the URI
// without angle brackets, WARC-Identified-Payload-Type.
std::string responseRecord(const std::string& uri, const std::string& http);

// An HTTP/1.1 response: the status line, the header lines (each without its line end), the body.
std::string httpResponse(const std::string& status, const std::vector<std::string>& headers, const std::string& body);

// The body in chunks of at most `piece` bytes, and the last, empty chunk.
std::string chunked(const std::string& body, size_t piece);

// One gzip member of the bytes; zlib's wrapper (deflate with a header); raw deflate; brotli.
std::string gzipMember(const std::string& bytes);
std::string zlibWrapped(const std::string& bytes);
std::string rawDeflate(const std::string& bytes);
std::string brotli(const std::string& bytes);

// head, the unit `times` over, and tail, coded as one gzip member or as brotli, made a piece
// at a time: bombs, a gibibyte in a few kilobytes.
std::string gzipOfRepeated(const std::string& head, const std::string& unit, uint64_t times, const std::string& tail);
std::string brotliOfRepeated(const std::string& head, const std::string& unit, uint64_t times, const std::string& tail);

// Each record a member of its own, as .warc.gz files hold them.
std::string gzipEach(const std::vector<std::string>& records);
