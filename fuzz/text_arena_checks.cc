#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "links/markup/markup.h"
#include "tests/support/reference_markup.h"

namespace {

constexpr size_t kOwnerBlock = 256;

// Every "&" of the slice, read as a reference on its own.
void checkReferences(const char* slice, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (slice[k] != '&') continue;
    const char* p = slice + k;
    const int got = decodeCharRef(&p, slice + n);
    size_t i = k;
    const int want = referenceCharRef(slice, n, &i);
    FUZZ_CHECK(got == want);
    if (got < 0) {
      FUZZ_CHECK(p == slice + k);
    } else {
      FUZZ_CHECK(got >= 1 && got <= 127);
      FUZZ_CHECK(p == slice + i && i - k >= 3);
    }
  }
}

}  // namespace

// Each record: an option byte (bits 0-1 the options, bit 2 a two-byte length, bit 3 empty
// the arena first, as the scanner does before each tag), the length, then the slice.
void checkTextArena(const uint8_t* data, size_t size) {
  // Exactly the owner's block, so a write past it is caught.
  std::vector<char> ownerBlock(kOwnerBlock);
  TextArena arena;
  initTextArena(&arena, ownerBlock.data(), kOwnerBlock);
  std::string shadow;  // every string stored since the last emptying, each with its NUL
  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    size_t n = 0;
    if (op & 4) {
      for (int b = 0; b < 2 && at < size; ++b) n = n << 8 | data[at++];
    } else if (at < size) {
      n = data[at++];
    }
    if (n > size - at) n = size - at;
    // A copy of exactly the slice's size, so a read past its end is caught.
    const std::vector<char> slice(data + at, data + at + n);
    at += n;
    const unsigned options = op & 3;
    if (op & 8) {
      arena.length = 0;
      shadow.clear();
    }

    checkReferences(slice.data(), n);
    std::string want = (options & DecodeReferences) ? referenceDecode(slice.data(), n) : std::string(slice.begin(), slice.end());
    FUZZ_CHECK(want.size() <= n);
    if (options & Lowercase) {
      for (char& c : want) {
        if (c == '\0') break;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }

    const size_t startLength = arena.length;
    size_t wantCapacity = arena.capacity;
    // Room is reserved for the whole slice first, then for the NUL.
    while (wantCapacity < startLength + n) wantCapacity *= 2;
    while (wantCapacity < startLength + want.size() + 1) wantCapacity *= 2;
    appendText(&arena, slice.data(), slice.data() + n, options);

    FUZZ_CHECK(arena.length == startLength + want.size() + 1);
    FUZZ_CHECK(arena.capacity == wantCapacity);
    FUZZ_CHECK(arena.onHeap == (wantCapacity > kOwnerBlock ? 1 : 0));
    FUZZ_CHECK(arena.onHeap == 1 || arena.data == ownerBlock.data());
    shadow += want;
    shadow += '\0';
    FUZZ_CHECK(std::memcmp(arena.data, shadow.data(), shadow.size()) == 0);
  }
  releaseTextArena(&arena);
}
