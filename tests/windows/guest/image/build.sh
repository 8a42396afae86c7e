#!/usr/bin/env bash
# Builds the 32-bit guest that tools/win32-tests.sh runs the Windows
# programs in, from Debian 12's i386 packages alone:
#
#   build.sh FOLDER
#
# writes FOLDER/disk.img (an ext4 file system of 4 GB, sparse, the whole
# disk), FOLDER/vmlinuz (Debian's 686 kernel) and FOLDER/initrd.gz (busybox,
# the drivers of the disk and of the shared folder, and ./init). The host
# cannot run i386 programs, so the build goes in two steps: debootstrap's
# first stage downloads and unpacks the packages on the host and mke2fs
# makes the disk of them without mounting anything; then a first boot of
# the guest runs ./setup.sh inside it (debootstrap's second stage, the
# locale, the user and the wine prefix). Needs debootstrap, mke2fs, cpio,
# kmod and qemu-system-i386, and root (or sudo) for debootstrap and mke2fs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mirror=${FONSUB_DEBIAN_MIRROR:-http://deb.debian.org/debian}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# What the guest holds beyond the minimal system: the kernel, the 32-bit
# wine and an X server for it, the locales (for ru_RU.UTF-8), and a static
# busybox for the initramfs.
packages=linux-image-686,wine32,xvfb,xauth,locales,busybox-static

mkdir -p "$out"
out=$(realpath "$out")
work=$out/build
$sudo rm -rf "$work"
mkdir -p "$work"

echo "== debootstrap, first stage: downloading and unpacking $packages and what they need"
$sudo debootstrap --arch=i386 --variant=minbase --foreign --include="$packages" bookworm "$work/root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || {
  tail -20 "$work/debootstrap.log" >&2
  exit 1
}
archives=$work/root/var/cache/apt/archives
echo "   $(find "$archives" -name '*.deb' | wc -l) packages, $(du -sm "$archives" | cut -f1) MB"

echo "== the kernel and the initramfs"
mkdir -p "$work/unpacked"
for deb in "$archives"/linux-image-[0-9]*.deb "$archives"/busybox-static_*.deb; do dpkg-deb -x "$deb" "$work/unpacked"; done
version=$(ls "$work/unpacked/lib/modules")
cp "$work/unpacked/boot/vmlinuz-$version" "$out/vmlinuz"
depmod -b "$work/unpacked" "$version"
initramfs=$work/initramfs
mkdir -p "$initramfs/bin" "$initramfs/lib/modules" "$initramfs/dev" "$initramfs/proc" "$initramfs/sys"
cp "$work/unpacked/bin/busybox" "$initramfs/bin/"
cp "$here/init" "$initramfs/init"
chmod 755 "$initramfs/init"
for module in virtio_pci virtio_blk ext4 crc32c_generic 9pnet_virtio 9p; do
  modprobe -d "$work/unpacked" -S "$version" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r path; do
  cp "$path" "$initramfs/lib/modules/"
  basename "$path" >>"$initramfs/lib/modules/load"
done
(cd "$initramfs" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -9) >"$out/initrd.gz"

echo "== the disk"
# The first stage leaves /proc a link to the host's; the guest mounts its
# own there, and the shared folder on /mnt.
$sudo rm -f "$work/root/proc"
$sudo mkdir -p "$work/root/proc" "$work/root/mnt"
# The guest boots from the initramfs above, with the drivers it needs, so
# neither Debian's initramfs is made (under emulation that alone takes
# minutes) nor the kernel's modules installed; the packages' documentation
# is left out, and dpkg does not wait for the disk after each file.
$sudo tee "$work/root/etc/dpkg/dpkg.cfg.d/fonsub-guest" >/dev/null <<'EOF'
path-exclude=/etc/kernel/postinst.d/initramfs-tools
path-exclude=/etc/initramfs-tools/update-initramfs.conf
path-exclude=/lib/modules/*
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
force-unsafe-io
EOF
$sudo mkdir -p "$work/root/etc/initramfs-tools"
printf 'update_initramfs=no\nbackup_initramfs=no\n' | $sudo tee "$work/root/etc/initramfs-tools/update-initramfs.conf" >/dev/null
rm -f "$out/disk.img"
$sudo mke2fs -q -t ext4 -L fonsub-guest -d "$work/root" "$out/disk.img" 4G >/dev/null
[ -z "$sudo" ] || $sudo chown "$(id -u):$(id -g)" "$out/disk.img"
$sudo rm -rf "$work/root" "$work/unpacked"

echo "== first boot: debootstrap's second stage, the locale, the user, the wine prefix"
mkdir -p "$work/share"
cp "$here/setup.sh" "$work/share/guest.sh"
bash "$here/../boot.sh" "$out" "$work/share" --timeout 3600 >"$work/first-boot.log" 2>&1 || {
  tail -30 "$work/first-boot.log" >&2
  exit 1
}
rm -rf "$work/share"
echo "== the guest is ready: $(du -sh --apparent-size "$out/disk.img" | cut -f1) disk, $(du -sh "$out/disk.img" | cut -f1) of it used"
