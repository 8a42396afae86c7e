// Composing the texts of message boxes into fixed buffers.
#pragma once

#include <cstddef>
#include <initializer_list>

// The field the system's answer to an error is kept in: as much room as
// the messages of the file helpers have, 255 characters and the NUL.
const size_t SYSTEM_TEXT_SIZE = 256;
// The messages of the file helpers: 255 characters and the NUL.
const size_t FILE_MESSAGE_SIZE = 256;

// One text that fills a "%s" of a message: a file name (`isName`), which
// may be cut to make the message fit, or another text (the system's
// answer), which is cut only when the names cannot give enough. `isKept`
// marks the name of the file that holds the previous content of a result:
// the one name the user must find, cut only when nothing else can give.
struct TMessagePart {
  const char* text;
  bool isName;
  bool isKept = false;
};

// Fills `format`, whose only conversions are "%s", with `parts` in their
// order into `message` (`size` bytes with the NUL). When the whole would not
// fit, room is taken, until it fits, from:
//   1. the folders of the names but the kept one, cut in their middle to
//      "...", the last separator kept ("C:\DATA\...\COMP\BACKADS.SPE");
//   2. the files' own names but the kept one, cut in their middle;
//   3. the folders of the kept name, then its own name.
// The other texts are cut, after a whole word with "..." (their line ends
// kept), only once the folders of step 1 are cut and where that alone
// makes the message fit: a name that has to be cut all the same is cut
// first, and they stay whole. The texts cut at one step share the room
// left to them evenly: a text shorter than its share stays whole. Texts
// past the eighth are never cut. Nothing is written past `size`.
void FormatMessageText(char* message, size_t size, const char* format,
                       std::initializer_list<TMessagePart> parts);

// Copies `text` into `field` (`size` bytes with the NUL): whole when it
// fits, else cut after its last whole word that leaves room for "..." and
// for the line ends that close it, which it keeps.
void FitText(char* field, size_t size, const char* text);
