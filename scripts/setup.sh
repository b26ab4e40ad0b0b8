#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Idempotent: packages already present are not touched and the package lists
# are only refreshed when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build make pkg-config git ca-certificates
  ccache mold
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libbz2-dev
  libfreetype-dev
  fonts-dejavu-core  # test fonts and the source of the built-in font atlas
  libsdl2-dev
  libegl-dev libgl-dev libgl1-mesa-dri libx11-dev  # the GL device (Mesa's software rasteriser headless)
  xvfb xauth  # the desktop window tests run under xvfb-run, which needs xauth
  libogg-dev libvorbisidec-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev  # video clips
  libjson-c-dev libzip-dev
  libcurl4-openssl-dev  # HTTP requests
  libssl-dev  # the WebSocket client's TLS
  iproute2  # network interface look-ups of the socket layer
  libbox2d-dev  # the physics library under the object area's physics layer
  libimgui-dev  # the debug overlay's GUI (static library; its fonts use libstb)
  libvorbis-dev  # the Ogg test-fixture writer only, never linked with the engine
  libtomlplusplus-dev  # the game manifest parser of the data-file builder (tools only, header-only)
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
