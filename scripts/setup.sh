#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the supervisor.
# Idempotent: packages already present are left alone.
set -euo pipefail

PKGS=(
  # build
  build-essential cmake pkg-config ccache
  qtbase5-dev libqt5serialport5-dev libqcustomplot-dev
  # run: Qt's Portuguese texts for its own dialogs and buttons
  qttranslations5-l10n
  libcurl4-openssl-dev libsodium-dev libmosquitto-dev
  # tests
  libgtest-dev googletest
  libmodbus-dev mbpoll python3-pymodbus python3-serial python3-serial-asyncio
  socat xvfb xauth imagemagick fonts-dejavu-core
  openssl python3
  mosquitto mosquitto-clients
  # fuzzing
  clang libclang-rt-14-dev
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
