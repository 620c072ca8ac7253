// A web archive read record by record: plain, or gzip (by its first bytes), its pages'
// links reported and its damage reported and passed over.
#pragma once

#include <apr_errno.h>
#include <apr_pools.h>

#include "links/warc/archive_source.h"
#include "links/warc/warc_damage.h"

struct DocumentScan;

// Reads the archive to its end, each page to the document scan as a document of its own.
// APR_SUCCESS, or the status of a read that failed, after the links before it; damage is
// reported on the way and counted in damage->count. The records' pools are pool's children.
apr_status_t readWarc(ArchiveSource* source, const DocumentScan& scan, WarcDamage* damage, apr_pool_t* pool);
