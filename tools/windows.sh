#!/usr/bin/env bash
# Cross-builds the Windows program and its companion with Debian's mingw-w64:
#   build-win32/fonsub.exe  32-bit (i686), the program that is shipped
#   build-win64/fonsub.exe  64-bit (x86-64), from the same sources
#   build-win32/specinfo.exe, build-win64/specinfo.exe  the companion beside it
# Arguments are passed on to the configure step of both builds, e.g.
# -DFONSUB_WINE_HELPERS=ON; a first argument --win32 makes only the 32-bit
# build (what a release ships).
set -euo pipefail
cd "$(dirname "$0")/.."
only32=0
if [ "${1:-}" = --win32 ]; then
  only32=1
  shift
fi
bash tools/install-deps.sh cmake make python3 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev

# Whether the cache of a configured folder already holds every -DNAME=VALUE
# argument (with or without a :TYPE); any other argument asks to configure.
cached() {
  local cache=$1/CMakeCache.txt argument name value
  shift
  for argument in "$@"; do
    [[ $argument =~ ^-D([A-Za-z0-9_]+)(:[A-Z]+)?=(.*)$ ]] || return 1
    name=${BASH_REMATCH[1]} value=${BASH_REMATCH[3]}
    grep -qxF -e "$name:BOOL=$value" -e "$name:STRING=$value" -e "$name:PATH=$value" \
      -e "$name:FILEPATH=$value" -e "$name:UNINITIALIZED=$value" "$cache" || return 1
  done
}

# A new folder is configured with its toolchain file. A configured one keeps
# the toolchain in its cache (naming it again only earns CMake's warning that
# it is not used) and is configured again only for options it does not hold
# yet; the build step re-runs CMake by itself when a CMakeLists.txt changed.
build() {
  local dir=$1 arch=$2
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release "$@"
  elif ! cached "$dir" "$@"; then
    cmake -S . -B "$dir" "$@"
  fi
  cmake --build "$dir" -j "$(nproc)"
}

build build-win32 i686 "$@"
if [ $only32 -eq 1 ]; then
  echo "Built build-win32/fonsub.exe and specinfo.exe (i686)"
  exit 0
fi
build build-win64 x86_64 "$@"
echo "Built build-win32/fonsub.exe and specinfo.exe (i686), build-win64/fonsub.exe and specinfo.exe (x86-64)"
