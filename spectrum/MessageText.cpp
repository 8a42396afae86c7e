#include "spectrum/MessageText.h"

#include <cstring>

namespace {

const char kEllipsis[] = "...";
const size_t kEllipsisLength = sizeof kEllipsis - 1;
// The most texts of one message whose room is fitted; any further stay
// whole.
const size_t kMostParts = 8;

// The steps that take room from a message that would not fit: which
// pieces each cuts.
enum class TStep { Folders, OwnNames, Texts, KeptFolders, KeptOwnName };

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// What may not stand right before the "..." of a text cut after a word.
bool IsTrailingMark(char c) { return IsBlank(c) || c == ',' || c == ';' || c == ':' || c == '.' || c == '-'; }

// The length of the line ends that close `text` (`length` bytes).
size_t LineEndLength(const char* text, size_t length) {
  size_t n = 0;
  while (n < length && (text[length - 1 - n] == '\r' || text[length - 1 - n] == '\n')) ++n;
  return n;
}

// One piece of a text that fills a "%s" (the folders of a name, its own
// name, or a whole other text), and how many of its bytes the message
// shows.
struct TPiece {
  const char* text = "";
  size_t length = 0;  // whole
  TStep step = TStep::Folders;
  bool words = false;    // cut after a whole word; else in its middle
  size_t leastTail = 0;  // a middle cut keeps at least these last bytes
  size_t shown = 0;

  TPiece() = default;
  TPiece(const char* from, size_t size, TStep cutAt, bool byWords, size_t tail)
      : text(from), length(size), step(cutAt), words(byWords), leastTail(tail), shown(size) {}

  size_t LineEnd() const { return words ? LineEndLength(text, length) : 0; }
  // The shortest it may be cut to: "..." with the bytes a cut keeps.
  size_t Least() const {
    const size_t least = kEllipsisLength + (words ? LineEnd() : leastTail);
    return least < length ? least : length;
  }
  // Of a text cut after a word to at most `room` bytes: how many bytes come
  // before the "...".
  size_t WordsKept(size_t room) const {
    const size_t end = LineEnd();
    if (room < kEllipsisLength + end) return 0;
    size_t keep = room - kEllipsisLength - end;
    while (keep > 0 && !IsBlank(text[keep])) --keep;
    while (keep > 0 && IsTrailingMark(text[keep - 1])) --keep;
    return keep;
  }
  // Shows at most `room` bytes of it: all when they fit, else cut.
  void CutTo(size_t room) {
    if (room >= length) {
      shown = length;
    } else if (room <= Least()) {
      shown = Least();
    } else {
      shown = words ? WordsKept(room) + kEllipsisLength + LineEnd() : room;
    }
  }
};

// A text that fills a "%s", in two pieces: a name's folders (up to its last
// separator) and its own name; any other text is one piece.
struct TFitted {
  TPiece folders;
  TPiece own;
};

TFitted Split(const TMessagePart& part) {
  const char* text = part.text ? part.text : "";
  const size_t length = strlen(text);
  TFitted fitted;
  if (!part.isName) {
    fitted.own = TPiece(text, length, TStep::Texts, true, 0);
    return fitted;
  }
  size_t ownStart = length;
  while (ownStart > 0 && !IsSeparator(text[ownStart - 1])) --ownStart;
  fitted.folders = TPiece(text, ownStart, part.isKept ? TStep::KeptFolders : TStep::Folders, false, 1);
  fitted.own = TPiece(text + ownStart, length - ownStart, part.isKept ? TStep::KeptOwnName : TStep::OwnNames,
                      false, 0);
  return fitted;
}

// The pieces of one message, and the room they have beside the format's
// own words.
class TFitting {
 public:
  TFitting(TPiece* const* pieces, size_t count, size_t fixed, size_t limit)
      : pieces_(pieces), count_(count), fixed_(fixed), limit_(limit) {}

  bool Fits() const { return Total() <= limit_; }
  // Whether the message would fit with the pieces of `step` cut as short as
  // they may be.
  bool FitsWith(TStep step) const { return Total() - Shown(step) + Least(step) <= limit_; }
  // When the message does not fit, cuts the pieces of `step` to the room
  // the rest leaves them.
  void Cut(TStep step) {
    if (Fits()) return;
    const size_t others = Total() - Shown(step);
    Share(step, limit_ > others ? limit_ - others : 0);
  }

 private:
  size_t Total() const {
    size_t sum = fixed_;
    for (size_t i = 0; i < count_; ++i) sum += pieces_[i]->shown;
    return sum;
  }
  size_t Shown(TStep step) const {
    size_t sum = 0;
    for (size_t i = 0; i < count_; ++i)
      if (pieces_[i]->step == step) sum += pieces_[i]->shown;
    return sum;
  }
  size_t Least(TStep step) const {
    size_t sum = 0;
    for (size_t i = 0; i < count_; ++i)
      if (pieces_[i]->step == step) sum += pieces_[i]->Least();
    return sum;
  }

