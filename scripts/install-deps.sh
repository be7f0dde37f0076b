#!/usr/bin/env bash
# Installs the Debian packages Vesk builds, runs and tests with. Does nothing when all are present.
set -euo pipefail

packages=(
  # build and tests
  build-essential pkg-config cmake ninja-build ccache lld libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool pulseaudio pulseaudio-utils ffmpeg dbus-daemon openssl stress-ng
  # documents of other programs for the end-to-end tests (a Tk text, an xterm, an Xaw text viewer), and
  # xwininfo and xprop to read and set window properties
  python3-tk xterm x11-apps x11-utils
  # another program reading the clipboard as it likes
  xclip
  # a system tray started after Vesk, for the end-to-end test of the status item
  trayer
  # a window manager, for the end-to-end tests of how windows behave under one
  openbox
  # xrandr, to split the virtual screen into two monitors
  x11-xserver-utils
  # Qt
  qt6-base-dev qt6-image-formats-plugins libqt6svg6
  # X11
  libxcb1-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-keysyms1-dev
  libxcb-xinput-dev libxcb-composite0-dev libxcb-shape0-dev libxcb-res0-dev libxcb-sync-dev libx11-dev
  # media
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libavfilter-dev libavdevice-dev
  libswresample-dev libx264-dev libpulse-dev
  # recognition
  libtesseract-dev tesseract-ocr-eng libzxing-dev
  # credentials (gnome-keyring: a private Secret Service for the keyring tests), async, formats, images, fonts
  libsecret-1-dev gnome-keyring libglib2.0-bin qcoro-qt6-dev nlohmann-json3-dev libheif-dev libimagequant-dev
  libpng-dev
  # sharing's connections through every kind of proxy (libcurl, and OpenSSL to read a TLS stream's close)
  libcurl4-openssl-dev libssl-dev
  # locale-aware dates; a German locale for the tests of locale-independent number reading
  libicu-dev locales
  fonts-inter fonts-dejavu-core
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
german() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
[ ${#missing[@]} -eq 0 ] && german && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  # A package the lists do not know yet needs fresh lists first.
  for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then
      $sudo apt-get update -qq
      break
    fi
  done
  echo "Installing: ${missing[*]}"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
german || $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
