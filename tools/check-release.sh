#!/usr/bin/env bash
# Builds the release zip with tools/release.sh and checks what a lab gets:
# - the zip is named fonsub-VERSION-win32.zip, and VERSION is the file version
#   in the version block of the fonsub.exe inside it;
# - it holds one folder of that name with fonsub.exe (32-bit, the one just
#   built), README.TXT, SHA256SUMS.TXT and, when the Windows build makes one,
#   specinfo.exe, and nothing else;
# - SHA256SUMS.TXT names every other file and each checksum matches, as does
#   the zip's own .sha256;
# - README.TXT is release/README.ru.txt in Windows-1251 with CRLF line ends;
# - when it built the zip: the same sources, copied into another folder
#   without their history and built there again from nothing (no ccache),
#   give the same zip, byte for byte.
#
#   bash tools/check-release.sh        build the zip, then check it
#   bash tools/check-release.sh ZIP    check a zip built before
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh unzip file python3 icoutils

again=0
if [ $# -eq 0 ]; then
  # The time release.sh stamps the files with, which the second build is
  # given; outside a git checkout, one for both builds. The linker, too,
  # takes SOURCE_DATE_EPOCH for the image's time stamp where it is set: in a
  # checkout the first build runs without it, so an executable stamped with
  # the time of its link makes the two zips differ.
  epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
  if [ -z "$epoch" ]; then
    epoch=$(date +%s)
    export SOURCE_DATE_EPOCH=$epoch
  fi
  bash tools/release.sh
  zip=$(ls build-release/fonsub-*-win32.zip)
  again=1
else
  zip=$1
fi

failed=0
check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

base=$(basename "$zip")
if ! [[ $base =~ ^fonsub-([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)-win32\.zip$ ]]; then
  echo "FAIL the zip's name, $base, is not fonsub-VERSION-win32.zip"
  exit 1
fi
version=${BASH_REMATCH[1]}
name=fonsub-$version-win32

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$work/$name

expected=("$name/" "$name/README.TXT" "$name/SHA256SUMS.TXT" "$name/fonsub.exe")
[ -f build-win32/specinfo.exe ] && expected+=("$name/specinfo.exe")
check "the zip holds ${expected[*]} and nothing else" \
  diff <(printf '%s\n' "${expected[@]}" | sort) <(unzip -Z1 "$zip" | sort)

exe_version=$(wrestool -x --raw --type=16 "$folder/fonsub.exe" >"$work/version.bin" &&
  python3 tests/windows/read_version.py "$work/version.bin" | awk -F': ' '$1 == "FileVersion" { print $2 }') || true
check "the name's version $version is the file version of fonsub.exe ($exe_version)" test "$exe_version" = "$version"
check "fonsub.exe is the 32-bit program" grep -q "PE32 executable.*Intel 80386" <(file -b "$folder/fonsub.exe")
check "fonsub.exe is build-win32/fonsub.exe" cmp "$folder/fonsub.exe" build-win32/fonsub.exe
[ -f "$folder/specinfo.exe" ] &&
  check "specinfo.exe is build-win32/specinfo.exe" cmp "$folder/specinfo.exe" build-win32/specinfo.exe

listed() { sed 's/^[0-9a-f]\{64\} [ *]//' "$folder/SHA256SUMS.TXT" | sort; }
others() { (cd "$folder" && ls | grep -vx SHA256SUMS.TXT | sort); }
check "SHA256SUMS.TXT names every other file" diff <(listed) <(others)
check "every checksum in SHA256SUMS.TXT matches" bash -c 'cd "$1" && sha256sum --strict -c SHA256SUMS.TXT' _ "$folder"
[ -f "$zip.sha256" ] &&
  check "the zip's checksum matches $base.sha256" bash -c 'cd "$(dirname "$1")" && sha256sum --strict -c "$(basename "$1").sha256"' _ "$zip"

readme=$folder/README.TXT
check "README.TXT is not UTF-8" bash -c '! iconv -f UTF-8 -t UTF-8 "$1"' _ "$readme"
check "every line of README.TXT ends with CR LF" bash -c '! grep -q -v $'"'"'\r$'"'"' "$1"' _ "$readme"
check "README.TXT is release/README.ru.txt in Windows-1251" \
  cmp <(iconv -f CP1251 -t UTF-8 "$readme" | tr -d '\r') release/README.ru.txt

if [ $again -eq 1 ]; then
  copy=$work/sources
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$copy"
  echo "Building the release again in $copy (log: build-release/again.log)"
  if SOURCE_DATE_EPOCH=$epoch CCACHE_DISABLE=1 bash "$copy/tools/release.sh" >build-release/again.log 2>&1; then
    check "built again from a copy of the sources elsewhere: the same zip, byte for byte" \
      cmp "$zip" "$copy/build-release/$base"
  else
    tail -20 build-release/again.log
    echo "FAIL the release did not build again from a copy of the sources"
    failed=1
  fi
fi

[ $failed -eq 0 ] && echo "release $base: as it should be"
exit $failed