  // Cuts the pieces of `step` so that together they take at most `room`
  // bytes. The room above their least lengths is shared evenly: a piece
  // that needs less than an even share stays whole and leaves the rest to
  // the longer ones, which are cut to the share.
  void Share(TStep step, size_t room) {
    size_t extra[2 * kMostParts] = {};
    bool open[2 * kMostParts] = {};
    size_t nOpen = 0;
    for (size_t i = 0; i < count_; ++i) {
      if (pieces_[i]->step != step) continue;
      extra[i] = pieces_[i]->shown - pieces_[i]->Least();
      open[i] = true;
      ++nOpen;
    }
    const size_t least = Least(step);
    size_t spare = room > least ? room - least : 0;
    while (nOpen > 0) {
      const size_t share = spare / nOpen;
      bool settled = false;
      for (size_t i = 0; i < count_; ++i) {
        if (open[i] && extra[i] <= share) {
          open[i] = false;
          spare -= extra[i];
          --nOpen;
          settled = true;
        }
      }
      if (settled) continue;
      for (size_t i = 0; i < count_; ++i)
        if (open[i]) extra[i] = share;
      break;
    }
    for (size_t i = 0; i < count_; ++i)
      if (pieces_[i]->step == step) pieces_[i]->CutTo(pieces_[i]->Least() + extra[i]);
  }

  TPiece* const* pieces_;
  size_t count_;
  size_t fixed_;
  size_t limit_;
};

// Writes at most what is left of `size` bytes (one kept for the NUL).
class TWriter {
 public:
  TWriter(char* message, size_t size) : message_(message), size_(size) {}

  void Put(const char* text, size_t length) {
    const size_t n = length < size_ - 1 - at_ ? length : size_ - 1 - at_;
    memcpy(message_ + at_, text, n);
    at_ += n;
  }
  void Put(const TPiece& piece) {
    if (piece.shown == piece.length) {
      Put(piece.text, piece.length);
    } else if (piece.words) {
      const size_t end = piece.LineEnd();
      Put(piece.text, piece.shown - kEllipsisLength - end);
      Put(kEllipsis, kEllipsisLength);
      Put(piece.text + piece.length - end, end);
    } else {
      const size_t keep = piece.shown - kEllipsisLength;
      const size_t tail = keep / 2 > piece.leastTail ? keep / 2 : piece.leastTail;
      Put(piece.text, keep - tail);
      Put(kEllipsis, kEllipsisLength);
      Put(piece.text + piece.length - tail, tail);
    }
  }
  void End() { message_[at_] = '\0'; }

 private:
  char* message_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

void FormatMessageText(char* message, size_t size, const char* format,
                       std::initializer_list<TMessagePart> parts) {
  if (size == 0) return;
  const TMessagePart* part = parts.begin();
  const size_t count = parts.size();
  const size_t nFitted = count < kMostParts ? count : kMostParts;
  TFitted fitted[kMostParts];
  TPiece* pieces[2 * kMostParts];
  for (size_t i = 0; i < nFitted; ++i) {
    fitted[i] = Split(part[i]);
    pieces[2 * i] = &fitted[i].folders;
    pieces[2 * i + 1] = &fitted[i].own;
  }
  const size_t nPieces = 2 * nFitted;

  // The format's own words and the texts that are not fitted.
  size_t fixed = 0, next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < count) {
      if (next >= nFitted && part[next].text) fixed += strlen(part[next].text);
      ++next;
      ++p;
    } else {
      ++fixed;
    }
  }
  TFitting fitting(pieces, nPieces, fixed, size - 1);
  fitting.Cut(TStep::Folders);
  // The other texts are cut only where that alone makes the message fit:
  // a name that has to be cut all the same is cut first, and they stay
  // whole.
  for (TStep step : {TStep::OwnNames, TStep::KeptFolders, TStep::KeptOwnName}) {
    if (fitting.FitsWith(TStep::Texts)) break;
    fitting.Cut(step);
  }
  fitting.Cut(TStep::Texts);

  TWriter writer(message, size);
  next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < count) {
      if (next < nFitted) {
        writer.Put(fitted[next].folders);
        writer.Put(fitted[next].own);
      } else if (part[next].text) {
        writer.Put(part[next].text, strlen(part[next].text));
      }
      ++next;
      ++p;
    } else {
      writer.Put(p, 1);
    }
  }
  writer.End();
}

void FitText(char* field, size_t size, const char* text) {
  if (size == 0) return;
  TPiece piece(text ? text : "", text ? strlen(text) : 0, TStep::Texts, true, 0);
  piece.CutTo(size - 1);
  TWriter writer(field, size);
  writer.Put(piece);
  writer.End();
}
