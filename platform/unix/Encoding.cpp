// Windows-1251, the code page of every text inside the program, and UTF-8,
// the encoding of names, arguments and the terminal on Linux, by the C
// library's converter.
//
// Every conversion round-trips: a character goes over only when it comes
// back as itself. The library's converter drops some characters without a
// word (the Unicode tag characters, for one), which would turn a name into
// another; each character is therefore converted on its own and checked,
// and one that does not come back whole becomes '?', which no file name
// may hold.
#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/Console.h"
#include "platform/unix/Internal.h"

namespace {

// The byte the code page leaves unassigned passes through as the code point
// of the same number, as the system's own conversion does.
const unsigned char kUnassigned = 0x98;
const char kUnassignedUtf8[] = "\xC2\x98";

class TConverter {
 public:
  TConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~TConverter() {
    if (ok()) iconv_close(cd_);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // `text` converted whole; false when any of it has no form in the target.
  bool Convert(const char* text, size_t length, std::string* out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    char buffer[64];
    out->clear();
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out->append(buffer, outPtr);
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// The length of the UTF-8 sequence that starts at `text`, given `left`
// bytes; 0 when it is not a well-formed sequence.
size_t SequenceLength(const unsigned char* text, size_t left) {
  const unsigned char lead = text[0];
  size_t length = lead < 0x80             ? 1
                  : (lead & 0xE0) == 0xC0 ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (length == 0 || length > left) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((text[i] & 0xC0) != 0x80) return 0;
  return length;
}

// The bytes after a lead byte that is not the start of a sequence, or of a
// sequence cut short: the continuation bytes that follow it.
size_t MalformedLength(const unsigned char* text, size_t left) {
  size_t used = 1;
  while (used < left && (text[used] & 0xC0) == 0x80) ++used;
  return used;
}

}  // namespace

// Every byte but the unassigned one has its character: the runs between
// those are converted whole.
std::string Utf8FromCp1251(const std::string& text) {
  TConverter toUtf8("UTF-8", "CP1251");
  std::string out, run;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(static_cast<char>(kUnassigned), at);
    if (end == std::string::npos) end = text.size();
    if (!toUtf8.ok() || !toUtf8.Convert(text.data() + at, end - at, &run)) run.assign(end - at, '?');
    out += run;
    if (end < text.size()) out += kUnassignedUtf8;
    at = end + 1;
  }
  return out;
}

namespace platform_unix {

std::string Cp1251FromUtf8(const std::string& text) {
  TConverter toCp1251("CP1251", "UTF-8");
  TConverter back("UTF-8", "CP1251");
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string out, one, again;
  size_t at = 0;
  while (at < text.size()) {
    if (bytes[at] < 0x80) {
      out += text[at++];
      continue;
    }
    const size_t length = SequenceLength(bytes + at, text.size() - at);
    if (length == 0) {
      out += '?';
      at += MalformedLength(bytes + at, text.size() - at);
      continue;
    }
    const std::string sequence = text.substr(at, length);
    at += length;
    if (sequence == kUnassignedUtf8) {
      out += static_cast<char>(kUnassigned);
    } else if (toCp1251.ok() && back.ok() && toCp1251.Convert(sequence.data(), length, &one) &&
               one.size() == 1 && back.Convert(one.data(), 1, &again) && again == sequence) {
      out += one;
    } else {
      out += '?';
    }
  }
  return out;
}

std::string TerminalText(const char* text) {
  std::string out = Utf8FromCp1251(text ? text : "");
  for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) out.erase(at, 1);
  return out;
}

bool FileSystemName(LPCSTR name, std::string* path) {
  if (strpbrk(name, "?*")) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The system's calls throw nothing: memory that runs out fails the call.
  try {
    *path = Utf8FromCp1251(name);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

}  // namespace platform_unix
