#!/usr/bin/env bash
# Runs the wine tests' cases with the 32-bit programs that are shipped,
# fonsub.exe and specinfo.exe built by tools/windows.sh as the release
# builds them, in an emulated 32-bit PC: Debian 12 for i386 with the 32-bit
# wine, under qemu-system-i386 (software emulation; the kernels of these
# machines cannot run 32-bit code, so wine64 cannot either).
#
# 1. The guest's disk is built once from Debian's packages
#    (tests/windows/guest/image/build.sh) and kept outside the clone, in
#    $FONSUB_GUEST_CACHE or else ~/.cache/fonsub/win32-guest (XDG_CACHE_HOME
#    is honoured), so that a later clone on the same machine, as CI makes,
#    finds it; it is built again when a file of tests/windows/guest/image
#    changes (their SHA-256 is kept beside it).
# 2. The 32-bit Windows programs, with the helpers of the tests, and the
#    Linux programs to compare with are built as for tools/wine-tests.sh
#    (build-win32, and the test build, build).
# 3. The reference is the Linux build of this host, which the guest cannot
#    run: tests/windows/run-wine-tests.sh --record-linux runs every case on
#    the host with the Linux build alone and records its outputs, boxes and
#    files (tests/windows/linux-calls.sh).
# 4. One boot of the guest, its disk opened as a snapshot so that the run
#    leaves it unchanged, runs the same cases of run-wine-tests.sh with the
#    i686 programs under wine, the Linux side played back from the records,
#    and compares there as the wine tests do: exit codes, message boxes,
#    the files left (the result and its backup) byte for byte.
#
# Prints how many checks passed and failed, the time the guest took to boot,
# the time of the wine calls and the SHA-256 of the programs run (those of
# the release zip built from the same build-win32). The cases' folders end
# up in the work folder named at the end (build-win32-guest/work/...).
set -euo pipefail
cd "$(dirname "$0")/.."
began=$EPOCHREALTIME
bash tools/install-deps.sh cmake make g++ zlib1g-dev libgtest-dev perl \
  debootstrap qemu-system-x86 e2fsprogs cpio kmod
bash tools/russian-locale.sh

guest=$PWD/build-win32-guest
cache=${FONSUB_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/fonsub/win32-guest}
mkdir -p "$guest" "$cache"
elapsed() { awk -v now="$EPOCHREALTIME" -v then="$1" 'BEGIN { printf "%.1f", now - then }'; }

# The guest's disk, built when its recipe changed.
recipe=$(cd tests/windows/guest/image && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
# One run at a time builds; a run that boots the old disk meanwhile keeps
# it open; the new one takes its place only once it is whole.
exec 9>"$cache/lock"
flock 9
if [ "$(cat "$cache/image/recipe" 2>/dev/null)" != "$recipe" ]; then
  echo "== Building the 32-bit guest in $cache/image (10-30 min)"
  started=$EPOCHREALTIME
  rm -rf "$cache/image.new"
  bash tests/windows/guest/image/build.sh "$cache/image.new"
  echo "$recipe" >"$cache/image.new/recipe"
  rm -rf "$cache/image.old"
  [ ! -d "$cache/image" ] || mv "$cache/image" "$cache/image.old"
  mv "$cache/image.new" "$cache/image"
  rm -rf "$cache/image.old"
  echo "== The guest was built in $(elapsed "$started") s"
else
  echo "== The 32-bit guest of $cache/image is up to date"
fi
flock -u 9

echo "== Building the programs"
bash tools/windows.sh --win32 -DFONSUB_WINE_HELPERS=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=ON -DFONSUB_WINE_HELPERS=ON >/dev/null
cmake --build build -j "$(nproc)" --target fonsub specinfo char_upper_table

echo "== Recording the Linux build's side of the cases"
FONSUB_WINE_WORK=$guest/work bash tests/windows/run-wine-tests.sh --record-linux build-win32 build \
  >"$guest/recorded.txt" || {
  cat "$guest/recorded.txt"
  exit 1
}
head -n -1 "$guest/recorded.txt"
work=$(tail -n 1 "$guest/recorded.txt")

share=$guest/run
rm -rf "$share"
mkdir -p "$share"
echo "$work" >"$share/work-path"
# The Linux programs themselves stay: the guest plays their calls back.
tar -cf "$share/work.tar" -C "$work" --exclude=./cases --exclude=./prefix --exclude=./record.log \
  --exclude=./bin/linux-programs .
cp tests/windows/guest/run-tests.sh "$share/guest.sh"

echo "== Running the cases in the 32-bit guest"
status=0
started=$EPOCHREALTIME
bash tests/windows/guest/boot.sh "$cache/image" "$share" --snapshot --timeout 1800 || status=$?
in_guest=$(elapsed "$started")
rm -rf "$work/cases"
[ ! -f "$share/cases.tar" ] || tar -xf "$share/cases.tar" -C "$work"

passed=$(grep -c '^PASS' "$share/output.txt" 2>/dev/null || true)
failed=$(grep -c '^FAIL' "$share/output.txt" 2>/dev/null || true)
echo
echo "== 32-bit programs in the emulated 32-bit system: ${passed:-0} passed, ${failed:-0} failed"
echo "   the guest's run: $in_guest s, of which its boot: $(cat "$share/boot-seconds" 2>/dev/null || echo '?') s"
if [ -s "$share/calls.txt" ]; then
  # The first call starts wine; a program that holds a file for a case
  # lasts as long as the case.
  awk 'NR == 1 { printf "   wine'"'"'s start (its server and services): %.1f s\n", $1 / 1000; next }
       { n[$2]++; sum[$2] += $1; if ($1 > most[$2]) most[$2] = $1; calls++ }
       END { printf "   wine calls of the cases: %d\n", calls
             for (p in n) printf "     %-22s %3d, %5.1f s each on average, %5.1f s at most\n",
                                 p, n[p], sum[p] / n[p] / 1000, most[p] / 1000 }' "$share/calls.txt"
fi
echo "   the programs run:"
(cd "$work/bin" && sha256sum fonsub.exe specinfo.exe | sed 's/^/     /')
echo "   the cases' folders: $work/cases"
echo "   the whole run: $(elapsed "$began") s"
if [ "$status" -eq 0 ] && [ "${failed:-0}" -eq 0 ] && [ "${passed:-0}" -gt 0 ]; then
  echo "All tests of the 32-bit programs passed"
  exit 0
fi
echo "Tests of the 32-bit programs FAILED"
exit 1
