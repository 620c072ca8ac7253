#include "scan_file.h"

#include "load_document.h"
#include "markup/markup.h"
#include "report_links.h"

apr_status_t scanFile(apr_file_t* file, ExtractContext* context) {
  Document document{};
  const apr_status_t status = loadDocument(file, &document);
  if (status != APR_SUCCESS) return status;
  if (context->options & LabelRecords) startLineCount(&context->lines, document.bytes);
  scanMarkupWithOptions(context, document.bytes, document.length, context->scanOptions);
  releaseDocument(&document);
  return APR_SUCCESS;
}
