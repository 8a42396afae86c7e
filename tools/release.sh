#!/usr/bin/env bash
# Builds the release a lab installs: the 32-bit fonsub.exe (tools/windows.sh
# --win32), and specinfo.exe when the Windows build makes one, packed with the Russian
# read-me (release/README.ru.txt, converted to Windows-1251 with CRLF line
# ends) and their SHA-256 checksums into
#
#   build-release/fonsub-VERSION-win32.zip       one folder fonsub-VERSION-win32/:
#                                                fonsub.exe, [specinfo.exe,]
#                                                README.TXT, SHA256SUMS.TXT
#   build-release/fonsub-VERSION-win32.zip.sha256
#
# VERSION is the file version of the built fonsub.exe's version block, read
# back from the executable. Prints the zip's path on its last line.
#
# The same sources give the same zip, byte for byte, wherever they lie: the
# executables carry no time of their own, the files carry the time of the
# last commit (or SOURCE_DATE_EPOCH, in seconds, where it is set, as for a
# copy of the sources without their history), and the zip lists them in one
# order with the same permissions. tools/check-release.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh python3 icoutils zip
bash tools/windows.sh --win32

exe=build-win32/fonsub.exe
out=build-release
rm -rf "$out"
mkdir -p "$out"

wrestool -x --raw --type=16 "$exe" >"$out/version.bin"
version=$(python3 tests/windows/read_version.py "$out/version.bin" | awk -F': ' '$1 == "FileVersion" { print $2 }')
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "release: no file version in the version block of $exe" >&2
  exit 1
fi

name=fonsub-$version-win32
folder=$out/$name
mkdir -p "$folder"
cp "$exe" "$folder/fonsub.exe"
[ -f build-win32/specinfo.exe ] && cp build-win32/specinfo.exe "$folder/specinfo.exe"
# Notepad of every Windows reads Windows-1251 with CRLF; iconv refuses a
# character that code page lacks.
iconv -f UTF-8 -t CP1251 release/README.ru.txt | sed 's/$/\r/' >"$folder/README.TXT"
(cd "$folder" && sha256sum -- *.exe README.TXT >SHA256SUMS.TXT)

# The same time, permissions and order of the files for the same sources.
export TZ=UTC
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
touch -d "@$epoch" "$folder" "$folder"/*
chmod 755 "$folder" "$folder"/*.exe
chmod 644 "$folder"/*.TXT
(cd "$out" && { echo "$name/"; find "$name" -type f | LC_ALL=C sort; } | zip -q -X "$name.zip" -@ &&
  sha256sum "$name.zip" >"$name.zip.sha256")
echo "Packed $(cd "$folder" && echo *)"
echo "$out/$name.zip"
