/*
 * Finds whether a file about to be written would hit an input or another output, and writes files
 * by replacement. FindClash judges the result first, then its backup, then the page, and returns
 * the first match. WriteReplacing completes and closes the new content under its own name before
 * that takes the target's name, so a failed write leaves the old entry in place.
 */
#include "specinfo/OutputFiles.h"

#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "spectrum/FileAccess.h"

namespace {

// One file by identity, or, for files that are not there yet, one name.
bool OneFile(const TFileIdentity& a, const std::string& nameA, const TFileIdentity& b,
             const std::string& nameB) {
  if (SameFileOrName(a, nameA.c_str(), b, nameB.c_str())) return true;
  // Names decide only when neither file exists; they are compared in full form and without regard
  // to case, or as given where no full name can be had.
  if (a.exists || b.exists) return false;
  const std::string fullA = FullName(nameA.c_str()), fullB = FullName(nameB.c_str());
  return lstrcmpiA((fullA.empty() ? nameA : fullA).c_str(), (fullB.empty() ? nameB : fullB).c_str()) == 0;
}

}  // namespace

std::optional<TFileClash> FindClash(const std::string (&inputs)[3], TSaveTarget* out,
                                    const std::string& html) {
  const char* names[3] = {inputs[0].c_str(), inputs[1].c_str(), inputs[2].c_str()};
  TTargetClashes clashes;
  if (out) {
    NoteEntries(*out);
    clashes = CheckTarget(*out, names, 3);
    for (int i = 0; i < 3; ++i) {
      // Bit i of each mask stands for inputs[i]: a mask of 4 names the third file.
      if (clashes.resultIs & (1u << i)) return TFileClash{out->path, inputs[i]};
      if (clashes.backupIs & (1u << i)) return TFileClash{out->backupPath, inputs[i]};
    }
    if (clashes.isOwnBackup) return TFileClash{out->path, out->backupPath};
  }
  if (!html.empty()) {
    const TFileIdentity report = FileIdentityOf(html.c_str());
    for (int i = 0; i < 3; ++i)
      if (SameFileOrName(report, html.c_str(), FileIdentityOf(names[i]), names[i]))
        return TFileClash{html, inputs[i]};
    if (out && OneFile(report, html, clashes.result, out->path)) return TFileClash{html, out->path};
    if (out && OneFile(report, html, clashes.backup, out->backupPath))
      return TFileClash{html, out->backupPath};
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
  TErrorOr<HANDLE> created = CreateNewContent(*target);
  if (!created) {
    SetLastError(created.error());
    return false;
  }
  const TFileIdentity written = IdentityOfHandle(*created);
  bool ok = WriteBytes(*created, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Taken before CloseFile, which may overwrite the last error.
  DWORD error = GetLastError();
  // The handle is closed whether or not the write succeeded; a failed close counts only after a
  // good write, so the first error is the one reported.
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
    // Set after Remove, whose own calls could change the last error the caller reads.
    SetLastError(error);
  }
  return ok;
}
