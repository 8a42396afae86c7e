// Message boxes, the active window and the cursor.
//
// A box is written to standard error, in UTF-8: its caption on one line,
// then its text and a line feed; a CR LF in the text is a line feed there. It answers at once, as a user who
// presses the default button would: OK, or No for a Yes/No box.
#include <cstdio>
#include <deque>

#include "platform/unix/Internal.h"

namespace {

// The cursors are told apart by their addresses only.
char arrowCursor, waitCursor;

HCURSOR Arrow() { return reinterpret_cast<HCURSOR>(&arrowCursor); }

struct UiState {
  bool recording = false;
  std::vector<platform_hooks::Box> boxes;
  std::deque<int> answers;
  HCURSOR cursor = Arrow();
};

UiState& State() {
  static UiState state;
  return state;
}

int DefaultAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  UiState& state = State();
  if (!caption) caption = "Ошибка";
  if (!text) text = "";
  if (state.recording)
    state.boxes.push_back({owner, caption, text, type});
  else
    fprintf(stderr, "%s\n%s\n", platform_unix::TerminalText(caption).c_str(),
            platform_unix::TerminalText(text).c_str());
  if (state.answers.empty()) return DefaultAnswer(type);
  int answer = state.answers.front();
  state.answers.pop_front();
  return answer;
}

HWND GetActiveWindow() { return nullptr; }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance) return nullptr;
  if (name == IDC_WAIT) return reinterpret_cast<HCURSOR>(&waitCursor);
  if (name == IDC_ARROW) return Arrow();
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = State().cursor;
  State().cursor = cursor;
  return previous;
}

namespace platform_hooks {

void RecordBoxes(bool on) { State().recording = on; }

std::vector<Box> TakeBoxes() {
  std::vector<Box> boxes;
  boxes.swap(State().boxes);
  return boxes;
}

void QueueBoxAnswer(int answer) { State().answers.push_back(answer); }

HCURSOR CurrentCursor() { return State().cursor; }

void ResetHooks() {
  State() = UiState{};
  RestoreSyscalls();
}

}  // namespace platform_hooks
