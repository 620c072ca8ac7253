// The peak memory a run may take: what the smallest run takes, plus a small multiple of its input.
#pragma once

#include <cstdint>

inline constexpr uint64_t kMiB = 1 << 20;

struct MemoryBound {
  uint64_t baselineBytes;  // the peak of a run that does next to nothing
  double perInputByte;
  uint64_t slackBytes;
  uint64_t forInput(uint64_t inputBytes) const {
    return baselineBytes + static_cast<uint64_t>(perInputByte * static_cast<double>(inputBytes)) + slackBytes;
  }
};

// Sanitizers keep shadow memory and quarantines of their own, so their peaks say nothing.
#ifdef QV_SANITIZED
inline constexpr bool kMemoryIsMeasured = false;
#else
inline constexpr bool kMemoryIsMeasured = true;
#endif

// A sanitized build instruments our loops and not the C library's, and its shadow memory
// and quarantine cost by the allocation: its processor times weigh two paths unevenly, by
// three to ten times on the same rows, so only the plain builds hold them to the bound.
#ifdef QV_SANITIZED
inline constexpr bool kProcessorTimeIsMeasured = false;
#else
inline constexpr bool kProcessorTimeIsMeasured = true;
#endif
