// Hexadecimal text for the tests, written the way the decoder expects it.
#pragma once

#include <cstdint>
#include <random>
#include <string>

// Each byte as two digits and a separator; the digits' case alternates so both are read.
inline std::string hexUnits(const std::string& bytes, char separator = '\n') {
  static const char lower[] = "0123456789abcdef";
  static const char upper[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* digits = i % 2 ? upper : lower;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text += digits[byte >> 4];
    text += digits[byte & 15];
    text += separator;
  }
  return text;
}

// Every byte value, then random bytes from a fixed seed, `count` in all.
inline std::string sampleBytes(size_t count, uint32_t seed = 20240611) {
  std::mt19937 random(seed);
  std::string bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i)
    bytes += static_cast<char>(i < 256 ? i : random() & 0xFF);
  return bytes;
}
