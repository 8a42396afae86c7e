// The whole procedure, in-process, on three arbitrary files in a fresh
// folder, with the paths, counts, attributes and one failing file call that
// the input chooses (see ProcedureInput.h).
//
// Rules checked after every run, besides no crash, leak, hang or undefined
// behaviour: the result is 0; Back0 and BackAdsElem are unchanged on disk;
// the result file holds its old bytes, or else they are under its ".BAK"
// name; a run that showed no box wrote a result that loads, with the old
// one kept; no file is left open.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "ProcedureInput.h"
#include "platform/unix/TestHooks.h"
#include "procedure/Procedure.h"
#include "spectrum/Spectrum.h"
#include "support/SyscallFaults.h"

namespace {

// The errors a failing system call gives: a refusal, a file that seems to
// be gone, a full disk, another program holding the file.
const int kFaultErrors[4] = {EACCES, ENOENT, ENOSPC, EBUSY};

std::string Contents(const std::string& path) {
  std::string bytes;
  return fuzz::Fetch(path, &bytes) ? bytes : std::string("(no file)");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform_hooks::RecordBoxes(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ProcedureInput input = DecodeProcedureInput(std::string(reinterpret_cast<const char*>(data), size));
  const std::string& dir = fuzz::FreshFolder();
  fuzz::MakeFolder(dir + "/Elements");
  fuzz::MakeFolder(dir + "/Comp");
  std::string paths[3] = {dir + "/BACK0.SPE", dir + "/Elements/BACKADS.SPE", dir + "/Comp/BACKADS.SPE"};
  switch (input.options & OPT_SAME_MASK) {
    case OPT_COMP_AS_BACK0: paths[0] = paths[2]; break;
    case OPT_COMP_AS_ELEM: paths[1] = paths[2]; break;
    case OPT_BACK0_AS_ELEM: paths[1] = paths[0]; break;
    default: break;
  }
  // A path given twice holds the file of its later position.
  for (int i = 0; i < 3; ++i) fuzz::Store(paths[i], input.files[i]);
  const std::string& result = paths[2];
  const std::string backup = dir + "/Comp/BACKADS.BAK";
  if (input.options & OPT_OLD_BACKUP) {
    fuzz::Store(backup, "an older backup");
    fuzz::MakeReadOnly(backup);
  }
  if (input.options & OPT_RESULT_READ_ONLY) fuzz::MakeReadOnly(result);
  std::string before[3];
  for (int i = 0; i < 3; ++i) before[i] = Contents(paths[i]);

  std::vector<std::string> args = {"fonsub", paths[0], paths[1], paths[2], std::to_string(input.nAdsSample)};
  if (input.options & OPT_FIFTH) args.push_back(std::to_string(input.nAdsBgd));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  const int descriptors = fuzz::OpenDescriptors();
  if (input.failingCall != 0) {
    test_faults::SyscallFault fault;
    fault.nth = input.failingCall;
    fault.kind = (input.options & OPT_SHORT_TRANSFER) ? test_faults::SyscallFaultKind::PartialTransfer
                                                      : test_faults::SyscallFaultKind::Error;
    fault.error = kFaultErrors[(input.options >> OPT_ERROR_SHIFT) & 3];
    test_faults::ArmSyscallFault(fault);
  }
  const int exitCode = RunProcedure(static_cast<int>(args.size()), argv.data());
  test_faults::DisarmSyscallFault();
  const bool silent = platform_hooks::TakeBoxes().empty();

  if (exitCode != 0) fuzz::Fail("exit code %d", exitCode);
  if (fuzz::OpenDescriptors() != descriptors) fuzz::Fail("a file was left open");
  for (int i = 0; i < 2; ++i)
    if (paths[i] != result && Contents(paths[i]) != before[i]) fuzz::Fail("input %d changed", i + 1);
  const std::string now = Contents(result);
  const bool kept = Contents(backup) == before[2];
  if (now != before[2] && !kept) fuzz::Fail("the previous result is lost");
  if (silent) {
    TSpectrum written(result.c_str());
    if (!written.IsValid() || !kept) fuzz::Fail("a result not written passed for success");
  }
  return 0;
}
