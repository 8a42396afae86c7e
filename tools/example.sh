#!/usr/bin/env bash
# Builds the program and specinfo (no tests) into build-example and runs the
# program's main job on copies of the example spectra in a fresh folder,
# run/example: the background for a sample on 1 adsorber, from the background
# without charcoal (BACK0.SPE) and the one measured with 2 adsorbers
# (Elements/BACKADS.SPE, whose "Параметр 1" holds the 2), written into
# Comp/BACKADS.SPE, whose calibration and time the result takes. With 1
# adsorber against 2 both inputs count: half of the charcoal's part is kept.
# specinfo's preview comes first: what the run will do, and its report
# (run/example/report.html), without changing a file. Then tells what the
# run did: its factors, the channels and totals before
# and after, and where the previous result went.
#
#   tools/example.sh [--lang ru|en]
#
# Everything it prints is in one language: Russian, or English with
# --lang en; without --lang, as specinfo chooses (Russian unless the first
# of LC_ALL, LC_MESSAGES and LANG that is set names another language).
set -euo pipefail
cd "$(dirname "$0")/.."

lang=
while [ $# -gt 0 ]; do
  case $1 in
    --lang) lang=${2:-}; shift 2 || shift ;;
    --lang=*) lang=${1#--lang=}; shift ;;
    *) lang=bad; break ;;
  esac
done
if [ -z "$lang" ]; then
  locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
  case $locale in "" | C | C.* | POSIX | ru | ru[_.@]*) lang=ru ;; *) lang=en ;; esac
fi
case $lang in ru | en) ;; *) echo "usage: tools/example.sh [--lang ru|en]" >&2; exit 2 ;; esac
# The English text, or the Russian one.
say() { if [ "$lang" = ru ]; then printf '%s\n' "$2"; else printf '%s\n' "$1"; fi; }

bash tools/install-deps.sh cmake g++ make zlib1g-dev

build=build-example
mkdir -p "$build"
say "Building $build/fonsub and $build/specinfo (log: $build/build.log)" \
  "Сборка $build/fonsub и $build/specinfo (журнал: $build/build.log)"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONSUB_BUILD_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target fonsub specinfo; } >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  exit 1
fi

run=run/example
rm -rf "$run"
mkdir -p "$run"
cp -r examples/BACK0.SPE examples/Elements examples/Comp "$run/"
back0=$run/BACK0.SPE elem=$run/Elements/BACKADS.SPE comp=$run/Comp/BACKADS.SPE backup=$run/Comp/BACKADS.BAK
nAdsSample=1

echo "+ $build/specinfo --lang $lang --preview --html $run/report.html $back0 $elem $comp $nAdsSample"
"$build/specinfo" --lang "$lang" --preview --html "$run/report.html" "$back0" "$elem" "$comp" "$nAdsSample"
echo
echo "+ $build/fonsub $back0 $elem $comp $nAdsSample"
status=0
"$build/fonsub" "$back0" "$elem" "$comp" "$nAdsSample" 2>"$run/boxes.txt" || status=$?

# One field of specinfo's description of a spectrum file: its first word.
field() { "$build/specinfo" --lang en "$1" | awk -v key="$2" 'index($0, "  " key " ") == 1 {
  sub("^  " key " +", ""); print $1; exit }'; }
# The last word of the energy range: where the spectrum ends, in keV.
upper() { "$build/specinfo" --lang en "$1" | awk '/^  energies / { print $(NF - 1); exit }'; }
# "Параметр 1": the f32 at offset 431 of the header, truncated toward zero.
param1() { od -An -t f4 -j 431 -N 4 "$1" | awk '{ print int($1) }'; }
same() { cmp -s "$1" "$2" && say "unchanged" "не изменён" || say "CHANGED" "ИЗМЕНЁН"; }

echo
say "== What the run did" "== Что сделал запуск"
if [ -s "$run/boxes.txt" ]; then
  say "exit code $status; message boxes (caption, then text):" \
    "код выхода $status; окна сообщений (заголовок, затем текст):"
  cat "$run/boxes.txt"
  exit 1
fi
say "exit code $status and no message box: a run that succeeds says nothing." \
  "код выхода $status, ни одного окна сообщения: удачный запуск ничего не говорит."
if [ ! -f "$backup" ]; then
  say "but $comp has no backup $backup: it was not rewritten" \
    "но у $comp нет резервной копии $backup: он не перезаписан"
  exit 1
fi
nAdsBgd=$(param1 "$elem")
say "nAdsSample = $nAdsSample; nAdsBgd = $nAdsBgd, from \"Параметр 1\" of Elements/BACKADS.SPE (no 5th argument)" \
  "nAdsSample = $nAdsSample; nAdsBgd = $nAdsBgd, из \"Параметр 1\" файла Elements/BACKADS.SPE (5-го аргумента нет)"
