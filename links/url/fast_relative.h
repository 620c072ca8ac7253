// The common links resolved without the state machine: a path relative to the base, or
// from its root, a link of only a query or only a fragment, each in bytes that need no
// encoding; and an absolute http(s) URL already written as it serializes. Most links of
// real pages are such; the whole parse gives the same URL for each of them
// (tests/url/fast_relative_test.cc checks that on every short string over the bytes that
// matter, and on every link of the bench's corpora), and any other link is left to it.
#pragma once

#include <cstddef>

#include "links/url/url_record.h"
#include "links/url/url_text.h"

struct FastBase {
  bool usable;             // the base is hierarchical, special and not file: the rules below hold
  UrlText href;            // the base's serialization without its fragment
  size_t pathStart;        // where its path starts in href: the root's '/'
  size_t directoryLength;  // href up to the last '/' of its path
  size_t queryStart;       // href up to its query's '?', or all of it
};

void prepareFastBase(const UrlRecord& base, FastBase* fast);

// True when the link is one of the common kind: then its URL is the first *headLength
// bytes of fast.href followed by link[*tailStart, n).
bool resolveFast(const FastBase& fast, const char* link, size_t n, size_t* headLength, size_t* tailStart);

// True when the link is an absolute http or https URL that serializes as it is written:
// lower-case scheme and host of letters, digits, '-' and '.', a last label that begins with
// a letter (no IPv4 number), no port, userinfo, dot segment, escape or byte to encode.
bool isSerializedHttpUrl(const char* link, size_t n);

// A common link's URL: head[0, headLength) followed by link[tailStart, n).
struct CommonLink {
  const char* head;
  size_t headLength;
  size_t tailStart;
};

// resolveFast against the base, else isSerializedHttpUrl: a byte loop each.
bool resolveCommonPlain(const FastBase& fast, const char* link, size_t n, CommonLink* out);

#if defined(__x86_64__)
#define QV_WIDE_COMMON_LINKS 1  // SSE2 is part of x86-64; AVX2 is the caller's to look up
// What resolveCommonPlain answers, for every link and base: the link's bytes classed 16 a
// load into a mask of the few that need a look, which both readings then walk. A link past
// 64 bytes takes the byte loops. SSE2 classes by compares; AVX2 by table lookups, and only
// where the CPU has it.
bool resolveCommonSse2(const FastBase& fast, const char* link, size_t n, CommonLink* out);
bool resolveCommonAvx2(const FastBase& fast, const char* link, size_t n, CommonLink* out);
#endif
