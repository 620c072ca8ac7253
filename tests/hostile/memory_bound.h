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

// How many times the processor time of a page of the same size without the shape a hostile
// shape may take. The bound is there to catch a step that goes over what came before again,
// which costs hundreds of times; a sanitized build instruments our loops and not the C
// library's, so its times weigh two paths unevenly and it is given more room.
#ifdef QV_SANITIZED
inline constexpr long kProcessorTimeFactor = 10;
#else
inline constexpr long kProcessorTimeFactor = 3;
#endif
