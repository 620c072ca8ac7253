#include "links/scan/scan_file.h"

#include <apr_portable.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "links/browser/browser_scan.h"
#include "links/browser_text/code_point_encoder.h"
#include "links/browser_text/encoding_sniff.h"
#include "links/browser_text/text_decoder.h"
#include "links/common/out_of_memory.h"
#include "links/markup/markup.h"
#include "links/report/link_reporter.h"
#include "links/scan/byte_source.h"
#include "links/scan/base_tag_ahead.h"
#include "links/scan/read_available.h"
#include "links/structure/base_tag_search.h"
#include "links/scan/scan_window.h"

namespace {

// How a reading ended: whole, or at a <meta> that named another encoding while the first was tentative.
struct ReadingEnd {
  bool changed;
  Encoding changedTo;
};

// The one line a pipe's late <meta> gets when its start is no longer held.
void noteFirstReadingStands(const DocumentScan& scan, const Document& document, Encoding named, Encoding kept) {
  std::fprintf(stderr, "%s: %s: a <meta> names %s past the first %zu bytes; read as %s\n",
               scan.programName ? scan.programName : "qvlinks", document.name ? document.name : "-",
               encodingName(named), kHeldForRereading, encodingName(kept));
}

// The first read of a document under -b: the prescan's bytes and more, not a whole block.
constexpr size_t kFirstRead = size_t{64} << 10;
static_assert(kFirstRead >= kPrescanBytes && kFirstRead <= kBlock, "the first read holds the prescan's bytes");

// A UTF-8 page's reads after the first: its text is checked where it lands and then read by
// the tokenizer, and a step that stays in the core's cache spares both passes a trip to memory.
constexpr size_t kUtf8Step = size_t{64} << 10;

// Under -b: the bytes read in blocks of their own, their encoding sniffed from the first
// ones (or the one a late <meta> settled: settled), and the window filled with their text
// in UTF-8, which the tokenizer reads. While the encoding is tentative a <meta> naming
// another ends the reading, for one from the start when the source can give it. baseAhead
// false: the bytes hold no base tag, and once the encoding is settled in one that reads
// them as written, the links need not wait for one.
apr_status_t readAsBrowser(ByteSource* source, const DocumentScan& scan, const Document& document,
                           const Encoding* settled, bool baseAhead, ReadingEnd* ending) {
  char* const raw = static_cast<char*>(std::malloc(kBlock));
  if (!raw) exitOutOfMemory();
  size_t rawLength = 0;
  TextDecoder decoder;
  Encoding encoding = Encoding::Utf8;
  bool tentative = false;
  bool opened = false;
  Window window{nullptr, 0, 0};
  ActiveScan active;
  bool begun = false;
  bool atEnd = false;
  apr_status_t status = APR_SUCCESS;
  *ending = ReadingEnd{false, Encoding::Utf8};
  while (!atEnd && status == APR_SUCCESS) {
    // As for the plain scan: read until the text pending has at least doubled. The first
    // scan takes the first read alone, so that what it settles (the encoding, whether links
    // wait) holds from early on.
    const size_t want = std::max(!opened || encoding == Encoding::Utf8 ? kUtf8Step : kBlock, window.length);
    for (size_t added = 0; added < want && !atEnd;) {
      if (opened && encoding == Encoding::Utf8) {
        // UTF-8 once the first block is read: the bytes go where their text goes, and valid
        // text, nearly all there is, stays there; other text is decoded from there to the
        // room after the block, and moved back.
        reserveWindow(&window, window.length + kUtf8Step + decodedBound(kUtf8Step), SIZE_MAX, &active, begun,
                      scan.lines);
        char* const tail = window.bytes + window.length;
        size_t n = 0;
        status = readSource(source, tail, kUtf8Step, &n);
        if (status != APR_SUCCESS) break;
        atEnd = n == 0;
        const DecodedText text = decodeBlock(&decoder, tail, n, atEnd, tail + kUtf8Step);
        if (text.bytes != tail) std::memmove(tail, text.bytes, text.length);
        window.length += text.length;
        added += text.length;
        continue;
      }
      // Until the encoding is known only the prescan's bytes are needed: a UTF-8 page's
      // later blocks go straight to the window, and raw's other pages are never touched.
      const size_t most = opened ? kBlock : kFirstRead;
      size_t n = 0;
      status = readSource(source, raw + rawLength, most - rawLength, &n);
      if (status != APR_SUCCESS) break;
      atEnd = n == 0;
      rawLength += n;
      if (!opened) {
        // The prescan needs the first bytes together; a pipe may hand them over a few at a time.
        if (!settled && rawLength < kPrescanBytes && !atEnd) continue;
        const char* const charset = document.transportCharset;
        const SniffedEncoding sniffed = sniffEncoding(raw, rawLength, charset, charset ? std::strlen(charset) : 0);
        encoding = settled ? *settled : sniffed.encoding;
        tentative = !settled && (sniffed.source == EncodingSource::Prescan || sniffed.source == EncodingSource::Default);
        status = openTextDecoder(&decoder, encoding);
        if (status != APR_SUCCESS) break;
        opened = true;
        useEncodingForQueries(scan, encoding);
        if (!tentative) stopHolding(source);
      }
      reserveWindow(&window, window.length + decodedBound(rawLength), SIZE_MAX, &active, begun, scan.lines);
      if (!begun) {
        beginScan(&active, window.bytes, scan);
        if (tentative) watchBrowserEncoding(&active.tokenizer, encoding);
        begun = true;
      }
      char* const out = window.bytes + window.length;
      const DecodedText text = decodeBlock(&decoder, raw, rawLength, atEnd, out);
      if (text.bytes != out) std::memcpy(out, text.bytes, text.length);
      window.length += text.length;
      added += text.length;
      rawLength = 0;
    }
    if (status != APR_SUCCESS || !begun) break;
    const char* keep = scanSome(&active, scan, window.bytes + window.length, atEnd);
    if (active.tokenizer.encodingChanged) {
      if (canReadAgain(*source)) {
        *ending = ReadingEnd{true, active.tokenizer.changedTo};
        break;
      }
      noteFirstReadingStands(scan, document, active.tokenizer.changedTo, encoding);
      active.tokenizer.encodingChanged = false;
      keep = scanSome(&active, scan, window.bytes + window.length, atEnd);
    }
    // A <meta> that named the encoding in use settled it: the start need not be kept.
    if (!active.tokenizer.watchingEncoding) stopHolding(source);
    // Settled, no reading again can change what was written: the links go out as they come.
    if (!active.tokenizer.watchingEncoding && !baseAhead && asciiReadsAsWritten(encoding))
      noBaseTagToCome(scan.reporter);
    if (atEnd) break;
    slideWindow(&window, keep, &active, scan.lines);
  }
  if (begun) endScan(&active);
  if (opened) closeTextDecoder(&decoder);
  std::free(window.bytes);
  std::free(raw);
  return status;
}

// A browser that meets a late <meta> naming another encoding reads the document again in
// it; the records the first reading wrote are not written twice.
apr_status_t scanFileAsBrowser(int fd, const DocumentScan& scan, const Document& document) {
  ByteSource source = openByteSource(fd);
  // Links wait for a base tag under -R, which -b implies: a file that holds none spares them.
  const bool baseAhead = baseTagMayLieAhead(fd, source.start);
  ReadingEnd ending{false, Encoding::Utf8};
  apr_status_t status = readAsBrowser(&source, scan, document, nullptr, baseAhead, &ending);
  if (status == APR_SUCCESS && ending.changed) {
    if (!rewindSource(&source)) {
      closeByteSource(&source);
      return apr_get_os_error();
    }
    restartDocument(scan.reporter);
    const Encoding settled = ending.changedTo;
    status = readAsBrowser(&source, scan, document, &settled, baseAhead, &ending);
  }
  closeByteSource(&source);
  return status;
}

}  // namespace

