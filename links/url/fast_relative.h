// The common link resolved without the state machine: a path relative to the base, or
// from its root, with an optional query and fragment, in bytes that need no encoding.
// Most links of real pages are such; the whole parse gives the same URL for each of them
// (tests/url/fast_relative_test.cc checks that on every short string over the bytes that
// matter), and any other link is left to it.
#pragma once

#include <cstddef>

#include "links/url/url_record.h"
#include "links/url/url_text.h"

struct FastBase {
  bool usable;        // the base is hierarchical, special and not file: the rules below hold
  UrlText directory;  // the base's serialization up to the last '/' of its path
  size_t pathStart;   // where its path starts in directory: the root's '/'
};

void prepareFastBase(const UrlRecord& base, FastBase* fast);

// True when the link is one of the common kind: then its URL is the first *headLength
// bytes of fast.directory followed by link[*tailStart, n).
bool resolveFast(const FastBase& fast, const char* link, size_t n, size_t* headLength, size_t* tailStart);
