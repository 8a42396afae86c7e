#!/usr/bin/env bash
# The Linux side of the wine tests' cases, recorded on the host and played
# back where the Linux build cannot run (the 32-bit guest of
# tools/win32-tests.sh), so that the same cases compare the Windows build
# with the same Linux build there.
#
#   linux-calls.sh install WORK record|replay
#
# puts a script in place of each program in WORK/bin/linux (the programs
# move to WORK/bin/linux-programs) that records each call of it or plays it
# back. WORK is the work folder of tests/windows/run-wine-tests.sh; the
# records go to WORK/linux-calls, and a copy of this script to WORK/bin.
#
#   linux-calls.sh record|replay WORK NAME [ARGUMENT]...
#
# is what those scripts run. A call is known by its program, its arguments
# and, when it runs in a folder under WORK/cases (a case's run folder), that
# folder's path and files (names, kinds, modes and contents). Its
# record is what it printed on standard output and standard error, its exit
# code and, in a case's folder, the folder's files afterwards. Played back,
# the call prints the same, leaves the folder's files as recorded and exits
# with the same code; a call that was not recorded fails with exit code 125
# and says so on standard error. The same path for WORK on both sides makes
# the paths in the outputs agree.
set -uo pipefail

usage() {
  echo "usage: $0 install WORK record|replay | record|replay WORK NAME [ARGUMENT]..." >&2
  exit 2
}

# The key of the call NAME ARGUMENT... in the current folder.
key_of() {
  {
    printf '%s\0' "$@"
    if in_case_folder; then
      printf 'in %s\0' "$PWD"
      find . -printf '%P\t%y\t%m\n' | LC_ALL=C sort
      find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum
    fi
  } | sha256sum | cut -d' ' -f1
}

in_case_folder() { [[ $PWD == "$work/cases/"* ]]; }

record() {
  local name=$1 key
  key=$(key_of "$@")
  local entry=$work/linux-calls/$key
  rm -rf "$entry.new"
  mkdir -p "$entry.new"
  local code=0
  "$work/bin/linux-programs/$name" "${@:2}" >"$entry.new/out" 2>"$entry.new/err" || code=$?
  echo "$code" >"$entry.new/code"
  { printf '%q ' "$@"; printf '\nin %s\n' "$PWD"; } >"$entry.new/call"
  if in_case_folder; then tar -cf "$entry.new/after.tar" --numeric-owner -C . .; fi
  rm -rf "$entry"
  mv "$entry.new" "$entry"
  cat "$entry/out"
  cat "$entry/err" >&2
  return "$code"
}

replay() {
  local key
  key=$(key_of "$@")
  local entry=$work/linux-calls/$key
  if [ ! -f "$entry/code" ]; then
    printf 'linux-calls: no recorded run of the Linux build for %s in %s\n' "$(printf '%q ' "$@")" "$PWD" >&2
    return 125
  fi
  if [ -f "$entry/after.tar" ]; then
    chmod -R u+w .
    find . -mindepth 1 -delete
    tar -xpf "$entry/after.tar" -C .
  fi
  cat "$entry/out"
  cat "$entry/err" >&2
  return "$(cat "$entry/code")"
}

install() {
  local mode=$1 program name
  [ "$mode" = record ] || [ "$mode" = replay ] || usage
  mkdir -p "$work/bin/linux-programs" "$work/linux-calls"
  cp "$0" "$work/bin/linux-calls.sh"
  for program in "$work/bin/linux"/*; do
    name=$(basename "$program")
    # A real program (not a script of an earlier install) moves aside.
    if ! grep -q '^exec bash .*linux-calls\.sh' "$program" 2>/dev/null; then mv "$program" "$work/bin/linux-programs/$name"; fi
    printf '#!/bin/sh\nexec bash %q %s %q %q "$@"\n' "$work/bin/linux-calls.sh" "$mode" "$work" "$name" >"$program"
    chmod 755 "$program"
  done
}

[ $# -ge 3 ] || usage
action=$1 work=$2
shift 2
case $action in
  install) install "$@" ;;
  record) record "$@" ;;
  replay) replay "$@" ;;
  *) usage ;;
esac
