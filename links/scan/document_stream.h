// A document handed over in pieces as it is decoded (an archive's page), scanned through the
// window files are read with: memory stays that of the window, whatever the page decodes to.
#pragma once

#include <cstddef>

#include "links/browser_text/text_decoder.h"
#include "links/report/document.h"
#include "links/scan/scan_file.h"
#include "links/scan/scan_window.h"

struct DocumentStream {
  const DocumentScan* scan;
  Document document;
  Window window;
  ActiveScan active;
  bool begun;
  size_t pending;  // bytes added to the window since it was last scanned
  // Under -b: the first bytes, held until the encoding is sniffed from them, and its decoder.
  char* head;
  size_t headLength;
  bool opened;
  TextDecoder decoder;
  // Under -b, for a document whose bytes can be given again: a late <meta> naming another
  // encoding than the one guessed stops the reading, which is to begin again in changedTo.
  bool mayReadAgain;
  bool watching;
  bool changed;
  Encoding guessed;
  Encoding changedTo;
};

void startDocumentStream(DocumentStream* stream, const DocumentScan& scan, const Document& document);

// The document's next n bytes.
void feedDocumentStream(DocumentStream* stream, const char* bytes, size_t n);

// True once a late <meta> stopped the reading (see mayReadAgain): the caller drops the stream
// (abandonDocumentStream), restarts the document and feeds a stream begun in *to from the start.
bool documentStreamChanged(const DocumentStream* stream, Encoding* to);

// The stream's memory released, nothing more scanned.
void abandonDocumentStream(DocumentStream* stream);

// The document has ended: the rest is scanned and the stream's memory released. False when
// a late <meta> stopped the reading (see mayReadAgain), at its end or before: the encoding
// it named in *changedTo (when not null).
bool finishDocumentStream(DocumentStream* stream, Encoding* changedTo);
