// A web archive read record by record: plain, or gzip (by its first bytes), its pages'
// links reported and its damage reported and passed over.
#pragma once

#include <apr_errno.h>

#include "links/warc/archive_source.h"
#include "links/warc/warc_damage.h"

struct ExtractContext;

// Reads the archive to its end. APR_SUCCESS, or the status of a read that failed, after the
// links before it; damage is reported on the way and counted in damage->count.
apr_status_t readWarc(ArchiveSource* source, ExtractContext* context, WarcDamage* damage);
