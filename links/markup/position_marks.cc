/*
 * Keeps a growable bit set over document positions, with `states` bits per position counted from
 * base. setMark fixes the base at the first mark and grows the storage, hasMarkAt tests a bit, and
 * moveMarks shifts the bits when the window slides. Words from `used` up to capacity stay zero, so
 * raising `used` never brings back an old mark.
 */
#include "links/markup/position_marks.h"

#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

void initMarks(PositionMarks* marks, unsigned states) {
  marks->base = nullptr;
  marks->last = nullptr;
  marks->words = nullptr;
  marks->capacity = 0;
  marks->used = 0;
  marks->states = states;
}

void dropMarks(PositionMarks* marks) {
  std::memset(marks->words, 0, marks->used * sizeof(uint64_t));
  marks->used = 0;
  marks->base = nullptr;
  marks->last = nullptr;
}

bool hasMarkAt(const PositionMarks* marks, const char* position, unsigned state) {
  // A position before base has no slot: its negative distance would wrap to a huge index.
  if (position < marks->base) return false;
  // With two states, state 1 at base + 40 is bit 81: word 1, bit 17.
  const size_t bit = static_cast<size_t>(position - marks->base) * marks->states + state;
  const size_t word = bit / 64;
  return word < marks->used && ((marks->words[word] >> (bit % 64)) & 1) != 0;
}

void setMark(PositionMarks* marks, const char* position, unsigned state, const char* readingStart) {
  if (!marks->base) marks->base = readingStart;
  const size_t bit = static_cast<size_t>(position - marks->base) * marks->states + state;
  const size_t word = bit / 64;
  if (word >= marks->capacity) {
    size_t capacity = marks->capacity ? marks->capacity : 64;
    while (capacity <= word) capacity *= 2;
    auto* grown = static_cast<uint64_t*>(std::realloc(marks->words, capacity * sizeof(uint64_t)));
    if (!grown) exitOutOfMemory();
    // realloc leaves the added words unset, and hasMarkAt would read stray bits as marks.
    std::memset(grown + marks->capacity, 0, (capacity - marks->capacity) * sizeof(uint64_t));
    marks->words = grown;
    marks->capacity = capacity;
  }
  if (word >= marks->used) marks->used = word + 1;
  marks->words[word] |= uint64_t{1} << (bit % 64);
  if (!marks->last || position > marks->last) marks->last = position;
}

void moveMarks(PositionMarks* marks, const char* from, const char* to) {
  if (!marks->base) return;
  if (marks->last < from) {
    dropMarks(marks);
    return;
  }
  if (marks->base < from) {
    // Shift the bits so that slot 0 is `from`'s first slot.
    const size_t dropped = static_cast<size_t>(from - marks->base) * marks->states;
    const size_t words = dropped / 64;
    const unsigned bits = static_cast<unsigned>(dropped % 64);
    // At least one word stays, because last is at or after `from` here. With two states and base
    // 35 bytes before `from`, 70 slots go: one whole word and 6 bits.
    const size_t kept = marks->used - words;
    for (size_t i = 0; i < kept; ++i) {
      const uint64_t low = marks->words[i + words] >> bits;
      // Shifting a 64-bit word by 64 is undefined, so a whole-word move takes nothing from the
      // next word.
      const uint64_t high = (bits && i + words + 1 < marks->used) ? marks->words[i + words + 1] << (64 - bits) : 0;
      marks->words[i] = low | high;
    }
    std::memset(marks->words + kept, 0, words * sizeof(uint64_t));
    marks->used = kept;
    marks->base = from;
  }
  marks->base = to + (marks->base - from);
  marks->last = to + (marks->last - from);
}

void releaseMarks(PositionMarks* marks) {
  std::free(marks->words);
  initMarks(marks, marks->states);
}
