#!/usr/bin/env bash
# Installs a Tesuvo package on a fresh Debian 12 (a minimal debootstrap chroot) with apt-get, then
# checks that both programs run and that the viewer shows a picture on an X display the host
# provides. Needs root, debootstrap, Xvfb and Debian's mirror.
# Usage: scripts/check-package.sh tesuvo_VERSION_amd64.deb [CHROOT_DIR]
set -euo pipefail
deb="$(realpath "$1")"
chroot_dir="${2:-/var/tmp/tesuvo-fresh-bookworm}"
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }

if [ ! -x "$chroot_dir/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian >/dev/null
fi
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  umount "$chroot_dir/tmp/.X11-unix" "$chroot_dir/dev" "$chroot_dir/proc" 2>/dev/null || true
}
trap cleanup EXIT
mount -t proc proc "$chroot_dir/proc"
mount --bind /dev "$chroot_dir/dev"
cp /etc/resolv.conf "$chroot_dir/etc/"
cp "$deb" "$chroot_dir/tmp/"

echo "== apt-get install ./$(basename "$deb")"
chroot "$chroot_dir" bash -c "apt-get update -q >/dev/null &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb") >/tmp/install.log" ||
  { tail -20 "$chroot_dir/tmp/install.log"; exit 1; }

echo "== the programs"
chroot "$chroot_dir" bash -c "tesuvo --version && tesuvoctl --version &&
  ls /usr/share/man/man1/tesuvo.1.gz /usr/share/man/man1/tesuvoctl.1.gz &&
  TESUVO_HOME=/tmp/h tesuvoctl plugins | grep -c '\.spi.\?$'"

echo "== the viewer on an X display"
display=97
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
mkdir -p "$chroot_dir/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$chroot_dir/tmp/.X11-unix"
chroot "$chroot_dir" bash -c "mkdir -p /tmp/pictures &&
  cp /usr/share/icons/hicolor/256x256/apps/tesuvo.png /tmp/pictures/a.png &&
  DISPLAY=:$display TESUVO_TRACE=1 HOME=/tmp/viewer-home timeout 20 tesuvo /tmp/pictures/a.png \
    2>/tmp/trace.txt; grep -q first-picture /tmp/trace.txt && grep device-created /tmp/trace.txt &&
  ls /tmp/viewer-home/.config/tesuvo/Tesuvo.ini" ||
  { cat "$chroot_dir/tmp/trace.txt"; exit 1; }
echo "the package installs and starts on a fresh Debian 12"
