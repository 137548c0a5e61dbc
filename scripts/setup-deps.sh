#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when some are
# missing. As root it runs apt-get; otherwise it prints the one line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  lld  # links the test programs, each of which carries the whole board, in a third of GNU ld's time
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqt6opengl6-dev fonts-dejavu-core fonts-noto-cjk
  qt6-base-private-dev  # the tests queue tablet reports through the window system interface
  qt6-translations-l10n  # the standard buttons of message boxes in the chosen language
  ffmpeg libavformat-dev libavcodec-dev libavdevice-dev libavfilter-dev
  libswscale-dev libswresample-dev libavutil-dev
  libmpv-dev libzip-dev zlib1g-dev libdeflate-dev libxxhash-dev zipcmp zipmerge ziptool zip unzip libfreeimage-dev libtiff-dev ghostscript
  libreoffice-impress  # office documents become pages; the tests of that route skip without it
  pulseaudio pulseaudio-utils libpulse-dev xvfb xauth
  openbox xdotool x11-utils x11-xserver-utils libx11-dev libxcb-shape0-dev libxcb-xtest0-dev
  chromium
  libjs-jquery  # the web host of published lessons
  desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin  # the install test: desktop entries and file types
  libfile-mimeinfo-perl  # xdg-open without a desktop environment knows file types by the shared database
  python3  # a plain static web server for the published lesson's browser test
  clang libclang-rt-dev  # make fuzz: libFuzzer and clang's sanitizers
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
