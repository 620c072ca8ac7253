// Everything qvlinks writes to standard output: one buffer and one error state. Every write
// ends at a record's end: on a terminal each record as it ends, on a pipe or socket at most
// PIPE_BUF bytes of whole records, anywhere else a full buffer's whole records.
#pragma once

#include <cstddef>

// Escapes putField applies to a field's bytes.
enum FieldEscapes : unsigned {
  RecordEscapes = 1,    // tab, line feed, carriage return and backslash as \t \n \r \\ (labelled records)
  TerminalEscapes = 2,  // other control bytes but the line feed, and 0x7F, as \xHH (a terminal)
};

// Starts output to fd, cut into writes by what fd is.
void startLinkOutput(int fd);

// True when the descriptor given to startLinkOutput is a terminal.
bool linkOutputIsTerminal();

// The bytes given to putBytes, putText and putField must stay as they are until the record
// ends: a long piece is written from where it lies, not copied.
void putBytes(const char* bytes, size_t n);
void putByte(char c);
void putText(const char* text);  // up to its first NUL, as %s ends it
void putNumber(size_t n);
void putField(const char* bytes, size_t n, unsigned escapes);

// Ends a record with its terminator byte: a write may end here. A terminal sees it at once.
void endRecord(char terminator);

// putBytes of head, putBytes of tail, then endRecord: the end of a record in one call, the
// buffer's room looked at once where it has room for all of it.
void putRecordEnd(const char* head, size_t headLength, const char* tail, size_t tailLength, char terminator);

// True once a write failed: nothing more is written, and the run should end.
bool linkOutputFailed();

// Writes what is buffered. 0, or 1 after "\nCould not write" on standard error.
int finishLinkOutput();
