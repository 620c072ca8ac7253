#include "links/warc/record_links.h"

#include <apr_strings.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "links/common/ascii_case.h"
#include "links/report/link_reporter.h"
#include "links/scan/document_stream.h"
#include "links/scan/scan_file.h"
#include "links/warc/body_decoder.h"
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

// The coding listed first, applied first and so undone last, and the codings after it.
void splitFirstCoding(const HttpField& codings, HttpField* first, HttpField* rest) {
  if (!codings.value) return;
  const char* p = codings.value;
  const char* const end = p + codings.length;
  while (p < end) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    const char* const tokenEnd = comma ? comma : end;
    const char* name = p;
    const char* nameEnd = tokenEnd;
    while (name < nameEnd && (*name == ' ' || *name == '\t')) ++name;
    while (nameEnd > name && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) --nameEnd;
    const size_t n = static_cast<size_t>(nameEnd - name);
    p = comma ? comma + 1 : end;
    if (n == 0 || spanEqualsNoCase(name, n, "identity")) continue;
    *first = HttpField{name, n};
    if (comma) *rest = HttpField{p, static_cast<size_t>(end - p)};
    return;
  }
}

// The page decoded piece by piece into the document's window: flat memory, whatever it decodes to.
void streamPage(const DocumentScan& scan, const Document& record, const char* type, size_t typeLength,
                const HttpField& coding, const char* in, size_t n, PayloadBuffers* buffers, WarcDamage* damage,
                uint64_t offset) {
  BodyDecoder decoder;
  if (!startBodyDecoder(&decoder, coding.value, coding.length, in, n)) return;
  constexpr size_t kPiece = size_t{1} << 20;
  char* const piece = reserveLinkText(&buffers->piece, kPiece);
  size_t made = 0;
  DecodeStep step = decodeSome(&decoder, piece, kPiece, &made);
  // Sniffing reads the first bytes only, and a piece holds more than it reads.
  if (isPage(type, typeLength, piece, made)) {
    Document page = record;
    page.transportCharset = charsetOf(record.pool, type, typeLength);
    // The coded bytes are all held: a late <meta> has the page decoded again from its start.
    bool again = true;
    for (bool first = true; again; first = false) {
      DocumentStream stream;
      startDocumentStream(&stream, scan, page);
      stream.mayReadAgain = first;
      for (;;) {
        feedDocumentStream(&stream, piece, made);
        if (step != DecodeMore || stream.changed) break;
        step = decodeSome(&decoder, piece, kPiece, &made);
      }
      Encoding to = Encoding::Utf8;
      again = documentStreamChanged(&stream, &to);
      if (again) {
        abandonDocumentStream(&stream);
      } else {
        again = !finishDocumentStream(&stream, &to);
      }
      if (again) {
        restartDocument(scan.reporter);
        page.transportCharset = encodingName(to);
        endBodyDecoder(&decoder);
        startBodyDecoder(&decoder, coding.value, coding.length, in, n);
        step = decodeSome(&decoder, piece, kPiece, &made);
      }
    }
  }
  endBodyDecoder(&decoder);
  if (step == DecodeDamaged) reportDamage(damage, offset, "damaged Content-Encoding", coding.value, coding.length);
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
  if (isRedirect(response.status) && response.location.value) {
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
  const char* const type = response.contentType.value;
  const size_t typeLength = response.contentType.length;
  // A body that is no page, whatever it holds, is not decoded.
  if (!mayBePage(type, typeLength)) return;
  HttpField first{nullptr, 0};
  HttpField rest{nullptr, 0};
  splitFirstCoding(response.contentEncoding, &first, &rest);
  const char* decoded = nullptr;
  size_t decodedLength = 0;
  HttpField failed{nullptr, 0};
  const ContentDecoding result =
      decodeContent(rest, body, length, &buffers->one, &buffers->two, &decoded, &decodedLength, &failed);
  if (result == ContentUnknown) return;
  if (result == ContentDamaged) reportDamage(damage, offset, "damaged Content-Encoding", failed.value, failed.length);
  if (!first.value || result == ContentDamaged) {
    scanPage(scan, record, type, typeLength, decoded, decodedLength);
    return;
  }
  streamPage(scan, record, type, typeLength, first, decoded, decodedLength, buffers, damage, offset);
}

}  // namespace

