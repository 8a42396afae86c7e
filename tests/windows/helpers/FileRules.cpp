// Checks on the real Win32 file calls the rules that the program relies on
// and that the Linux stand-in imitates: a read-only file is not opened for
// writing, re-created or deleted; MoveFileA does not replace an existing
// file and the attributes travel with a moved file; a hidden file is
// re-created only as hidden; a missing file and a missing folder give their
// own errors.
//
//   file_rules [--wine] FOLDER
//
// FOLDER is an empty scratch folder. Prints one line per check and ends with
// 1 when any failed. Run it as a user without administrator rights: wine
// run by root lets CREATE_ALWAYS replace a read-only file. With --wine, the
// one rule wine 8 does not keep (CREATE_ALWAYS without the hidden attribute
// replaces a hidden file) is still checked and shown, but not counted.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string folder;
bool underWine = false;
int failures = 0;

std::string PathOf(const char* name) { return folder + "\\" + name; }

// `counted` false: a rule the system at hand is known not to keep.
void Check(bool ok, const char* rule, const char* what, bool counted = true) {
  printf("%s %s: %s\n", ok ? "ok  " : counted ? "FAIL" : "note", rule, what);
  if (!ok && counted) ++failures;
}

// A failed call with the expected error code.
void CheckError(bool failed, DWORD expected, const char* rule, const char* what, bool counted = true) {
  DWORD error = GetLastError();
  char line[200];
  snprintf(line, sizeof line, "%s fails with %lu (got %s, %lu)", what, expected,
           failed ? "failure" : "success", error);
  Check(failed && error == expected, rule, line, counted);
}

HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD attributes = 0) {
  SetLastError(0);
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     attributes, nullptr);
}

// Whether an open was refused; a handle that opened after all is closed,
// keeping the error code the open left.
bool Refused(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return true;
  DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return false;
}

bool Write(const std::string& path, const char* text) {
  HANDLE file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  return CloseHandle(file) && ok && written == strlen(text);
}

std::string Read(const std::string& path) {
  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return "<no file>";
  char buffer[64] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

void ReadOnlyFile() {
  const char* rule = "read-only file";
  std::string path = PathOf("ro.spe");
  Check(Write(path, "keep") && SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY), rule, "made");
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  CheckError(Refused(file), ERROR_ACCESS_DENIED, rule, "opening for writing");
  file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  CheckError(Refused(file), ERROR_ACCESS_DENIED, rule, "re-creating");
  file = Open(path, GENERIC_READ, CREATE_ALWAYS);
  CheckError(Refused(file), ERROR_ACCESS_DENIED, rule, "re-creating for reading");
  SetLastError(0);
  CheckError(!DeleteFileA(path.c_str()), ERROR_ACCESS_DENIED, rule, "deleting");
  Check(Read(path) == "keep", rule, "contents kept and readable");
}

void MoveOntoExistingName() {
  const char* rule = "MoveFileA";
  std::string from = PathOf("a.spe"), to = PathOf("a.bak");
  Check(Write(from, "new") && Write(to, "old"), rule, "files made");
  SetLastError(0);
  CheckError(!MoveFileA(from.c_str(), to.c_str()), ERROR_ALREADY_EXISTS, rule,
             "moving onto an existing name");
  Check(Read(from) == "new" && Read(to) == "old", rule, "both files unchanged");

  Check(DeleteFileA(to.c_str()) && SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_READONLY), rule,
        "read-only source made");
  Check(MoveFileA(from.c_str(), to.c_str()) != FALSE, rule, "moving a read-only file to a free name");
  DWORD attributes = GetFileAttributesA(to.c_str());
  Check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY), rule,
        "the moved file is still read-only");
  Check(Read(to) == "new" && GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES, rule,
        "contents moved, old name free");
  SetLastError(0);
  CheckError(!MoveFileA(PathOf("missing").c_str(), PathOf("other").c_str()), ERROR_FILE_NOT_FOUND, rule,
             "moving a missing file");
}

void HiddenFile() {
  const char* rule = "hidden file";
  std::string path = PathOf("h.spe");
  Check(Write(path, "old") && SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN), rule, "made");
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  CheckError(Refused(file), ERROR_ACCESS_DENIED, rule, "re-creating without the attribute", !underWine);
  file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  Check(file != INVALID_HANDLE_VALUE && CloseHandle(file), rule, "re-creating as hidden");
  Check(Read(path).empty(), rule, "re-created empty");
}

void CreatedReadOnly() {
  const char* rule = "created read-only";
  std::string path = PathOf("new.spe");
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY);
  DWORD written = 0;
  Check(file != INVALID_HANDLE_VALUE && WriteFile(file, "abc", 3, &written, nullptr) && written == 3, rule,
        "the creating handle writes");
  Check(file != INVALID_HANDLE_VALUE && CloseHandle(file), rule, "closed");
  Check(Read(path) == "abc" && (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY), rule,
        "contents written, file read-only");
}

void MissingFileAndFolder() {
  const char* rule = "missing names";
  HANDLE file = Open(PathOf("none.spe"), GENERIC_READ, OPEN_EXISTING);
  CheckError(Refused(file), ERROR_FILE_NOT_FOUND, rule, "opening a missing file");
  file = Open(PathOf("none\\x.spe"), GENERIC_READ, OPEN_EXISTING);
  CheckError(Refused(file), ERROR_PATH_NOT_FOUND, rule, "opening in a missing folder");
  file = Open(PathOf("none\\x.spe"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  CheckError(Refused(file), ERROR_PATH_NOT_FOUND, rule, "creating in a missing folder");
  file = Open(folder, GENERIC_READ, OPEN_EXISTING);
  CheckError(Refused(file), ERROR_ACCESS_DENIED, rule, "opening a folder");
}

void DeleteOnClose() {
  const char* rule = "delete on close";
  std::string path = PathOf("tmp.spe");
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  Check(file != INVALID_HANDLE_VALUE && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, rule,
        "exists while open");
  Check(CloseHandle(file) && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES, rule,
        "gone once closed");
}

}  // namespace

int main(int argc, char** argv) {
  underWine = argc == 3 && strcmp(argv[1], "--wine") == 0;
  if (argc != 2 + underWine) {
    fprintf(stderr, "usage: file_rules [--wine] FOLDER\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  folder = argv[argc - 1];
  ReadOnlyFile();
  MoveOntoExistingName();
  HiddenFile();
  CreatedReadOnly();
  MissingFileAndFolder();
  DeleteOnClose();
  printf("%d failed\n", failures);
  return failures ? 1 : 0;
}
