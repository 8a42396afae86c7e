#!/usr/bin/env bash
# Generates the ru_RU.UTF-8 locale when the system lacks it: wine takes its
# ANSI code page, 1251, from it, and the Linux programs speak Russian in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh locales
locale -a | grep -qix 'ru_RU\.utf-\?8' && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
grep -qx 'ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
$sudo locale-gen
