/*
 * Sets up, moves and releases the scan's remembered positions together. Since these are addresses
 * into the window, a slide must rebase each one by the same distance or drop it, and null keeps
 * meaning that nothing is remembered.
 */
#include "links/markup/scan_memory.h"

namespace {

const char* moved(const char* p, const char* from, const char* to) { return p ? to + (p - from) : nullptr; }

}  // namespace

void initScanMemory(ScanMemory* memory) {
  initMarks(&memory->failedStarts, 1);
  memory->lastName = NameRun{nullptr, nullptr, nullptr};
  memory->commentEndMissingFrom = nullptr;
  initMarks(&memory->declarations, DeclarationMarkStates);
  memory->waitingDeclaration = DeclarationReading{nullptr, nullptr, 0, 0};
}

void moveScanMemory(ScanMemory* memory, const char* from, const char* to) {
  moveMarks(&memory->failedStarts, from, to);
  moveMarks(&memory->declarations, from, to);
  NameRun* run = &memory->lastName;
  // A name ending at or before `from` can hold no later "<", and its bytes may be gone.
  if (run->start && run->end <= from) {
    *run = NameRun{nullptr, nullptr, nullptr};
  } else if (run->start) {
    // Names read later start after `from`: a start before it answers the same.
    if (run->start < from) run->start = from;
    *run = NameRun{moved(run->start, from, to), moved(run->end, from, to), moved(run->afterSpace, from, to)};
  }
  // If no "-->" follows an earlier position, none follows `from` either, so moving the bound up
  // keeps it true.
  if (memory->commentEndMissingFrom && memory->commentEndMissingFrom < from) memory->commentEndMissingFrom = from;
  memory->commentEndMissingFrom = moved(memory->commentEndMissingFrom, from, to);
  DeclarationReading* waiting = &memory->waitingDeclaration;
  if (waiting->bang) {
    waiting->bang = moved(waiting->bang, from, to);
    waiting->at = moved(waiting->at, from, to);
  }
}

void releaseScanMemory(ScanMemory* memory) {
  releaseMarks(&memory->failedStarts);
  releaseMarks(&memory->declarations);
}