apr_status_t scanFile(const DocumentScan& scan, const Document& document, apr_file_t* file) {
  apr_os_file_t fd = -1;
  apr_status_t status = apr_os_file_get(&fd, file);
  if (status != APR_SUCCESS) return status;
  if (scan.scanOptions & ReadAsBrowser) return scanFileAsBrowser(fd, scan, document);
  // The size a regular file reports keeps a small page's window small; pipes report none.
  apr_finfo_t info;
  bool sized = apr_file_info_get(&info, APR_FINFO_SIZE, file) == APR_SUCCESS && info.size > 0;
  const size_t size = sized ? static_cast<size_t>(info.size) : 0;
  size_t readSoFar = 0;

  Window window{nullptr, 0, 0};
  ActiveScan active;
  bool begun = false;
  bool atEnd = false;
  while (!atEnd) {
    // A file that has grown past the size it reported is read on as a pipe is, by doubling.
    if (sized && readSoFar > size) sized = false;
    // A construct the window cut is read again from its start: read until the bytes
    // pending have at least doubled, so that a long one costs a bounded number of readings.
    size_t want = std::max(kBlock, window.length);
    // The rest of a file of known size and one byte more, so that the read which finds its end needs no room of its
    // own.
    const size_t rest = size > readSoFar ? size - readSoFar : 0;
    if (sized && want >= rest) want = rest + 1;
    // A file of known size needs no room past its end; a pipe may go on, so the window doubles.
    reserveWindow(&window, window.length + want, sized ? window.length + rest + 1 : SIZE_MAX, &active, begun,
                  scan.lines);
    if (!begun) {
      beginScan(&active, window.bytes, scan);
      begun = true;
    }
    for (size_t got = 0; got < want;) {
      size_t n = 0;
      status = readAvailable(fd, window.bytes + window.length, want - got, &n);
      if (status != APR_SUCCESS) break;
      if (n == 0) {
        atEnd = true;
        break;
      }
      window.length += n;
      got += n;
      readSoFar += n;
    }
    if (status != APR_SUCCESS) break;
    const char* const keep = scanSome(&active, scan, window.bytes + window.length, atEnd);
    if (atEnd) break;
    slideWindow(&window, keep, &active, scan.lines);
  }
  if (begun) endScan(&active);
  std::free(window.bytes);
  return status;
}

