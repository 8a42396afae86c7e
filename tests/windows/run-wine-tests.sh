#!/usr/bin/env bash
# Tests of the Windows build.
#
#   run-wine-tests.sh WIN32_BUILD WIN64_BUILD LINUX_BUILD
#
# The 32-bit program (the one shipped) is examined without running it: a
# PE32 i386 image that imports only KERNEL32, USER32 and msvcrt, with the
# version block and the icon. The 64-bit program, built from the same
# sources, runs under wine64 (this machine cannot run 32-bit code) on an X
# server of its own, in the Russian locale (ANSI code page 1251), and is
# compared with the Linux build: same message boxes, exit code 0, same
# files. specinfo.exe, the companion, is held against the Linux specinfo in
# the same way: same preview, CSV, HTML report, result file, messages and
# exit codes. The helper programs come from the builds' tests/windows folders
# (configured with -DFONSUB_WINE_HELPERS=ON); tools/wine-tests.sh builds
# everything and runs this script.
#
# Run by root, the part under wine runs as a throwaway user without a name,
# since wine run by root lets CREATE_ALWAYS replace a read-only file.
#
#   run-wine-tests.sh --record-linux WINDOWS_BUILD LINUX_BUILD
#
# stages the programs of both builds as for a run, then runs every case with
# the Linux build alone and records its calls (linux-calls.sh), for a run of
# the Windows side where the Linux build cannot run: the work folder, on the
# last line printed, then holds the Windows programs, the inputs and scripts
# in place of the Linux programs that play their calls back, and
# `run-wine-tests.sh --under-wine WORK` there runs the same cases
# (tools/win32-tests.sh, in a 32-bit guest).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
failures=0

