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
};

void startDocumentStream(DocumentStream* stream, const DocumentScan& scan, const Document& document);

// The document's next n bytes.
void feedDocumentStream(DocumentStream* stream, const char* bytes, size_t n);

// The document has ended: the rest is scanned and the stream's memory released.
void finishDocumentStream(DocumentStream* stream);
