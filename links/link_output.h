// Everything qvlinks writes to standard output: one buffer, written out whole when full,
// at each record's end on a terminal, and at the end of the run; one error state.
#pragma once

#include <cstddef>

// Escapes putField applies to a field's bytes.
enum FieldEscapes : unsigned {
  RecordEscapes = 1,    // tab, line feed, carriage return and backslash as \t \n \r \\ (labelled records)
  TerminalEscapes = 2,  // other control bytes but the line feed, and 0x7F, as \xHH (a terminal)
};

// Starts output to fd. A terminal gets each record as it ends; anything else a full buffer.
void startLinkOutput(int fd);

// True when the descriptor given to startLinkOutput is a terminal.
bool linkOutputIsTerminal();

void putBytes(const char* bytes, size_t n);
void putByte(char c);
void putText(const char* text);  // up to its first NUL, as %s ends it
void putNumber(size_t n);
void putField(const char* bytes, size_t n, unsigned escapes);

// Ends a record with its terminator byte; a terminal sees it at once.
void endRecord(char terminator);

// True once a write failed: nothing more is written, and the run should end.
bool linkOutputFailed();

// Writes what is buffered. 0, or 1 after "\nCould not write" on standard error.
int finishLinkOutput();