pass() { echo "PASS $1"; }
fail() {
  echo "FAIL $1"
  shift
  [ $# -eq 0 ] || printf '     %s\n' "$@"
  failures=$((failures + 1))
}
check() {  # check NAME COMMAND...: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# ---------------------------------------------------------------------------
# The part that runs under wine, on the X server of xvfb-run:
#   run-wine-tests.sh --under-wine WORK
# WORK holds bin/ (the staged programs) and is where the cases and the wine
# prefix go.

wine_part() {
  work=$1
  bin=$work/bin
  cases=$work/cases
  export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=d" WINEDEBUG=-all
  mkdir -p "$cases"
  # A wine server of this prefix left from a run on another display would
  # serve this run without a display.
  "$WINESERVER" -w || true

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the wine prefix $WINEPREFIX (20-40 s)"
    run_wine wineboot -i >/dev/null 2>&1 || true
    # A crash ends the program instead of waiting on a dialog.
    run_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  fi

  test_usage
  test_missing_files
  test_examples
  test_same_file
  test_cyrillic_names
  test_rebinning_fails
  test_held_result
  test_saved_in_its_folder
  test_held_lock
  test_shared_read_only_backup
  test_char_upper
  test_file_rules
  test_specinfo

  "$WINESERVER" -w || true
  echo "$failures failed"
  [ "$failures" -eq 0 ]
}

# Runs a Windows program with wine64, in the Russian locale.
run_wine() { LC_ALL=ru_RU.UTF-8 "$WINE" "$@"; }

# The Windows form of a Linux path (wine's drive Z: is the root).
winpath() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s' "${path//\//\\}"
}

# windows_fonsub FOLDER RAW ARGUMENT...: fonsub.exe run in FOLDER with the
# arguments (Windows paths) through the box reader, which writes the text of
# each box it closes to RAW.
windows_fonsub() {
  local folder=$1 raw=$2
  shift 2
  (cd "$folder" && run_wine "$bin/boxrun.exe" --timeout 60 "$(winpath "$raw")" "$(winpath "$bin/fonsub.exe")" "$@")
}

# start_holder FILE DIR: a Windows program holds FILE open, letting others
# read and write it but not move or delete it, until DIR/release appears; returns once it says so in DIR/ready (or
# has ended). Its process is `holder`, its output DIR/holder.out.
start_holder() {
  run_wine "$bin/hold_open.exe" "$(winpath "$1")" "$(winpath "$2/ready")" "$(winpath "$2/release")" 60 \
    >"$2/holder.out" 2>&1 &
  holder=$!
  local waited=0
  while [ ! -e "$2/ready" ] && [ "$waited" -lt 600 ] && kill -0 "$holder" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
}

# stop_holder DIR: the holder of start_holder lets go and ends.
stop_holder() {
  touch "$1/release"
  wait "$holder" || true
}

# Names, sizes and read-only state of the files under a folder, sorted.
listing() {
  (cd "$1" && find . -type f -printf '%P\t%s\t%m\n' | sort |
    awk -F'\t' '{ printf "%s %s %s\n", $1, $2, (substr($3, length($3) - 2, 1) ~ /[2367]/) ? "rw" : "ro" }')
}

# run_case NAME [--files DIR] [--] ARG...
#
# Runs the Linux build and then the Windows build, each in the same folder
# on a fresh copy of the files in DIR (none without --files). An argument
# @NAME stands for the file NAME in that folder: its Linux path for the one
# build, its Windows path for the other. Passes when both builds exit with 0
# and print nothing, show the same message boxes (the Windows form of the
# folder's path taken as the Linux one) and leave the same files behind
# (names, contents and read-only state). The boxes of the case are then in
# $cases/NAME/linux.boxes, in the form the Linux build prints them.
run_case() {
  local name=$1 files=""
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --files) files=$2; shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  local dir=$cases/$name
  local run=$dir/run
  rm -rf "$dir"
  mkdir -p "$dir"
  local side
  for side in linux windows; do
    rm -rf "$run"
    mkdir -p "$run"
    if [ -n "$files" ]; then cp -a "$files/." "$run/"; fi
    local args=() arg code=0
    for arg in "$@"; do
      if [[ $arg == @* ]]; then
        if [ $side = linux ]; then args+=("$run/${arg#@}"); else args+=("$(winpath "$run/${arg#@}")"); fi
      else
        args+=("$arg")
      fi
    done
    if [ $side = linux ]; then
      (cd "$run" && "$bin/linux/fonsub" "${args[@]}") >"$dir/linux.out" 2>"$dir/linux.boxes" || code=$?
    else
      windows_fonsub "$run" "$dir/windows.raw" "${args[@]}" >"$dir/windows.out" 2>"$dir/windows.err" || code=$?
    fi
    echo "$code" >"$dir/$side.code"
    mv "$run" "$dir/$side.files"
  done
  # Paths in boxes: the Windows form of a path in the run folder read as the
  # Linux one (up to the first blank or quote after the folder).
  WINDOWS_RUN=$(winpath "$run") LINUX_RUN=$run perl -pe \
    's{\Q$ENV{WINDOWS_RUN}\E((?:\\[^\\\s\x27"]*)*)}{$ENV{LINUX_RUN} . ($1 =~ tr|\\|/|r)}ge' \
    "$dir/windows.raw" >"$dir/windows.boxes" 2>/dev/null || : >"$dir/windows.boxes"

  local problems=()
  [ "$(cat "$dir/linux.code")" = 0 ] || problems+=("Linux build: exit code $(cat "$dir/linux.code")")
  [ "$(cat "$dir/windows.code")" = 0 ] ||
    problems+=("Windows build: exit code $(cat "$dir/windows.code") $(tr -d '\r' <"$dir/windows.err")")
  [ ! -s "$dir/linux.out" ] || problems+=("Linux build printed on standard output")
  [ ! -s "$dir/windows.out" ] || problems+=("Windows build printed on the console")
  [ -s "$dir/linux.boxes" ] || [ -s "$dir/windows.boxes" ] || [ -n "$files" ] ||
    problems+=("no message box and no files: nothing to compare")
  cmp -s "$dir/linux.boxes" "$dir/windows.boxes" ||
    problems+=("message boxes differ:" "$(diff "$dir/linux.boxes" "$dir/windows.boxes" | head -20 || true)")
  [ "$(listing "$dir/linux.files")" = "$(listing "$dir/windows.files")" ] ||
    problems+=("files differ:" "$(diff <(listing "$dir/linux.files") <(listing "$dir/windows.files") || true)")
  diff -r -q "$dir/linux.files" "$dir/windows.files" >/dev/null || problems+=("file contents differ")
  if [ ${#problems[@]} -eq 0 ]; then pass "case $name: both builds agree"; else fail "case $name" "${problems[@]}"; fi
}

not_same() { ! cmp -s "$1" "$2"; }  # not_same A B: the two files differ

same_files() {  # same_files FILE...: all have the same bytes
  local first=$1 file
  for file in "${@:2}"; do cmp -s "$first" "$file" || return 1; done
}

# expect_boxes CASE: the boxes of the case are exactly standard input.
expect_boxes() {
  local name=$1
  if cmp -s - "$cases/$name/linux.boxes"; then
    pass "case $name: boxes as expected"
  else
    fail "case $name: boxes as expected" "got:" "$(cat "$cases/$name/linux.boxes")"
  fi
}

# The usage box: without arguments, with three and with six.
test_usage() {
  run_case usage-no-arguments
  run_case usage-three-arguments -- @a.spe @b.spe @c.spe
  run_case usage-six-arguments -- @a.spe @b.spe @c.spe 1 2 3
  local boxes=$cases/usage-no-arguments/windows.boxes
  check "usage box caption" [ "$(head -n 1 "$boxes")" = "Ошибка вызова" ]
  check "usage text opens with the wrong call" [ "$(sed -n 2p "$boxes")" = "Неверный вызов процедуры." ]
  # The text without the caption line and the box's closing line feed, in
  # Windows-1251.
  local bytes
  bytes=$(tail -n +2 "$boxes" | head -c -1 | iconv -f UTF-8 -t CP1251 | wc -c)
  check "usage text is 549 bytes in Windows-1251 (got $bytes)" [ "$bytes" = 549 ]
  check "usage box the same for 3 and 6 arguments" same_files "$boxes" \
    "$cases/usage-three-arguments/windows.boxes" "$cases/usage-six-arguments/windows.boxes"
}

# The report box when files are missing, also for names with blanks and
# Cyrillic letters, which travel through the Windows command line.
test_missing_files() {
  run_case missing-files -- @Back0.spe @BackAdsElem.spe @BackAdsComp.spe 3
  expect_boxes missing-files <<'EOF'
Ошибка вызова
Спектр общего фона не найден или имеет не верный формат.
Спектр фона угля не найден или имеет не верный формат.
Спектр рассчитывемого фона угля не найден или имеет не верный формат.
Неверно задано число адсорберов в спектре фона.

Процедура не выполнена.
EOF
  run_case missing-files-cyrillic-names -- "@Фон без угля.spe" "@Фон угля.spe" "@Фон угля (расчёт).spe" -1 0
  expect_boxes missing-files-cyrillic-names <<'EOF'
Ошибка вызова
Спектр общего фона не найден или имеет не верный формат.
Спектр фона угля не найден или имеет не верный формат.
Спектр рассчитывемого фона угля не найден или имеет не верный формат.
Неверно задано число адсорберов в измеренном образце.
Неверно задано число адсорберов в спектре фона.

Процедура не выполнена.
EOF
}

# The whole procedure on the example spectra of examples/ (when the tree has
# them): Comp/BACKADS.SPE has another calibration than the two backgrounds,
# so both are re-binned. Once the combination writes its result, the result
# and the backup are compared byte for byte; before, both builds must just
# agree that there is nothing to report. The same with the result file
# read-only, which the procedure cannot rewrite.
test_examples() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP example spectra: this tree has no examples/"
    return
  fi
  # Both backgrounds re-binned onto the later calibration of the result.
  run_case examples --files "$inputs" -- @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 3
  check "case examples: the old result kept as .BAK" \
    same_files "$cases/examples/linux.files/Comp/BACKADS.BAK" "$inputs/Comp/BACKADS.SPE"
  check "case examples: the result rewritten" \
    not_same "$cases/examples/linux.files/Comp/BACKADS.SPE" "$inputs/Comp/BACKADS.SPE"
  run_case examples-counts-given --files "$inputs" -- @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 5 2
  # All three on one calibration: the channels combined as loaded.
  local oneCal=$cases/inputs-one-calibration
  rm -rf "$oneCal"
  cp -a "$inputs" "$oneCal"
  cp "$inputs/Elements/BACKADS.SPE" "$oneCal/Comp/BACKADS.SPE"
  run_case examples-one-calibration --files "$oneCal" -- @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 1
  check "case examples-one-calibration: the result rewritten" \
    not_same "$cases/examples-one-calibration/linux.files/Comp/BACKADS.SPE" "$oneCal/Comp/BACKADS.SPE"
  if [ "$(id -u)" -eq 0 ]; then
    echo "SKIP example spectra with a read-only result: wine run by root replaces read-only files"
    return
  fi
  local readOnly=$cases/inputs-read-only
  rm -rf "$readOnly"
  cp -a "$inputs" "$readOnly"
  chmod a-w "$readOnly/Comp/BACKADS.SPE"
  run_case examples-read-only-result --files "$readOnly" -- @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 3
}

# Calls whose files are one and the same under other names are refused by
# both builds with the same lines, and nothing changes; on Windows also when
# the names differ only in the case of their letters.
test_same_file() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP same file under two names: this tree has no examples/"
    return
  fi
  local closing=$'\nПроцедура не выполнена.'
  run_case same-file-result-as-back0 --files "$inputs" -- @Comp/BACKADS.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 1
  expect_boxes same-file-result-as-back0 <<EOF
Ошибка вызова
Рассчитываемый спектр фона угля совпадает со спектром общего фона.
$closing
EOF
  local withBackup=$cases/inputs-back0-as-backup
  rm -rf "$withBackup"
  cp -a "$inputs" "$withBackup"
  cp "$inputs/BACK0.SPE" "$withBackup/Comp/BACKADS.BAK"
  run_case same-file-back0-is-the-backup --files "$withBackup" -- \
    @Comp/BACKADS.BAK @Elements/BACKADS.SPE @Comp/BACKADS.SPE 1
  expect_boxes same-file-back0-is-the-backup <<EOF
Ошибка вызова
Резервная копия рассчитываемого спектра совпадает со спектром общего фона.
$closing
EOF
  local ownBackup=$cases/inputs-result-named-as-backup
  rm -rf "$ownBackup"
  cp -a "$inputs" "$ownBackup"
  mv "$ownBackup/Comp/BACKADS.SPE" "$ownBackup/Comp/backads.Bak"
  run_case same-file-result-named-as-its-backup --files "$ownBackup" -- \
    @BACK0.SPE @Elements/BACKADS.SPE @Comp/backads.Bak 1
  expect_boxes same-file-result-named-as-its-backup <<EOF
Ошибка вызова
Резервная копия рассчитываемого спектра совпадает с ним самим.
$closing
EOF
  # Windows alone: the result given as Back0 in other letters.
  local dir=$cases/same-file-other-case
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$inputs" "$dir/run"
  windows_fonsub "$dir/run" "$dir/windows.raw" "$(winpath "$dir/run/comp/backads.spe")" \
    "$(winpath "$dir/run/Elements/BACKADS.SPE")" "$(winpath "$dir/run/Comp/BACKADS.SPE")" 1 \
    >"$dir/windows.out" 2>"$dir/windows.err" || true
  if grep -q "Рассчитываемый спектр фона угля совпадает со спектром общего фона" "$dir/windows.raw" 2>/dev/null &&
    same_files "$dir/run/Comp/BACKADS.SPE" "$inputs/Comp/BACKADS.SPE" && [ ! -e "$dir/run/Comp/BACKADS.BAK" ]; then
    pass "Windows: the result given as Back0 in other letters is refused, nothing written"
  else
    fail "Windows: the result given as Back0 in other letters is refused" "$(cat "$dir/windows.raw" 2>/dev/null)"
  fi
}

# spec_case NAME ARG...
#
# Runs the Linux specinfo and then specinfo.exe, each in a fresh copy of the
# example spectra laid out flat (so that every path is the same relative
# name on both sides), in the Russian locale. Passes when both exit with the
# same code, print the same on standard output and standard error (the
# Windows build's Windows-1251 and CR LF taken as UTF-8 and LF) and leave
# the same files. The outputs are then in $cases/specinfo-NAME/linux.*.
spec_case() {
  local name=$1
  shift
  local dir=$cases/specinfo-$name
  local run=$dir/run side code
  rm -rf "$dir"
  mkdir -p "$dir"
  for side in linux windows; do
    rm -rf "$run"
    mkdir -p "$run"
    cp -a "$work/inputs/flat/." "$run/"
    code=0
    if [ $side = linux ]; then
      (cd "$run" && LC_ALL=ru_RU.UTF-8 "$bin/linux/specinfo" "$@") >"$dir/linux.out" 2>"$dir/linux.err" || code=$?
    else
      (cd "$run" && LC_ALL=ru_RU.UTF-8 timeout 120 "$WINE" "$bin/specinfo.exe" "$@") \
        >"$dir/windows.raw" 2>"$dir/windows.rawerr" || code=$?
      iconv -f CP1251 -t UTF-8 "$dir/windows.raw" | tr -d '\r' >"$dir/windows.out"
      iconv -f CP1251 -t UTF-8 "$dir/windows.rawerr" | tr -d '\r' >"$dir/windows.err"
    fi
    echo "$code" >"$dir/$side.code"
    mv "$run" "$dir/$side.files"
  done
  local problems=()
  [ "$(cat "$dir/linux.code")" = "$(cat "$dir/windows.code")" ] ||
    problems+=("exit codes differ: Linux $(cat "$dir/linux.code"), Windows $(cat "$dir/windows.code")")
  cmp -s "$dir/linux.out" "$dir/windows.out" ||
    problems+=("standard output differs:" "$(diff "$dir/linux.out" "$dir/windows.out" | head -10 || true)")
  cmp -s "$dir/linux.err" "$dir/windows.err" ||
    problems+=("standard error differs:" "$(diff "$dir/linux.err" "$dir/windows.err" | head -10 || true)")
  diff -r -q "$dir/linux.files" "$dir/windows.files" >/dev/null ||
    problems+=("files differ:" "$(diff -r -q "$dir/linux.files" "$dir/windows.files" | head -10 || true)")
  if [ ${#problems[@]} -eq 0 ]; then pass "specinfo $name: both builds agree"; else fail "specinfo $name" "${problems[@]}"; fi
}

# The companion on the example spectra: the preview in words with a region
# and its result file, the CSV, the HTML report, a Cyrillic file name, the
# summary with a file missing, the help.
test_specinfo() {
  if [ ! -f "$work/inputs/flat/back0.spe" ]; then
    echo "SKIP specinfo: this tree has no examples/"
    return
  fi
  local call=(back0.spe elem.spe comp.spe)
  spec_case preview --preview --region 600:700 --out out.spe "${call[@]}" 3
  check "specinfo preview: exit code 0" [ "$(cat "$cases/specinfo-preview/linux.code")" = 0 ]
  check "specinfo preview: speaks Russian in the Russian locale" \
    grep -q '^Вызов: fonsub его примет\.$' "$cases/specinfo-preview/windows.out"
  if [ -f "$cases/examples/linux.files/Comp/BACKADS.SPE" ]; then
    check "specinfo --out: the file fonsub writes, byte for byte" \
      same_files "$cases/examples/linux.files/Comp/BACKADS.SPE" "$cases/specinfo-preview/windows.files/out.spe"
  fi
  spec_case csv --preview --csv "${call[@]}" 3
  check "specinfo CSV: a row per result channel" \
    [ "$(wc -l <"$cases/specinfo-csv/windows.out")" -gt 4000 ]
  spec_case html --lang en --preview --html report.html "${call[@]}" 5 2
  check "specinfo HTML report written" [ -s "$cases/specinfo-html/windows.files/report.html" ]
  test_specinfo_cyrillic_name
  spec_case summary back0.spe elem.spe none.spe
  check "specinfo summary: exit code 1 for a missing file" [ "$(cat "$cases/specinfo-summary/windows.code")" = 1 ]
  spec_case help --help
}

# A Cyrillic file name on the command line and in what specinfo.exe prints:
# the call with BackAdsElem under a Cyrillic name gives what the Linux build
# gives for the same file under a Latin name, with the name changed.
test_specinfo_cyrillic_name() {
  local dir=$cases/specinfo-cyrillic-name code=0
  rm -rf "$dir"
  mkdir -p "$dir/run"
  cp -a "$work/inputs/flat/." "$dir/run/"
  (cd "$dir/run" && LC_ALL=ru_RU.UTF-8 "$bin/linux/specinfo" --preview back0.spe elem.spe comp.spe 3) |
    sed 's/elem\.spe$/Фон угля.spe/' >"$dir/expected.out"
  (cd "$dir/run" && LC_ALL=ru_RU.UTF-8 timeout 120 "$WINE" "$bin/specinfo.exe" --preview back0.spe "Фон угля.spe" comp.spe 3) \
    >"$dir/windows.raw" 2>"$dir/windows.err" || code=$?
  iconv -f CP1251 -t UTF-8 "$dir/windows.raw" | tr -d '\r' >"$dir/windows.out"
  if [ "$code" = 0 ] && grep -q 'Фон угля\.spe$' "$dir/windows.out" && cmp -s "$dir/expected.out" "$dir/windows.out"; then
    pass "specinfo: a Cyrillic file name opens and comes out right"
  else
    fail "specinfo: a Cyrillic file name opens and comes out right" "exit code $code" \
      "$(diff "$dir/expected.out" "$dir/windows.out" | head -10 || true)"
  fi
}

# Cyrillic names, stem and extension, with blanks: both builds give the
# result the same backup name (the Windows-1251 extension has three
# letters) and the same box when the backup name is taken by a folder.
test_cyrillic_names() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP Cyrillic names: this tree has no examples/"
    return
  fi
  local named=$cases/inputs-cyrillic
  rm -rf "$named"
  mkdir -p "$named/Elements" "$named/Comp"
  cp "$inputs/BACK0.SPE" "$named/Фон без угля.СПЕ"
  cp "$inputs/Elements/BACKADS.SPE" "$named/Elements/Фон угля.СПЕ"
  cp "$inputs/Comp/BACKADS.SPE" "$named/Comp/Фон с углём.СПЕ"
  run_case cyrillic-names --files "$named" -- "@Фон без угля.СПЕ" "@Elements/Фон угля.СПЕ" "@Comp/Фон с углём.СПЕ" 1
  check "case cyrillic-names: the backup is Фон с углём.BAK, the previous result byte for byte" \
    same_files "$cases/cyrillic-names/linux.files/Comp/Фон с углём.BAK" "$inputs/Comp/BACKADS.SPE"
  # The backup name taken by a folder: both builds name the backup and the
  # result in Cyrillic. The system's own answer between them is wine's on
  # the one side (it words this one differently) and is not compared.
  mkdir -p "$named/Comp/Фон с углём.BAK"
  run_case_expecting_other_system_text cyrillic-backup-taken --files "$named" -- \
    "@Фон без угля.СПЕ" "@Elements/Фон угля.СПЕ" "@Comp/Фон с углём.СПЕ" 1
  local boxes side
  for side in linux windows; do
    boxes=$cases/cyrillic-backup-taken/$side.boxes
    check "case cyrillic-backup-taken, $side: the box names the backup in Cyrillic" \
      grep -q "^Не могу сохранить файл резервной копии '.*/Comp/Фон с углём.BAK'$" "$boxes"
    check "case cyrillic-backup-taken, $side: and the result, unchanged" \
      grep -q "^Результат не сохранён, файл '.*/Comp/Фон с углём.СПЕ' не изменён.$" "$boxes"
  done
}

# run_case, for a case whose boxes hold a system text that wine words
# otherwise: the boxes less their system text (the line after "Ответ
# системы:") must agree.
run_case_expecting_other_system_text() {
  local name=$1 failuresBefore=$failures
  run_case "$@" >/dev/null || true
  failures=$failuresBefore
  local dir=$cases/$name side
  for side in linux windows; do
    awk 'skip { skip = 0; next } /Ответ системы:$/ { skip = 1 } { print }' "$dir/$side.boxes" >"$dir/$side.words"
  done
  if cmp -s "$dir/linux.words" "$dir/windows.words" && [ "$(cat "$dir/linux.code")" = 0 ] &&
    [ "$(cat "$dir/windows.code")" = 0 ] && diff -r -q "$dir/linux.files" "$dir/windows.files" >/dev/null; then
    pass "case $name: both builds agree but for the system's answer"
  else
    fail "case $name: both builds agree but for the system's answer" \
      "$(diff "$dir/linux.words" "$dir/windows.words" | head -10 || true)"
  fi
}

# A background that cannot be re-binned (a header without channels, on
# another calibration than the result): both builds say so for the
# spectrum, then that the result was not computed and its file is
# unchanged, and write nothing. Given a long name, the spectrum's box (159
# bytes) cuts the name's folders in the middle and keeps the file's own
# name; the names are given relative to the run folder, so that both builds
# show the same text.
test_rebinning_fails() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP a re-binning that fails: this tree has no examples/"
    return
  fi
  local noChannels=$cases/inputs-back0-without-channels
  rm -rf "$noChannels"
  cp -a "$inputs" "$noChannels"
  # The header alone, its channel count (bytes 2 to 5) made 0.
  head -c 3072 "$inputs/BACK0.SPE" | perl -0777 -pe 'substr($_, 2, 4) = "\0\0\0\0"' >"$noChannels/BACK0.SPE"
  run_case rebinning-fails --files "$noChannels" -- @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 3
  local run=$cases/rebinning-fails/run
  expect_boxes rebinning-fails <<END
Нормализация энергетической шкалы
Неверный формат спектра $run/BACK0.SPE
Расчёт фона
Спектр фона не удалось привести к энергетической калибровке рассчитываемого спектра.

Результат не рассчитан, файл '$run/Comp/BACKADS.SPE' не изменён.
END
  local files=$cases/rebinning-fails/linux.files
  check "case rebinning-fails: the result unchanged, no backup" \
    eval 'same_files "$files/Comp/BACKADS.SPE" "$inputs/Comp/BACKADS.SPE" && [ ! -e "$files/Comp/BACKADS.BAK" ]'

  # Four folders of 37 characters, then BACK0.SPE: 157 characters, of which
  # 135 fit beside the box's 24 bytes of words. The folders are cut to 126:
  # their first 62 characters, "..." and their last 61.
  local folders deep=$cases/inputs-back0-deep
  folders=$(printf 'background-spectra-of-the-laboratory/%.0s' 1 2 3 4)
  rm -rf "$deep"
  cp -a "$noChannels" "$deep"
  mkdir -p "$deep/$folders"
  mv "$deep/BACK0.SPE" "$deep/${folders}BACK0.SPE"
  run_case rebinning-fails-long-name --files "$deep" -- \
    "${folders}BACK0.SPE" Elements/BACKADS.SPE Comp/BACKADS.SPE 3
  expect_boxes rebinning-fails-long-name <<END
Нормализация энергетической шкалы
Неверный формат спектра ${folders:0:62}...${folders: -61}BACK0.SPE
Расчёт фона
Спектр фона не удалось привести к энергетической калибровке рассчитываемого спектра.

Результат не рассчитан, файл 'Comp/BACKADS.SPE' не изменён.
END
}

# The save on Windows, held against the Linux build: a new file beside the
# result that takes its name, a leftover of a crashed run removed, an older
# read-only backup replaced, and nothing left behind (run_case compares the
# folders' listings, so a .fonsub-new or .fonsub-lock file left in either
# build fails it).
test_saved_in_its_folder() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP saved in its folder: this tree has no examples/"
    return
  fi
  local prepared=$cases/inputs-with-leftovers
  rm -rf "$prepared"
  cp -a "$inputs" "$prepared"
  printf 'half of a spectrum' >"$prepared/Comp/BACKADS.SPE.fonsub-new"
  printf 'an older backup' >"$prepared/Comp/BACKADS.BAK"
  chmod a-w "$prepared/Comp/BACKADS.BAK"
  run_case save-leftovers-and-a-read-only-older-backup --files "$prepared" -- \
    @BACK0.SPE @Elements/BACKADS.SPE @Comp/BACKADS.SPE 3
  local files=$cases/save-leftovers-and-a-read-only-older-backup/windows.files
  if same_files "$files/Comp/BACKADS.BAK" "$inputs/Comp/BACKADS.SPE" &&
    [ ! -e "$files/Comp/BACKADS.SPE.fonsub-new" ] && [ ! -e "$files/Comp/BACKADS.BAK.fonsub-lock" ]; then
    pass "Windows: the previous result under .BAK, no leftover and no lock file behind"
  else
    fail "Windows: the previous result under .BAK, no leftover and no lock file behind" "$(listing "$files")"
  fi
}

# Another process holds the result's lock file (a run that holds it opens
# it without sharing): the run waits, then says so, and changes nothing.
# Once the holder has gone, its lock file is taken and removed with it.
test_held_lock() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP a held lock: this tree has no examples/"
    return
  fi
  local dir=$cases/held-lock
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$inputs" "$dir/run"
  local result=$dir/run/Comp/BACKADS.SPE lock=$dir/run/Comp/BACKADS.BAK.fonsub-lock
  : >"$lock"
  local holder code=0
  start_holder "$lock" "$dir"
  local args=("$(winpath "$dir/run/BACK0.SPE")" "$(winpath "$dir/run/Elements/BACKADS.SPE")" "$(winpath "$result")" 3)
  windows_fonsub "$dir/run" "$dir/held.raw" "${args[@]}" >/dev/null 2>"$dir/held.err" || code=$?
  stop_holder "$dir"
  {
    echo "Ошибка вызова"
    echo "Спектр '$(winpath "$result")' сейчас рассчитывает другой запуск процедуры."
    echo
    echo "Процедура не выполнена."
  } >"$dir/expected.boxes"
  local problems=()
  [ -s "$dir/ready" ] || problems+=("the holder did not hold the lock file: $(cat "$dir/holder.out")")
  [ "$code" = 0 ] || problems+=("exit code $code $(tr -d '\r' <"$dir/held.err")")
  tr -d '\r' <"$dir/held.raw" >"$dir/held.boxes" 2>/dev/null || true
  cmp -s "$dir/expected.boxes" "$dir/held.boxes" ||
    problems+=("boxes:" "$(diff "$dir/expected.boxes" "$dir/held.boxes" || true)")
  same_files "$result" "$inputs/Comp/BACKADS.SPE" || problems+=("the result changed while the lock was held")
  [ ! -e "$dir/run/Comp/BACKADS.BAK" ] || problems+=("a backup was written while the lock was held")
  # The holder gone, its lock file stays; the next run takes it.
  windows_fonsub "$dir/run" "$dir/free.raw" "${args[@]}" >/dev/null 2>"$dir/free.err" || code=$?
  [ ! -s "$dir/free.raw" ] || problems+=("the run after the holder showed a box: $(cat "$dir/free.raw")")
  same_files "$dir/run/Comp/BACKADS.BAK" "$inputs/Comp/BACKADS.SPE" || problems+=("the run after the holder did not save")
  [ ! -e "$lock" ] || problems+=("the lock file was left behind")
  if [ ${#problems[@]} -eq 0 ]; then
    pass "Windows: a held lock keeps a run out with a box; the lock file it left is taken by the next"
  else
    fail "Windows: a held lock" "${problems[@]}"
  fi
}

# An older backup that is a read-only file with another name: clearing its
# read-only attribute would make the other name's file writable, so the
# Windows build leaves it and does not save (the Linux build removes the
# name alone, without touching the file's mode, and saves).
test_shared_read_only_backup() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP a shared read-only backup: this tree has no examples/"
    return
  fi
  local dir=$cases/shared-read-only-backup
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$inputs" "$dir/run"
  local result=$dir/run/Comp/BACKADS.SPE other=$dir/run/KEPT.SPE
  printf 'a file kept elsewhere' >"$other"
  chmod a-w "$other"
  ln "$other" "$dir/run/Comp/BACKADS.BAK"
  local code=0
  windows_fonsub "$dir/run" "$dir/windows.raw" "$(winpath "$dir/run/BACK0.SPE")" \
    "$(winpath "$dir/run/Elements/BACKADS.SPE")" "$(winpath "$result")" 3 >/dev/null 2>"$dir/windows.err" || code=$?
  local problems=() boxes
  boxes=$(tr -d '\r' <"$dir/windows.raw" 2>/dev/null || true)
  [ "$code" = 0 ] || problems+=("exit code $code")
  [[ $boxes == "Файловая ошибка"$'\n'"Не могу сохранить файл резервной копии '$(winpath "$dir/run/Comp/BACKADS.BAK")'"* ]] ||
    problems+=("box: $boxes")
  [[ $boxes == *"Результат не сохранён, файл '$(winpath "$result")' не изменён." ]] || problems+=("box: $boxes")
  same_files "$result" "$inputs/Comp/BACKADS.SPE" || problems+=("the result changed")
  [ "$(cat "$other")" = "a file kept elsewhere" ] || problems+=("the other name's file changed")
  [ ! -w "$other" ] || [ "$(id -u)" = 0 ] || problems+=("the other name's file lost its read-only state")
  [ "$(stat -c %a "$other")" = "$(stat -c %a "$dir/run/Comp/BACKADS.BAK")" ] || problems+=("the two names differ")
  [ "$(stat -c %a "$other")" = 444 ] || problems+=("the other name's file is $(stat -c %a "$other") now")
  if [ ${#problems[@]} -eq 0 ]; then
    pass "Windows: an older backup with another name, read-only, is left as it is and the result not saved"
  else
    fail "Windows: a shared read-only backup" "${problems[@]}"
  fi
}

# Windows alone: another program holds the result open, letting others read
# it but not move it, as a viewer would. The run reads it, cannot move it to
# its backup name, and its box gives the system's own reason (the answer the
# holder got to the same move) between the backup's name and the result's,
# which is unchanged.
test_held_result() {
  local inputs=$work/inputs/examples
  if [ ! -f "$inputs/BACK0.SPE" ]; then
    echo "SKIP a result held open: this tree has no examples/"
    return
  fi
  local dir=$cases/held-result
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$inputs" "$dir/run"
  local result=$dir/run/Comp/BACKADS.SPE
  local holder code=0 holderCode=0
  start_holder "$result" "$dir"
  if [ ! -s "$dir/ready" ]; then
    stop_holder "$dir"
    fail "case held-result: the holder did not hold the result" "$(cat "$dir/holder.out")"
    return
  fi
  windows_fonsub "$dir/run" "$dir/windows.raw" "$(winpath "$dir/run/BACK0.SPE")" \
    "$(winpath "$dir/run/Elements/BACKADS.SPE")" "$(winpath "$result")" 3 \
    >"$dir/windows.out" 2>"$dir/windows.err" || code=$?
  touch "$dir/release"
  wait "$holder" || holderCode=$?
  local reason
  reason=$(iconv -f CP1251 -t UTF-8 "$dir/ready" | tr -d '\r')
  {
    echo "Файловая ошибка"
    echo "Не могу сохранить файл резервной копии '$(winpath "$dir/run/Comp/BACKADS.BAK")'"
    echo
    echo " Ответ системы:"
    echo "$reason"
    echo "Результат не сохранён, файл '$(winpath "$result")' не изменён."
  } >"$dir/expected.boxes"
  local problems=()
  [ "$code" = 0 ] || problems+=("exit code $code $(tr -d '\r' <"$dir/windows.err")")
  [ "$holderCode" = 0 ] || problems+=("the holder failed: $(cat "$dir/holder.out")")
  [ -n "$reason" ] && [ "$reason" != "Нет сообщения" ] || problems+=("no system text for the refused move")
  # The system's text ends with CR LF, which the box keeps.
  tr -d '\r' <"$dir/windows.raw" >"$dir/windows.boxes"
  cmp -s "$dir/expected.boxes" "$dir/windows.boxes" ||
    problems+=("boxes:" "$(diff "$dir/expected.boxes" "$dir/windows.boxes" || true)")
  same_files "$result" "$inputs/Comp/BACKADS.SPE" || problems+=("the result changed")
  [ ! -e "$dir/run/Comp/BACKADS.BAK" ] || problems+=("a backup was written")
  if [ ${#problems[@]} -eq 0 ]; then
    pass "case held-result: the system's reason in the box, the result unchanged"
  else
    fail "case held-result" "${problems[@]}"
  fi
}

# CharUpperA of the system agrees with the stand-in's for all 256 bytes.
test_char_upper() {
  local dir=$cases/char-upper
  mkdir -p "$dir"
  "$bin/linux/char_upper_table" >"$dir/linux.txt"
  if ! run_wine "$bin/char_upper_table.exe" >"$dir/windows.txt" 2>"$dir/windows.err"; then
    fail "CharUpperA table" "$(cat "$dir/windows.err")"
  elif [ "$(wc -l <"$dir/windows.txt")" != 256 ]; then
    fail "CharUpperA table" "expected 256 lines, got $(wc -l <"$dir/windows.txt")"
  elif ! cmp -s "$dir/linux.txt" "$dir/windows.txt"; then
    fail "CharUpperA table" "$(diff "$dir/linux.txt" "$dir/windows.txt" | head -20)"
  else
    pass "CharUpperA of the system equals the stand-in's for all 256 bytes"
  fi
}

# The file rules the stand-in imitates hold on the real calls.
test_file_rules() {
  if [ "$(id -u)" -eq 0 ]; then
    echo "SKIP file rules: wine run by root lets CREATE_ALWAYS replace a read-only file, and no other user could be used"
    return
  fi
  local dir=$cases/file-rules
  rm -rf "$dir"
  mkdir -p "$dir/scratch"
  if run_wine "$bin/file_rules.exe" --wine "$(winpath "$dir/scratch")" >"$dir/output.txt" 2>&1; then
    pass "file rules on the real calls ($(grep -c '^ok' "$dir/output.txt") checks)"
    sed -n 's/^note /     known wine difference: /p' "$dir/output.txt"
  else
    fail "file rules on the real calls" "$(grep -v '^ok' "$dir/output.txt")"
  fi
}

# ---------------------------------------------------------------------------
# The part that needs no wine, then the hand-over to the wine part.

WINE=${FONSUB_WINE64:-/usr/lib/wine/wine64}
WINESERVER=${FONSUB_WINESERVER:-/usr/lib/wine/wineserver64}

if [ "${1:-}" = --under-wine ]; then
  wine_part "$2"
  exit
fi

record=false
if [ "${1:-}" = --record-linux ] && [ $# -eq 3 ]; then
  record=true
  programs=$(realpath "$2")
  linux=$(realpath "$3")
elif [ $# -eq 3 ]; then
  win32=$(realpath "$1")
  win64=$(realpath "$2")
  linux=$(realpath "$3")
  programs=$win64  # the Windows build whose programs run
else
  echo "usage: $0 WIN32_BUILD WIN64_BUILD LINUX_BUILD | --record-linux WINDOWS_BUILD LINUX_BUILD" >&2
  exit 2
fi

# The imported libraries of a program, upper case, in one line.
imports() {
  "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' '
}

static_checks() {
  local exe=$win32/fonsub.exe objdump=i686-w64-mingw32-objdump
  local tmp
  tmp=$(mktemp -d)
  check "i686 program is a PE32 console image for the i386 ($(file -b "$exe"))" \
    grep -q '^PE32 executable (console) Intel 80386' <(file -b "$exe")
  check "i686 program: objdump reads it as pei-i386, architecture i386" \
    grep -qz 'file format pei-i386.*architecture: i386,' <("$objdump" -f "$exe")
  local expected="KERNEL32.DLL MSVCRT.DLL USER32.DLL "
  check "i686 program imports only KERNEL32, USER32 and msvcrt ($(imports "$objdump" "$exe"))" \
    [ "$(imports "$objdump" "$exe")" = "$expected" ]
  check "i686 specinfo is a PE32 console image for the i386 ($(file -b "$win32/specinfo.exe"))" \
    grep -q '^PE32 executable (console) Intel 80386' <(file -b "$win32/specinfo.exe")
  check "i686 specinfo imports only KERNEL32, USER32 and msvcrt, as the program does" \
    [ "$(imports "$objdump" "$win32/specinfo.exe")" = "$expected" ]
  check "x86-64 program imports only KERNEL32, USER32 and msvcrt" \
    [ "$(imports x86_64-w64-mingw32-objdump "$win64/fonsub.exe")" = "$expected" ]

  wrestool -x --raw --type=16 "$exe" >"$tmp/version.bin"
  PYTHONIOENCODING=utf-8 python3 "$here/read_version.py" "$tmp/version.bin" >"$tmp/version.txt" || true
  sed 's/^/     /' "$tmp/version.txt"
  check "version block: file version 5.1.0.0" grep -qx 'FileVersion: 5.1.0.0' "$tmp/version.txt"
  check "version block: product version 5.1.0.0" grep -qx 'ProductVersion: 5.1.0.0' "$tmp/version.txt"
  check "version block: translation Russian, code page 1251" grep -qx 'Translation: 0419/04E3' "$tmp/version.txt"
  check "version block: Russian strings in code page 1251" grep -q '^041904E3/FileDescription: .' "$tmp/version.txt"
  check "version block in the Russian language" grep -q -- '--type=16 .*--language=1049' <(wrestool -l "$exe")
  wrestool -x --type=14 "$exe" >"$tmp/icon.ico" 2>/dev/null || true
  check "icon of 16x16 and 32x32" [ "$(icotool -l "$tmp/icon.ico" 2>/dev/null | grep -Eo -- '--width=[0-9]+ --height=[0-9]+' | tr '\n' ' ')" = \
    "--width=16 --height=16 --width=32 --height=32 " ]
  rm -rf "$tmp"
}

$record || static_checks

# The programs the wine part runs, staged where its user can read them.
repo=$(cd "$here/../.." && pwd)
work=${FONSUB_WINE_WORK:-$repo/build-wine}
mkdir -p "$work"
work=$(realpath "$work")
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  for uid in $(seq 54321 54400); do getent passwd "$uid" >/dev/null || break; done
  if setpriv --reuid="$uid" --regid="$uid" --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
    # The user must reach the work folder; if a parent is closed to it, a
    # temporary folder serves.
    if ! "${as_user[@]}" test -x "$work"; then
      work=$(mktemp -d)
      chmod 755 "$work"
    fi
    work=$work/user-$uid
  else
    echo "NOTE no other user available: the wine part runs as root"
    work=$work/root
  fi
else
  work=$work/user-$(id -u)
fi
mkdir -p "$work/bin/linux"
# This script too: the user may not reach the tree it lies in.
cp "$0" "$work/bin/run-wine-tests.sh"
cp "$programs/fonsub.exe" "$programs/specinfo.exe" "$programs"/tests/windows/{boxrun,char_upper_table,file_rules,hold_open}.exe \
  "$work/bin/"
cp "$linux/fonsub" "$linux/specinfo" "$linux/tests/windows/char_upper_table" "$work/bin/linux/"
rm -rf "$work/inputs"
mkdir -p "$work/inputs/examples" "$work/inputs/flat"
if [ -d "$repo/examples" ]; then
  (cd "$repo/examples" && find . -iname '*.spe' -exec cp --parents {} "$work/inputs/examples/" \;)
  # The same spectra in one folder, for specinfo's cases.
  cp "$repo/examples/BACK0.SPE" "$work/inputs/flat/back0.spe"
  cp "$repo/examples/Elements/BACKADS.SPE" "$work/inputs/flat/elem.spe"
  cp "$repo/examples/Elements/BACKADS.SPE" "$work/inputs/flat/Фон угля.spe"
  cp "$repo/examples/Comp/BACKADS.SPE" "$work/inputs/flat/comp.spe"
fi
if $record; then
  rm -rf "$work/linux-calls" "$work/cases"
  bash "$here/linux-calls.sh" install "$work" record
fi
if [ ${#as_user[@]} -gt 0 ]; then chown -R "$uid:$uid" "$work"; fi

if $record; then
  # The Windows side does nothing here: no wine, and what the cases print
  # against it means nothing.
  "${as_user[@]}" env HOME="$work" USER=fonsub-test FONSUB_WINE64=true FONSUB_WINESERVER=true \
    bash "$work/bin/run-wine-tests.sh" --under-wine "$work" >"$work/record.log" 2>&1 || true
  bash "$here/linux-calls.sh" install "$work" replay
  recorded=$(find "$work/linux-calls" -mindepth 1 -maxdepth 1 | wc -l)
  echo "Recorded $recorded calls of the Linux build ($work/record.log)"
  if [ "$recorded" -eq 0 ]; then
    tail -5 "$work/record.log" >&2
    exit 1
  fi
  echo "$work"
  exit 0
fi

status=0
"${as_user[@]}" env HOME="$work" USER=fonsub-test xvfb-run -a bash "$work/bin/run-wine-tests.sh" --under-wine "$work" || status=$?
[ "$failures" -eq 0 ] && [ "$status" -eq 0 ] && echo "All Windows build tests passed" && exit 0
echo "Windows build tests FAILED"
exit 1
