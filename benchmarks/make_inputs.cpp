// Writes one made-up input set of the procedure (see SyntheticInputs.h):
//
//   make_inputs KIND CHANNELS FOLDER   writes FOLDER/BACK0.SPE,
//                                       FOLDER/Elements/BACKADS.SPE and
//                                       FOLDER/Comp/BACKADS.SPE
//
// KIND is linear, wide, quadratic or correction. Every run writes the same
// bytes for the same arguments.
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchmarks/SyntheticInputs.h"

namespace {

// Matches the whole name, case included; *kind is left unset when nothing matches, so callers must
// test the result first.
bool ParseKind(const char* name, TSyntheticKind* kind) {
  const struct {
    const char* name;
    TSyntheticKind kind;
  } kinds[] = {{"linear", TSyntheticKind::Linear},
               {"wide", TSyntheticKind::Wide},
               {"quadratic", TSyntheticKind::Quadratic},
               {"correction", TSyntheticKind::Correction}};
  for (const auto& entry : kinds) {
    if (strcmp(name, entry.name) == 0) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; buffered
  // bytes may also fail to reach the file only at this point.
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  TSyntheticKind kind;
  // Text without a leading number gives 0, which the range test below rejects together with a
  // wrong argument count.
  const long channels = argc == 4 ? strtol(argv[2], nullptr, 10) : 0;
  if (argc != 4 || !ParseKind(argv[1], &kind) || channels < 1 || channels > MAX_CHANNELS) {
    fprintf(stderr, "usage: make_inputs linear|wide|quadratic|correction CHANNELS FOLDER\n");
    return 2;
  }
  const int32_t n = static_cast<int32_t>(channels);
  const std::string folder = argv[3];
  // mkdir makes one level at a time, so the parent goes first. A folder that exists already makes
  // the call fail without harm; one that could not be made shows up when WriteFile fails.
  mkdir(folder.c_str(), 0777);
  mkdir((folder + "/Elements").c_str(), 0777);
  mkdir((folder + "/Comp").c_str(), 0777);
  const char* const names[3] = {"/BACK0.SPE", "/Elements/BACKADS.SPE", "/Comp/BACKADS.SPE"};
  for (int which = 0; which < 3; ++which) {
    if (!WriteFile(folder + names[which], SyntheticFile(kind, which, n))) {
      perror(("make_inputs: " + folder + names[which]).c_str());
      return 1;
    }
  }
  return 0;
}
