// What one append leaves in a fresh arena, for the tests of the arena and of the references.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "links/markup/markup.h"

// Appends buffer[0, sliceLength) with `options` into a fresh arena; returns every stored byte.
// The bytes past the slice are there to be ignored: none of them may change the result.
inline std::string stored(const std::string& buffer, size_t sliceLength, unsigned options) {
  char block[256];
  TextArena arena;
  initTextArena(&arena, block, sizeof block);
  appendText(&arena, buffer.data(), buffer.data() + sliceLength, options);
  EXPECT_GE(arena.length, 1u);
  EXPECT_EQ(arena.data[arena.length - 1], '\0');
  std::string bytes(arena.data, arena.length - 1);
  releaseTextArena(&arena);
  return bytes;
}
