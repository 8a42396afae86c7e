#!/bin/sh
# Run inside the 32-bit guest on its first boot, as root, by the
# initramfs's init: installs the packages that debootstrap's first stage
# unpacked on the host (its second stage), generates the Russian locale,
# adds the user "fonsub" that runs wine, and creates that user's wine prefix
# (/home/fonsub/prefix, 32-bit, crash dialogs off) so that a test run does
# not spend minutes on it.
set -eu
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C DEBIAN_FRONTEND=noninteractive HOME=/root

echo "Second stage of debootstrap"
/debootstrap/debootstrap --second-stage
# The second stage unmounts what it found mounted.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev/pts || mount -t devpts devpts /dev/pts

sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
grep -qx 'ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
locale-gen

useradd --create-home --shell /bin/bash fonsub
echo "Creating the wine prefix"
setpriv --reuid=fonsub --regid=fonsub --init-groups \
  env HOME=/home/fonsub USER=fonsub LC_ALL=ru_RU.UTF-8 WINEPREFIX=/home/fonsub/prefix \
  WINEDLLOVERRIDES="mscoree,mshtml=d" WINEDEBUG=-all \
  xvfb-run -a sh -c '
    /usr/lib/wine/wine wineboot -i
    /usr/lib/wine/wine reg add "HKCU\Software\Wine\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f
    /usr/lib/wine/wineserver32 -w'
test -f /home/fonsub/prefix/system.reg

apt-get clean
rm -rf /debootstrap /var/lib/apt/lists/* /var/log/*.log
# The blocks freed go back to the host: the disk file holds only what is used.
fstrim / || true
echo "The guest is ready"
