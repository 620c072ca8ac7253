#include "scan_file.h"

#include "load_document.h"
#include "markup/markup.h"

apr_status_t scanFile(apr_file_t* file, ExtractContext* context) {
  Document document{};
  const apr_status_t status = loadDocument(file, &document);
  if (status != APR_SUCCESS) return status;
  scanMarkup(context, document.bytes, document.length);
  releaseDocument(&document);
  return APR_SUCCESS;
}
