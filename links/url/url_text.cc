#include "links/url/url_text.h"

#include <cstdint>
#include <cstdlib>

#include "links/common/out_of_memory.h"

UrlText::~UrlText() { std::free(bytes_); }

void UrlText::grow(size_t atLeast) {
  if (atLeast >= SIZE_MAX / 2) exitOutOfMemory();
  size_t capacity = capacity_ ? capacity_ : 32;
  while (capacity < atLeast) capacity *= 2;
  char* grown = static_cast<char*>(std::realloc(bytes_, capacity));
  if (!grown) exitOutOfMemory();
  bytes_ = grown;
  capacity_ = capacity;
}

void UrlText::prepend(const char* bytes, size_t n) {
  const size_t old = size_;
  if (n > capacity_ - size_) grow(size_ + n);
  std::memmove(bytes_ + n, bytes_, old);
  std::memcpy(bytes_, bytes, n);
  size_ = old + n;
}

size_t UrlText::findLast(char c) const {
  for (size_t i = size_; i > 0; --i) {
    if (bytes_[i - 1] == c) return i - 1;
  }
  return size_;
}

size_t UrlText::findFrom(char c, size_t from) const {
  for (size_t i = from; i < size_; ++i) {
    if (bytes_[i] == c) return i;
  }
  return size_;
}

const char* UrlText::terminated() {
  push_back('\0');
  --size_;
  return bytes_;
}