echo
t1=$(field "$back0" "acq. time") t2=$(field "$elem" "acq. time") t3=$(field "$backup" "acq. time")
T1=$(field "$back0" total) T2=$(field "$elem" total)
# Columns padded by characters, not bytes (the Russian texts are UTF-8):
# a character is a byte that does not continue another.
characters() { printf '%s' "$1" | LC_ALL=C tr -d '\200-\277' | wc -c; }
left() { printf '%s%*s' "$1" $(($2 - $(characters "$1"))) ""; }
right() { printf '%*s%s' $(($2 - $(characters "$1"))) "" "$1"; }
header() { echo "$(left "" 46) $(right "$(say channels каналов)" 8) $(right "$(say "time, s" "время, с")" 8)" \
  "$(right "$(say total сумма)" 12)"; }
row() { echo "$(left "$1" 46) $(right "$(field "$2" channels)" 8) $(right "$(field "$2" "acq. time")" 8)" \
  "$(right "$(field "$2" total)" 12)"; }
header
row "Back0       BACK0.SPE, $(same examples/BACK0.SPE "$back0")" "$back0"
row "BackAdsElem Elements/BACKADS.SPE, $(same examples/Elements/BACKADS.SPE "$elem")" "$elem"
row "$(say "BackAdsComp before, now in Comp/BACKADS.BAK" "BackAdsComp прежний, теперь Comp/BACKADS.BAK")" "$backup"
row "$(say "the result  Comp/BACKADS.SPE" "результат   Comp/BACKADS.SPE")" "$comp"
echo
awk -v t1="$t1" -v t2="$t2" -v t3="$t3" -v n="$nAdsSample" -v m="$nAdsBgd" -v T1="$T1" -v T2="$T2" \
  -v total="$(field "$comp" total)" -v ru="$([ "$lang" = ru ] && echo 1 || echo 0)" 'BEGIN {
  k2 = t2 / t1; k3 = t3 / t2; r = n / m
  printf "k2 = t2 / t1 = %g / %g = %g   (%s)\n", t2, t1, k2,
    ru ? "Back0 приведён ко времени BackAdsElem" : "Back0 brought to the time of BackAdsElem"
  printf "k3 = t3 / t2 = %g / %g = %g   (%s)\n", t3, t2, k3,
    ru ? "затем ко времени BackAdsComp" : "then to the time of BackAdsComp"
  printf "r  = nAdsSample / nAdsBgd = %d / %d = %g   (%s)\n", n, m, r,
    ru ? "часть угля, от nAdsBgd к nAdsSample адсорберам" : "the charcoal part, from nAdsBgd to nAdsSample adsorbers"
  print ru ? "каждый канал: k3 * (k2 * x1 + (x2 - k2 * x1) * r), x1 и x2 из Back0 и BackAdsElem" \
           : "each channel: k3 * (k2 * x1 + (x2 - k2 * x1) * r), x1 and x2 from Back0 and BackAdsElem"
  printf ru ? "то же на суммах: %g * (%g + (%g - %g) * %g) = %.2f; в результате %s\n" \
            : "the same on the totals: %g * (%g + (%g - %g) * %g) = %.2f; the result holds %s\n",
    k3, k2 * T1, T2, k2 * T1, r, k3 * (k2 * T1 + (T2 - k2 * T1) * r), total
}'
channels=$(field "$comp" channels) before=$(field "$backup" channels)
end=$(upper "$comp") reached=$(upper "$backup")
say "The result has $channels channels where BackAdsComp had $before: it ends at $end keV," \
  "В результате $channels каналов, в BackAdsComp было $before: он кончается на $end кэВ,"
say "where the re-binned inputs end; BackAdsComp's channels reached $reached keV." \
  "где кончаются перебинированные входные спектры; каналы BackAdsComp доходили до $reached кэВ."
if cmp -s examples/Comp/BACKADS.SPE "$backup"; then
  say "The previous content of Comp/BACKADS.SPE is in Comp/BACKADS.BAK, byte for byte." \
    "Прежнее содержимое Comp/BACKADS.SPE лежит в Comp/BACKADS.BAK, байт в байт."
else
  say "The previous content of Comp/BACKADS.SPE is in Comp/BACKADS.BAK, BUT NOT BYTE FOR BYTE." \
    "Прежнее содержимое Comp/BACKADS.SPE лежит в Comp/BACKADS.BAK, НО НЕ БАЙТ В БАЙТ."
fi
say "More: $build/specinfo --lang $lang $comp  (--csv for every channel; the report: $run/report.html)" \
  "Подробнее: $build/specinfo --lang $lang $comp  (--csv - каждый канал; отчёт: $run/report.html)"