namespace {

// An HTTP header that has not ended by here heads no page a browser would show: held, such a
// block would cost its whole size.
constexpr size_t kLongestHead = size_t{64} << 10;

// A body of a type that may be a page, whose first n bytes are there: a type that says page
// decides, and one that says nothing is sniffed once the bytes a browser sniffs are there (or
// the body is). Undecided while they are not.
BlockUse sniffedUse(const char* type, size_t typeLength, const char* body, size_t n, bool all) {
  if (isPage(type, typeLength, nullptr, 0)) return BlockMayBePage;
  if (n < kSniffedBytes && !all) return BlockUndecided;
  return isPage(type, typeLength, body, n) ? BlockMayBePage : BlockPassedOver;
}

}  // namespace

BlockUse blockUse(const RecordFields& fields, const char* head, size_t n, bool whole) {
  if (fields.type == ResourceRecord) {
    if (!mayBePage(fields.contentType, fields.contentTypeLength)) return BlockPassedOver;
    return sniffedUse(fields.contentType, fields.contentTypeLength, head, n, whole);
  }
  if (n < 5 && !whole) return BlockUndecided;
  if (!holdsHttpResponse(fields, head, n)) return BlockPassedOver;
  HttpResponse response;
  // Only the first bytes are read, however many have come: the answer must not hang on how they came.
  if (!readHttpResponse(head, std::min(n, kLongestHead), &response)) {
    if (n >= kLongestHead) return BlockPassedOver;
    return whole ? BlockMayBePage : BlockUndecided;
  }
  if (isRedirect(response.status) && response.location.value) return BlockMayBePage;
  const char* const type = response.contentType.value;
  const size_t typeLength = response.contentType.length;
  if (!mayBePage(type, typeLength)) return BlockPassedOver;
  // Chunks or a coding hide the page's first bytes: such a body is held and read.
  if (response.transferEncoding.value || response.contentEncoding.value) return BlockMayBePage;
  // The sniff reads what the scan would: the body's first bytes within the head's window.
  const bool bodyWhole = whole && n <= kLongestHead;
  if (response.bodyLength >= kSniffedBytes || bodyWhole) {
    return sniffedUse(type, typeLength, response.body, response.bodyLength, true);
  }
  return n >= kLongestHead ? BlockMayBePage : BlockUndecided;
}

bool startPageFeed(PageFeed* feed, const DocumentScan& scan, const RecordFields& fields, const char* head, size_t n,
                   uint64_t offset, apr_pool_t* recordPool) {
  *feed = PageFeed{};
  feed->info = ArchiveRecordInfo{fields.date, fields.recordId, 0, offset};
  const char* type = fields.contentType;
  size_t typeLength = fields.contentTypeLength;
  if (fields.type == ResourceRecord) {
    if (!isPage(type, typeLength, head, n)) return false;
  } else {
    if (!holdsHttpResponse(fields, head, n)) return false;
    HttpResponse response;
    if (!readHttpResponse(head, std::min(n, kLongestHead), &response)) return false;
    if (isRedirect(response.status) && response.location.value) return false;
    if (response.transferEncoding.value || response.contentEncoding.value) return false;
    type = response.contentType.value;
    typeLength = response.contentType.length;
    // The bytes blockUse sniffed, so that it and the scan agree.
    if (!isPage(type, typeLength, nullptr, 0) &&
        !(response.bodyLength >= kSniffedBytes && isPage(type, typeLength, response.body, response.bodyLength))) {
      return false;
    }
    feed->info.httpStatus = response.status;
    feed->headLeft = static_cast<size_t>(response.body - head);
  }
  const Document record{fields.targetUri ? fields.targetUri : "", recordPool, fields.targetUri, nullptr, &feed->info};
  startDocument(scan.reporter, record);
  Document page = record;
  page.transportCharset = charsetOf(recordPool, type, typeLength);
  startDocumentStream(&feed->stream, scan, page);
  return true;
}

void feedPage(PageFeed* feed, const char* bytes, size_t n) {
  const size_t skipped = std::min(n, feed->headLeft);
  feed->headLeft -= skipped;
  if (n > skipped) feedDocumentStream(&feed->stream, bytes + skipped, n - skipped);
}

void finishPageFeed(PageFeed* feed, const DocumentScan& scan) {
  finishDocumentStream(&feed->stream, nullptr);
  finishDocument(scan.reporter);
}

void releasePayloadBuffers(PayloadBuffers* buffers) {
  releaseLinkText(&buffers->joined);
  releaseLinkText(&buffers->one);
  releaseLinkText(&buffers->two);
  releaseLinkText(&buffers->piece);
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
