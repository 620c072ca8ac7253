// The bytes of a URL component: a growable block on the heap that keeps its capacity
// from one URL to the next. Running out of memory ends the run (exit 12) from here, so
// that no allocation failure inside the parser can pass for a value that is no URL.
#pragma once

#include <cstddef>
#include <cstring>

class UrlText {
 public:
  UrlText() = default;
  UrlText(const UrlText& other) { assign(other.bytes_, other.size_); }
  UrlText& operator=(const UrlText& other) {
    if (this != &other) assign(other.bytes_, other.size_);
    return *this;
  }
  ~UrlText();

  const char* data() const { return size_ ? bytes_ : ""; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t i) const { return bytes_[i]; }
  char& operator[](size_t i) { return bytes_[i]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }

  void clear() { size_ = 0; }
  // To n bytes; those past the old size are unspecified.
  void resize(size_t n) {
    if (n > capacity_) grow(n);
    size_ = n;
  }
  // Only ever shortens.
  void truncate(size_t n) {
    if (n < size_) size_ = n;
  }
  void push_back(char c) {
    if (size_ == capacity_) grow(size_ + 1);
    bytes_[size_++] = c;
  }
  void append(const char* bytes, size_t n) {
    if (n == 0) return;
    if (n > capacity_ - size_) grow(size_ + n);
    std::memcpy(bytes_ + size_, bytes, n);
    size_ += n;
  }
  void append(const UrlText& other) { append(other.bytes_, other.size_); }
  void assign(const char* bytes, size_t n) {
    size_ = 0;
    append(bytes, n);
  }
  void prepend(const char* bytes, size_t n);
  // Trades blocks with other: no copy.
  void swap(UrlText& other) {
    char* bytes = bytes_;
    const size_t size = size_;
    const size_t capacity = capacity_;
    bytes_ = other.bytes_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.bytes_ = bytes;
    other.size_ = size;
    other.capacity_ = capacity;
  }

  // Position of the last c, or size() when there is none.
  size_t findLast(char c) const;
  // Position of the first c at or after from, or size().
  size_t findFrom(char c, size_t from) const;

  bool equals(const char* bytes, size_t n) const {
    return n == size_ && (n == 0 || std::memcmp(bytes_, bytes, n) == 0);
  }
  bool operator==(const char* text) const { return equals(text, std::strlen(text)); }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator==(const UrlText& other) const { return equals(other.data(), other.size_); }
  bool operator!=(const UrlText& other) const { return !(*this == other); }

  // The bytes with a NUL after them, for a library that reads C strings.
  const char* terminated();

 private:
  void grow(size_t atLeast);

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
