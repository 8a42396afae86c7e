#!/usr/bin/env bash
# Cross-builds the Windows program and its companion with Debian's mingw-w64:
#   build-win32/fonsub.exe  32-bit (i686), the program that is shipped
#   build-win64/fonsub.exe  64-bit (x86-64), from the same sources
#   build-win32/specinfo.exe, build-win64/specinfo.exe  the companion beside it
# Arguments are passed on to the configure step of both builds, e.g.
# -DFONSUB_WINE_HELPERS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake make python3 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32

build() {
  local dir=$1 arch=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" -j "$(nproc)"
}

build build-win32 i686 "$@"
build build-win64 x86_64 "$@"
echo "Built build-win32/fonsub.exe and specinfo.exe (i686), build-win64/fonsub.exe and specinfo.exe (x86-64)"
