// A page that can be read, and the page after it that cannot: a load that reaches past the
// first page's end ends the test with a fault, sanitized or not.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

class ReadablePage {
 public:
  ReadablePage() : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* const mapping = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    pages_ = static_cast<char*>(mapping);
    if (mprotect(pages_ + size_, size_, PROT_NONE) != 0) {
      munmap(pages_, 2 * size_);
      pages_ = nullptr;
    }
  }
  ~ReadablePage() {
    if (pages_) munmap(pages_, 2 * size_);
  }
  ReadablePage(const ReadablePage&) = delete;
  ReadablePage& operator=(const ReadablePage&) = delete;
  bool ok() const { return pages_ != nullptr; }
  char* start() const { return pages_; }
  char* end() const { return pages_ + size_; }
  size_t size() const { return size_; }
  // The bytes copied so that they end where the readable page ends (at most a page of them).
  const char* placeAtEnd(const std::string& s) const {
    char* const at = end() - s.size();
    std::memcpy(at, s.data(), s.size());
    return at;
  }

 private:
  size_t size_;
  char* pages_ = nullptr;
};
