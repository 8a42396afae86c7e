// Runs a program and plays its user: every message box the program shows is
// read, written to a file and closed, as a person at the screen would do.
//
//   boxrun [--answer ok|yes|no|cancel]... [--timeout SECONDS] BOXFILE PROGRAM [ARGUMENT]...
//
// Each box goes to BOXFILE in UTF-8 in the form the Linux build prints its
// boxes: the caption on one line, then the text and a line feed. A box is
// answered with the next --answer given, or else as the Linux build does:
// OK, or No when it has no OK button. The exit code is the program's; when
// the program does not end within the timeout (30 s by default) it is
// stopped and the exit code is 125, as for every failure of this helper.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <set>
#include <string>

namespace {

const int kHelperFailed = 125;
const int kMessageBoxText = 0xFFFF;  // the id of a message box's text control

struct Options {
  std::deque<int> answers;
  DWORD timeoutMs = 30000;
  const wchar_t* boxFile = nullptr;
  int programArg = 0;  // index of PROGRAM in argv
};

int Fail(const wchar_t* what) {
  fwprintf(stderr, L"boxrun: %ls (error %lu)\n", what, GetLastError());
  return kHelperFailed;
}

bool ParseAnswer(const wchar_t* text, int* id) {
  const struct {
    const wchar_t* name;
    int id;
  } names[] = {{L"ok", IDOK}, {L"yes", IDYES}, {L"no", IDNO}, {L"cancel", IDCANCEL}};
  for (const auto& n : names)
    if (wcscmp(text, n.name) == 0) {
      *id = n.id;
      return true;
    }
  return false;
}

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
  int i = 1;
  for (; i + 1 < argc && wcsncmp(argv[i], L"--", 2) == 0; i += 2) {
    int id = 0;
    if (wcscmp(argv[i], L"--answer") == 0 && ParseAnswer(argv[i + 1], &id))
      options->answers.push_back(id);
    else if (wcscmp(argv[i], L"--timeout") == 0)
      options->timeoutMs = static_cast<DWORD>(_wtoi(argv[i + 1])) * 1000;
    else
      return false;
  }
  if (argc - i < 2) return false;
  options->boxFile = argv[i];
  options->programArg = i + 1;
  return true;
}

// Appends `arg` to a command line so that the program's start-up code splits
// it back into the same argument.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');  // before the closing quote
  line += L'"';
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                      nullptr);
  return out;
}

std::wstring WindowText(HWND window) {
  if (!window) return std::wstring();
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int copied = GetWindowTextW(window, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

struct Search {
  DWORD processId;
  const std::set<HWND>* done;
  HWND found;
};

// Finds a shown message box (a dialog of class #32770) of the process.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window) || search->done->count(window)) return TRUE;
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (wcscmp(className, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

int DefaultAnswer(HWND box) { return GetDlgItem(box, IDOK) ? IDOK : IDNO; }

// Records one box and presses its button; true once the box has gone.
bool Answer(HWND box, Options* options, FILE* out) {
  std::string record =
      Utf8(WindowText(box)) + "\n" + Utf8(WindowText(GetDlgItem(box, kMessageBoxText))) + "\n";
  fwrite(record.data(), 1, record.size(), out);
  fflush(out);
  int answer = DefaultAnswer(box);
  if (!options->answers.empty()) {
    answer = options->answers.front();
    options->answers.pop_front();
  }
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
  for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
  return !IsWindow(box) || !IsWindowVisible(box);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fwprintf(stderr,
             L"usage: boxrun [--answer ok|yes|no|cancel]... [--timeout SECONDS] BOXFILE PROGRAM [ARG]...\n");
    return kHelperFailed;
  }
  FILE* out = _wfopen(options.boxFile, L"wb");
  if (!out) return Fail(L"cannot create the box file");

  std::wstring line;
  for (int i = options.programArg; i < argc; ++i) AppendQuoted(line, argv[i]);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[options.programArg], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    fclose(out);
    return Fail(L"cannot start the program");
  }

  std::set<HWND> done;
  ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
  int result = 0;
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, kHelperFailed);
      result = Fail(L"the program did not end in time");
      break;
    }
    Search search = {process.dwProcessId, &done, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) continue;
    done.insert(search.found);
    if (!Answer(search.found, &options, out)) {
      TerminateProcess(process.hProcess, kHelperFailed);
      result = Fail(L"a message box did not close");
      break;
    }
  }
  fclose(out);
  DWORD code = kHelperFailed;
  if (result == 0 && !GetExitCodeProcess(process.hProcess, &code)) result = Fail(L"no exit code");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result != 0 ? result : static_cast<int>(code);
}
