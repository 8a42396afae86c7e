#!/usr/bin/env bash
# Builds the Windows programs (tools/windows.sh) with the helper programs of
# their tests, and a Linux build to compare with (build-wine-linux), then runs
# tests/windows/run-wine-tests.sh: the 32-bit program is examined, the 64-bit
# one runs under wine64 on Xvfb. Its files and wine prefix go to build-wine/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh cmake make g++ zlib1g-dev python3 wine64 xvfb xauth locales icoutils file

# Wine takes its ANSI code page, 1251, from the Russian locale.
if ! locale -a | grep -qix 'ru_RU\.utf-\?8'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen
fi

bash tools/windows.sh -DFONSUB_WINE_HELPERS=ON
cmake -S . -B build-wine-linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=OFF -DFONSUB_WINE_HELPERS=ON
cmake --build build-wine-linux -j "$(nproc)"
bash tests/windows/run-wine-tests.sh build-win32 build-win64 build-wine-linux
