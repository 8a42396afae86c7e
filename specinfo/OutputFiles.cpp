#include "specinfo/OutputFiles.h"

#include <vector>

#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "spectrum/FileAccess.h"

namespace {

// The full name of `path`, or the path itself when the system cannot say.
std::string FullName(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
  return path;
}

// One file by identity, or, for files that are not there yet, one name.
bool OneFile(const TFileIdentity& a, const std::string& nameA, const TFileIdentity& b,
             const std::string& nameB) {
  if (SameFileOrName(a, nameA.c_str(), b, nameB.c_str())) return true;
  return !a.exists && !b.exists && lstrcmpiA(FullName(nameA).c_str(), FullName(nameB).c_str()) == 0;
}

}  // namespace

std::optional<TFileClash> FindClash(const std::string (&inputs)[3], TSaveTarget* out,
                                    const std::string& html) {
  TFileIdentity identities[3];
  for (int i = 0; i < 3; ++i) identities[i] = FileIdentityOf(inputs[i].c_str());
  TFileIdentity outFile, outBackup;
  if (out) {
    NoteEntries(*out);
    outFile = out->folder.Identity(out->name, true);
    outBackup = out->folder.Identity(out->backupName, true);
    for (int i = 0; i < 3; ++i) {
      if (SameFileOrName(outFile, out->path.c_str(), identities[i], inputs[i].c_str()))
        return TFileClash{out->path, inputs[i]};
      if (SameFileOrName(outBackup, out->backupPath.c_str(), identities[i], inputs[i].c_str()))
        return TFileClash{out->backupPath, inputs[i]};
    }
    if (lstrcmpiA(out->name.c_str(), out->backupName.c_str()) == 0 ||
        SameFileOrName(outFile, out->path.c_str(), outBackup, out->backupPath.c_str()))
      return TFileClash{out->path, out->backupPath};
  }
  if (!html.empty()) {
    const TFileIdentity report = FileIdentityOf(html.c_str());
    for (int i = 0; i < 3; ++i)
      if (SameFileOrName(report, html.c_str(), identities[i], inputs[i].c_str()))
        return TFileClash{html, inputs[i]};
    if (out && OneFile(report, html, outFile, out->path)) return TFileClash{html, out->path};
    if (out && OneFile(report, html, outBackup, out->backupPath)) return TFileClash{html, out->backupPath};
  }
  return std::nullopt;
}

bool WriteReplacing(const std::string& path, const std::string& bytes) {
  TErrorOr<TSaveTarget> target = OpenSaveTarget(path.c_str());
  if (!target) {
    SetLastError(target.error());
    return false;
  }
  const TFolder& folder = target->folder;
  folder.Remove(target->newName, folder.Identity(target->newName, false));
  TErrorOr<HANDLE> created = folder.CreateNew(target->newName, target->name);
  if (!created) {
    SetLastError(created.error());
    return false;
  }
  const TFileIdentity written = IdentityOfHandle(*created);
  bool ok = WriteBytes(*created, bytes.data(), static_cast<uint32_t>(bytes.size()));
  DWORD error = GetLastError();
  if (!CloseFile(*created) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok) {
    const TStatus replaced = folder.Replace(target->newName, written, target->name);
    if (!replaced) {
      ok = false;
      error = replaced.error();
    }
  }
  if (!ok) {
    folder.Remove(target->newName, written);
    SetLastError(error);
  }
  return ok;
}
