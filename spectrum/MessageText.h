// Composing the texts of message boxes into fixed buffers.
#pragma once

#include <cstddef>
#include <initializer_list>

// The field the system's answer to an error is read into: 79 characters
// and the NUL, enough for its short texts.
const size_t SYSTEM_TEXT_SIZE = 80;
// The messages of the file helpers: 255 characters and the NUL, room for a
// name of 135 characters beside the longest system text.
const size_t FILE_MESSAGE_SIZE = 256;

// One text that fills a "%s" of a message: a file name may be cut to make
// the message fit; any other text (the system's answer) stays whole.
struct TMessagePart {
  const char* text;
  bool isName;
};

// Fills `format`, whose only conversions are "%s", with `parts` in their
// order into `message` (`size` bytes with the NUL). When the whole would not
// fit, the names are cut, each to an even share of the room the words of the
// format and the other texts leave, so those stay whole. Nothing is written
// past `size`.
void FormatMessageText(char* message, size_t size, const char* format,
                       std::initializer_list<TMessagePart> parts);
