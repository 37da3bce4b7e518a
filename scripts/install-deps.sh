#!/usr/bin/env bash
# Installs every Debian package Tesuvo needs to build, run and test.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build and test tooling
  cmake ninja-build g++ pkg-config clang lld libfuzzer-14-dev clang-format ccache
  desktop-file-utils appstream
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine
  # application framework
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-l10n-tools qt6-tools-dev libgl-dev
  # image decoding and archives
  libjpeg62-turbo-dev zlib1g-dev libminizip-dev libboost-dev libboost-regex-dev
  libgdk-pixbuf-2.0-dev webp-pixbuf-loader libavif-gdk-pixbuf heif-gdk-pixbuf
  librsvg2-common libwmf0.2-7-gtk libarchive-dev libglib2.0-dev
  # movies, documents, search
  libmpv-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgs10 libmigemo1 cmigemo-common
  # display under test, fonts
  xvfb xauth xdotool x11-utils libgl1-mesa-dri mesa-utils fonts-ipafont-gothic weston qt6-wayland
  # test oracles
  libjpeg-turbo-progs libimage-exiftool-perl imagemagick ffmpeg ghostscript zip unzip
  libarchive-tools python3
)

# dpkg-query prints nothing for a package it has never heard of, so ask one by one.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
