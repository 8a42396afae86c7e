#!/bin/sh
# Run inside the 32-bit guest by tools/win32-tests.sh, as root, with the
# host's folder on /mnt holding:
#   work-path          the path of the work folder on the host
#   work.tar           that folder as tests/windows/run-wine-tests.sh
#                      --record-linux left it: the i686 programs, the inputs,
#                      the recorded calls of the Linux build, and the
#                      cases' script as it staged it (bin/run-wine-tests.sh)
# Unpacks the work folder at the same path (so that the paths in the recorded
# outputs are this run's), gives it the wine prefix the image holds, and
# runs the cases as the user "fonsub" under 32-bit wine on an X server of
# its own. Writes back to /mnt: output.txt (what the cases printed),
# calls.txt (each wine call: milliseconds, program; the first starts wine's
# services) and cases.tar (the cases' folders). The exit code is the
# cases'.
set -eu
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C
umask 022
work=$(cat /mnt/work-path)
mkdir -p "$work"
tar -xf /mnt/work.tar -C "$work"
ln -s /home/fonsub/prefix "$work/prefix"

# Every call of wine timed.
cat >"$work/bin/timed-wine" <<EOF
#!/bin/sh
start=\$(date +%s%N)
code=0
/usr/lib/wine/wine "\$@" || code=\$?
echo "\$(( (\$(date +%s%N) - start) / 1000000 )) \${1##*/}" >>"$work/calls.txt"
exit \$code
EOF
# One wine server, with wine's services, serves the whole run: under
# emulation, starting them again for a call takes 20 s, a call 3 s. Waiting
# for that server to end would wait for ever.
cat >"$work/bin/wineserver" <<EOF
#!/bin/sh
[ "\$*" = -w ] && exit 0
exec /usr/lib/wine/wineserver32 "\$@"
EOF
chmod 755 "$work/bin/timed-wine" "$work/bin/wineserver"
chown -R -h fonsub:fonsub "$work"

echo "Running the cases in $work"
{
  status=0
  # shellcheck disable=SC2016 # the inner script's own variables
  setpriv --reuid=fonsub --regid=fonsub --init-groups env HOME="$work" USER=fonsub-test \
    FONSUB_WINE64="$work/bin/timed-wine" FONSUB_WINESERVER="$work/bin/wineserver" \
    xvfb-run -a sh -c '
      WINEPREFIX=$1/prefix /usr/lib/wine/wineserver32 -p
      # A first call starts the services of wine before the cases run.
      WINEPREFIX=$1/prefix "$1/bin/timed-wine" cmd /c exit 0 >/dev/null 2>&1 || true
      status=0
      bash "$1/bin/run-wine-tests.sh" --under-wine "$1" || status=$?
      WINEPREFIX=$1/prefix /usr/lib/wine/wineserver32 -k
      exit $status' sh "$work" 2>&1 || status=$?
  echo "$status" >/tmp/cases-status
} | tee /mnt/output.txt

tar -cf /mnt/cases.tar -C "$work" cases
cp "$work/calls.txt" /mnt/calls.txt 2>/dev/null || : >/mnt/calls.txt
exit "$(cat /tmp/cases-status)"