namespace {

// A payload's text under -b, its lines counted from its start and its queries in its encoding.
DecodedText decodedPayload(const DocumentScan& scan, const Document& document, Encoding encoding, const char* bytes,
                           size_t n) {
  DecodedText text{bytes, n};
  if (decodeWholeBuffer(encoding, bytes, n, document.pool, &text) != APR_SUCCESS) text = DecodedText{bytes, n};
  useEncodingForQueries(scan, encoding);
  if (scan.lines) startBrowserLineCount(scan.lines, text.bytes);
  return text;
}

// A payload whole in memory is looked through as the tokenizer will read it, whatever its
// encoding: where it opens no base tag, its links need not wait for one.
void tellWhenNoBaseTag(const DocumentScan& scan, const DecodedText& text) {
  const char* const end = text.bytes + text.length;
  if (findBaseTagOpening(text.bytes, end) == end) noBaseTagToCome(scan.reporter);
}

}  // namespace

void scanDocumentBuffer(const DocumentScan& scan, const Document& document, const char* bytes, size_t n) {
  if (scan.scanOptions & ReadAsBrowser) {
    // The encoding from the byte order mark, the charset the transport gave, or the page's first bytes.
    const char* const charset = document.transportCharset;
    const SniffedEncoding sniffed = sniffEncoding(bytes, n, charset, charset ? std::strlen(charset) : 0);
    const bool tentative = sniffed.source == EncodingSource::Prescan || sniffed.source == EncodingSource::Default;
    const DecodedText text = decodedPayload(scan, document, sniffed.encoding, bytes, n);
    Encoding changedTo = sniffed.encoding;
    if (!tentative) {
      tellWhenNoBaseTag(scan, text);
      scanBrowserDocument(scan.reporter, text.bytes, text.length, 0);
    } else if (scanBrowserDocumentTentative(scan.reporter, text.bytes, text.length, sniffed.encoding, &changedTo)) {
      // The payload is whole in memory: read again from its start in the encoding the <meta> named.
      restartDocument(scan.reporter);
      const DecodedText again = decodedPayload(scan, document, changedTo, bytes, n);
      tellWhenNoBaseTag(scan, again);
      scanBrowserDocument(scan.reporter, again.bytes, again.length, 0);
    }
    return;
  }
  if (scan.lines) startLineCount(scan.lines, bytes);
  scanMarkupWithOptions(scan.reporter, bytes, n, scan.scanOptions);
}
