#include "links/scan/document_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "links/browser_text/encoding_sniff.h"
#include "links/common/out_of_memory.h"

namespace {

void beginWindow(DocumentStream* stream) {
  if (stream->begun) return;
  beginScan(&stream->active, stream->window.bytes, *stream->scan);
  if (stream->watching) watchBrowserEncoding(&stream->active.tokenizer, stream->guessed);
  stream->begun = true;
}

// Room at the window's end for n bytes more.
char* windowEnd(DocumentStream* stream, size_t n) {
  Window& window = stream->window;
  reserveWindow(&window, window.length + std::max<size_t>(n, 1), SIZE_MAX, &stream->active, stream->begun,
                stream->scan->lines);
  beginWindow(stream);
  return window.bytes + window.length;
}

// n bytes appended at the window's end. A construct the window cut is read again from its
// start, so the scan runs once the bytes pending have at least doubled, as for a file.
void appended(DocumentStream* stream, size_t n, bool final) {
  Window& window = stream->window;
  window.length += n;
  stream->pending += n;
  if (!final && stream->pending < std::max(kBlock, window.length - stream->pending)) return;
  const char* const keep = scanSome(&stream->active, *stream->scan, window.bytes + window.length, final);
  stream->pending = 0;
  if (stream->watching && stream->active.tokenizer.encodingChanged) {
    stream->changed = true;
    stream->changedTo = stream->active.tokenizer.changedTo;
    return;
  }
  if (!final) slideWindow(&window, keep, &stream->active, stream->scan->lines);
}

void addText(DocumentStream* stream, const char* text, size_t n, bool final) {
  if (stream->changed) return;
  char* const to = windowEnd(stream, n);
  if (n) std::memcpy(to, text, n);
  appended(stream, n, final);
}

// Under -b: bytes through the decoder into the window's text.
void decodeInto(DocumentStream* stream, const char* bytes, size_t n, bool final) {
  if (stream->changed) return;
  char* const out = windowEnd(stream, decodedBound(n));
  const DecodedText text = decodeBlock(&stream->decoder, bytes, n, final, out);
  if (text.bytes != out) std::memcpy(out, text.bytes, text.length);
  appended(stream, text.length, final);
}

void openDecoder(DocumentStream* stream, const char* bytes, size_t n) {
  const char* const charset = stream->document.transportCharset;
  const SniffedEncoding sniffed = sniffEncoding(bytes, n, charset, charset ? std::strlen(charset) : 0);
  stream->opened = openTextDecoder(&stream->decoder, sniffed.encoding) == APR_SUCCESS;
  if (stream->opened) useEncodingForQueries(*stream->scan, sniffed.encoding);
  const bool tentative = sniffed.source == EncodingSource::Prescan || sniffed.source == EncodingSource::Default;
  stream->watching = stream->mayReadAgain && tentative;
  stream->guessed = sniffed.encoding;
}

}  // namespace

void startDocumentStream(DocumentStream* stream, const DocumentScan& scan, const Document& document) {
  *stream = DocumentStream{};
  stream->scan = &scan;
  stream->document = document;
}

void feedDocumentStream(DocumentStream* stream, const char* bytes, size_t n) {
  if (stream->changed) return;
  if (!(stream->scan->scanOptions & ReadAsBrowser)) {
    addText(stream, bytes, n, false);
    return;
  }
  if (stream->opened) {
    decodeInto(stream, bytes, n, false);
    return;
  }
  // The prescan needs the first bytes together.
  const size_t taken = std::min(n, kPrescanBytes - stream->headLength);
  if (!stream->head) {
    stream->head = static_cast<char*>(std::malloc(kPrescanBytes));
    if (!stream->head) exitOutOfMemory();
  }
  std::memcpy(stream->head + stream->headLength, bytes, taken);
  stream->headLength += taken;
  if (stream->headLength < kPrescanBytes) return;
  openDecoder(stream, stream->head, stream->headLength);
  if (stream->opened) decodeInto(stream, stream->head, stream->headLength, false);
  if (stream->opened && n > taken) decodeInto(stream, bytes + taken, n - taken, false);
}

bool documentStreamChanged(const DocumentStream* stream, Encoding* to) {
  if (stream->changed) *to = stream->changedTo;
  return stream->changed;
}

void abandonDocumentStream(DocumentStream* stream) {
  if (stream->opened) closeTextDecoder(&stream->decoder);
  if (stream->begun) endScan(&stream->active);
  std::free(stream->window.bytes);
  std::free(stream->head);
  *stream = DocumentStream{};
}

bool finishDocumentStream(DocumentStream* stream, Encoding* changedTo) {
  if (!(stream->scan->scanOptions & ReadAsBrowser)) {
    addText(stream, nullptr, 0, true);
  } else if (stream->opened) {
    decodeInto(stream, nullptr, 0, true);
  } else if (stream->headLength < kPrescanBytes) {
    openDecoder(stream, stream->head, stream->headLength);
    if (stream->opened) decodeInto(stream, stream->head, stream->headLength, true);
  }
  const bool whole = !stream->changed;
  if (!whole && changedTo) *changedTo = stream->changedTo;
  abandonDocumentStream(stream);
  return whole;
}
