#include "procedure/Procedure.h"

#include <memory>
#include <new>

#include "platform/Platform.h"
#include "procedure/CallCheck.h"
#include "procedure/Combination.h"
#include "procedure/RunMessages.h"
#include "spectrum/SaveTarget.h"
#include "spectrum/Spectrum.h"

namespace {

// How long a run waits for another run on the same result to finish: a
// whole run takes a fraction of a second.
const DWORD kLockWaitMilliseconds = 3000;

// The result, opened for reading in its folder; INVALID_HANDLE_VALUE when
// it does not open (or its folder did not).
HANDLE OpenResult(const TSaveTarget* target) {
  if (!target) return INVALID_HANDLE_VALUE;
  TErrorOr<HANDLE> opened = target->folder.OpenForReading(target->name);
  return opened ? *opened : INVALID_HANDLE_VALUE;
}

// The run from the loads on, with the result's lock held.
void Run(int argc, char** argv) {
  // The result's folder is fixed first: the lock, the read of the result,
  // the checks and the save all act in that folder, whatever becomes of
  // the path meanwhile. A folder that does not open leaves the result
  // unread, which its report line tells.
  TErrorOr<TSaveTarget> target = OpenSaveTarget(argv[3]);
  TSaveTarget* where = target ? &*target : nullptr;
  TFolderLock lock;
  if (where) {
    TErrorOr<TFolderLock> taken = where->folder.Lock(where->lockName, kLockWaitMilliseconds);
    if (!taken) {
      if (taken.error() == ERROR_BUSY)
        ShowBusy(argv[3]);
      else
        ShowLockFailed(argv[3], taken.error());
      return;
    }
    lock = std::move(*taken);
  }
  std::unique_ptr<TSpectrum> back0(new TSpectrum(argv[1]));
  std::unique_ptr<TSpectrum> backAdsElem(new TSpectrum(argv[2]));
  std::unique_ptr<TSpectrum> backAdsComp(new TSpectrum());
  backAdsComp->Load(argv[3], OpenResult(where));
  const TCallCheck check =
      CheckCall(*back0, *backAdsElem, *backAdsComp, where, argv[4], argc == 6 ? argv[5] : nullptr);
  if (check.Failed()) {
    lock.Release();
    ShowReport(check);
    return;
  }
  CombineBackground(back0.get(), backAdsElem.get(), backAdsComp.get(), where, check.nAdsSample,
                    check.nAdsBgd);
}

}  // namespace

int RunProcedure(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    ShowUsage();
    return 0;
  }
  // Memory that runs out anywhere ends the run with a box; what was saved
  // by then is whole, what was not is undone.
  try {
    Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory(argv[3]);
  }
  return 0;
}
