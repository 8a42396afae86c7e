#!/usr/bin/env bash
# Boots the 32-bit guest once, under software emulation (qemu-system-i386,
# TCG; a Core 2 Duo, a processor with SSE2 whose model wine's programs run
# on under TCG, less its 64-bit features, which a 32-bit machine lacks):
#
#   boot.sh IMAGE SHARE [--snapshot] [--timeout SECONDS]
#
# IMAGE is the folder of tests/windows/guest/image/build.sh (disk.img,
# vmlinuz, initrd.gz); SHARE a folder of the host that the guest mounts on
# its /mnt, and whose guest.sh it runs as root before it powers off. With
# --snapshot the disk is opened so that the guest's writes are dropped when
# it stops. The guest's requests to flush its disk are not passed on to the
# host's: a disk whose build did not end is built again anyway. The guest's console comes out on standard output; once the
# guest is up, SHARE/boot-seconds holds the time from the start of the
# emulator to the start of guest.sh. The exit code is guest.sh's, or 1 when
# the guest ended without one (a crash or the timeout).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 IMAGE SHARE [--snapshot] [--timeout SECONDS]" >&2
  exit 2
fi
image=$1 share=$2
shift 2
snapshot="" limit=3600
while [ $# -gt 0 ]; do
  case $1 in
    --snapshot) snapshot=",snapshot=on"; shift ;;
    --timeout) limit=$2; shift 2 ;;
    *) echo "boot.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
rm -f "$share/exit-status" "$share/boot-seconds"

started=$EPOCHREALTIME
seconds_since() { awk -v now="$EPOCHREALTIME" -v then="$1" 'BEGIN { printf "%.1f", now - then }'; }
timeout -k 10 "$limit" qemu-system-i386 -accel tcg -cpu core2duo,lm=off,syscall=off -m 1536 -smp 1 \
  -nodefaults -no-user-config -display none -monitor none -serial stdio -no-reboot \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.gz" -append "console=ttyS0 quiet panic=1" \
  -drive "file=$image/disk.img,format=raw,if=virtio,discard=unmap,cache=unsafe$snapshot" \
  -virtfs "local,path=$share,mount_tag=fonsub,security_model=none,id=fonsub" </dev/null |
  while IFS= read -r line; do
    line=${line%$'\r'}
    [ "$line" != "fonsub-guest: started" ] || seconds_since "$started" >"$share/boot-seconds"
    printf '%s\n' "$line"
  done || true

if [ ! -s "$share/exit-status" ]; then
  echo "boot.sh: the guest stopped before its run ended (after $(seconds_since "$started") s)" >&2
  exit 1
fi
exit "$(cat "$share/exit-status")"
