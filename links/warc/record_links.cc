#include "links/warc/record_links.h"

#include <apr_strings.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "links/report/link_reporter.h"
#include "links/scan/scan_file.h"
#include "links/warc/chunked_body.h"
#include "links/warc/content_coding.h"
#include "links/warc/http_message.h"
#include "links/warc/page_type.h"

namespace {

// The Content-Type's charset, in the record's pool, for a reader that decodes the page.
const char* charsetOf(apr_pool_t* pool, const char* contentType, size_t n) {
  if (!contentType) return nullptr;
  const MediaType type = parseMediaType(contentType, n);
  const char* value = nullptr;
  size_t length = 0;
  if (!mediaParameter(type, "charset", &value, &length) || length == 0) return nullptr;
  return apr_pstrmemdup(pool, value, length);
}

void scanPage(const DocumentScan& scan, const Document& record, const char* contentType, size_t contentTypeLength,
              const char* payload, size_t n) {
  if (!isPage(contentType, contentTypeLength, payload, n)) return;
  Document page = record;
  page.transportCharset = charsetOf(record.pool, contentType, contentTypeLength);
  scanDocumentBuffer(scan, page, payload, n);
}

// A response record's block is an HTTP response: its type says so, or, without a msgtype, its first bytes.
bool holdsHttpResponse(const RecordFields& fields, const char* block, size_t n) {
  const bool startsAsHttp = n >= 5 && std::memcmp(block, "HTTP/", 5) == 0;
  if (!fields.contentType) return startsAsHttp;
  const MediaType type = parseMediaType(fields.contentType, fields.contentTypeLength);
  if (!mediaTypeIs(type, "application/http")) return false;
  const char* msgtype = nullptr;
  size_t length = 0;
  if (!mediaParameter(type, "msgtype", &msgtype, &length)) return startsAsHttp;
  return length == 8 && strncasecmp(msgtype, "response", 8) == 0 && startsAsHttp;
}

void reportResponse(const DocumentScan& scan, const Document& record, ArchiveRecordInfo* info,
                    const RecordFields& fields, const char* block, size_t n, PayloadBuffers* buffers,
                    WarcDamage* damage, uint64_t offset) {
  if (!holdsHttpResponse(fields, block, n)) return;
  HttpResponse response;
  if (!readHttpResponse(block, n, &response)) return;
  info->httpStatus = response.status;
  // A browser follows a redirect and never shows its body.
  if (response.status >= 300 && response.status < 400 && response.location.value) {
    reportHeaderLink(scan.reporter, "http", "location", response.location.value, response.location.length);
    return;
  }
  const char* body = response.body;
  size_t length = response.bodyLength;
  if (lastTokenIs(response.transferEncoding, "chunked")) {
    if (!joinChunks(body, length, &buffers->joined)) reportDamage(damage, offset, "chunked body breaks off");
    body = buffers->joined.bytes;
    length = buffers->joined.length;
  }
  const char* decoded = nullptr;
  size_t decodedLength = 0;
  HttpField failed{nullptr, 0};
  const ContentDecoding result = decodeContent(response.contentEncoding, body, length, &buffers->one, &buffers->two,
                                               &decoded, &decodedLength, &failed);
  if (result == ContentUnknown) return;
  if (result == ContentDamaged) reportDamage(damage, offset, "damaged Content-Encoding", failed.value, failed.length);
  scanPage(scan, record, response.contentType.value, response.contentType.length, decoded, decodedLength);
}

}  // namespace

BlockUse blockUse(const RecordFields& fields, const char* head, size_t n, bool whole) {
  if (fields.type == ResourceRecord) {
    return mayBePage(fields.contentType, fields.contentTypeLength) ? BlockMayBePage : BlockPassedOver;
  }
  if (n < 5 && !whole) return BlockUndecided;
  if (!holdsHttpResponse(fields, head, n)) return BlockPassedOver;
  HttpResponse response;
  // A header this long is read with the rest.
  constexpr size_t kLongestHead = size_t{64} << 10;
  // Only the first bytes are read, however many have come: the answer must not hang on how they came.
  if (!readHttpResponse(head, std::min(n, kLongestHead), &response)) {
    return whole || n >= kLongestHead ? BlockMayBePage : BlockUndecided;
  }
  if (response.status >= 300 && response.status < 400 && response.location.value) return BlockMayBePage;
  return mayBePage(response.contentType.value, response.contentType.length) ? BlockMayBePage : BlockPassedOver;
}

void releasePayloadBuffers(PayloadBuffers* buffers) {
  releaseLinkText(&buffers->joined);
  releaseLinkText(&buffers->one);
  releaseLinkText(&buffers->two);
}

void reportRecordLinks(const DocumentScan& scan, const RecordFields& fields, const char* block, size_t n,
                       PayloadBuffers* buffers, WarcDamage* damage, uint64_t offset, apr_pool_t* recordPool) {
  ArchiveRecordInfo info{fields.date, fields.recordId, 0, offset};
  const Document record{fields.targetUri ? fields.targetUri : "", recordPool, fields.targetUri, nullptr, &info};
  startDocument(scan.reporter, record);
  if (fields.type == ResourceRecord) {
    scanPage(scan, record, fields.contentType, fields.contentTypeLength, block, n);
  } else {
    reportResponse(scan, record, &info, fields, block, n, buffers, damage, offset);
  }
  finishDocument(scan.reporter);
}
