#include "links/markup/byte_class.h"
#include "links/markup/declaration.h"
#include "links/markup/markup.h"

namespace {

enum DeclState {
  DeclBetween,
  DeclWord,
  DeclDashOne,
  DeclDashTwo,
  DeclComment,
  DeclCloseOne,
  DeclCloseTwo,
  DeclQuoteOpen,
  DeclQuoted,
  DeclQuoteClose,
};

// Meeting an earlier reading in the same state means failing as it did. Marks are set
// tentatively: a declaration that succeeds moves the search past every mark it set.
bool metEarlierReading(PositionMarks* marks, const char* p, unsigned state, const char* bang) {
  if (!marks) return false;
  if (hasMark(marks, p, state)) return true;
  setMark(marks, p, state, bang);
  return false;
}

}  // namespace

// States, one byte looked at a time ("take" moves on, "stay" does not):
//   Between:  tab/LF/CR/space take; quote -> QuoteOpen; "-" -> DashOne; ">" success;
//             other name byte -> Word; anything else fails.
//   Word:     "-" -> DashOne; other name byte take; else -> Between.
//   DashOne:  take -> DashTwo.   DashTwo: "-" take -> Comment, else fail.
//   Comment:  "-" -> CloseOne, else take.   CloseOne: take -> CloseTwo.
//   CloseTwo: "-" take -> Between, else -> Comment.
//   QuoteOpen: remember the quote, take -> Quoted.   Quoted: the quote -> QuoteClose, else take.
//   QuoteClose: take -> Between.
// The document's last byte is never looked at: reaching it fails the declaration.
const char* readDeclaration(DeclarationReading* reading, const char* end, bool final, PositionMarks* marks) {
  const char* const bang = reading->bang;
  const char* const failed = bang + 1;
  const char* p = reading->at;
  DeclState state = static_cast<DeclState>(reading->state);
  char quote = reading->quote;
  for (;;) {
    if (end - p <= 1) {
      if (final) return failed;
      *reading = DeclarationReading{bang, p, state, quote};
      return nullptr;
    }
    const char c = *p;
    switch (state) {
      case DeclBetween:
        if (metEarlierReading(marks, p, MarkBetween, bang)) return failed;
        if (hasClass(c, DeclSpaceByte)) {
          ++p;
        } else if (c == '"' || c == '\'') {
          state = DeclQuoteOpen;
        } else if (c == '-') {
          state = DeclDashOne;
        } else if (c == '>') {
          return p + 1;
        } else if (hasClass(c, NameByte)) {
          state = DeclWord;
        } else {
          return failed;
        }
        break;
      case DeclWord:
        if (metEarlierReading(marks, p, MarkWord, bang)) return failed;
        if (c == '-') {
          state = DeclDashOne;
        } else if (hasClass(c, NameByte)) {
          ++p;
        } else {
          state = DeclBetween;
        }
        break;
      case DeclDashOne:
        ++p;
        state = DeclDashTwo;
        break;
      case DeclDashTwo:
        if (c != '-') return failed;
        ++p;
        state = DeclComment;
        break;
      case DeclComment:
        if (c == '-') {
          state = DeclCloseOne;
        } else {
          ++p;
        }
        break;
      case DeclCloseOne:
        ++p;
        state = DeclCloseTwo;
        break;
      case DeclCloseTwo:
        if (c == '-') {
          ++p;
          state = DeclBetween;
        } else {
          state = DeclComment;
        }
        break;
      case DeclQuoteOpen:
        quote = c;
        ++p;
        state = DeclQuoted;
        break;
      case DeclQuoted:
        if (c == quote) {
          state = DeclQuoteClose;
        } else {
          ++p;
        }
        break;
      case DeclQuoteClose:
        ++p;
        state = DeclBetween;
        break;
    }
  }
}

const char* skipDeclaration(const char* bang, const char* end) {
  DeclarationReading reading = startDeclaration(bang);
  return readDeclaration(&reading, end, true, nullptr);
}
