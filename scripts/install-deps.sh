#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vantorel need.
# Safe to run again: apt-get is called only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libsodium-dev libarchive-dev nlohmann-json3-dev
  libbrotli-dev libplist-dev libidn2-dev libgtest-dev
  minisign xvfb xdotool x11-utils xclip imagemagick xauth openbox
  libx11-dev tesseract-ocr tesseract-ocr-eng chromium
  ca-certificates procps iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js: any node on PATH will do (the machine image may ship its own).
command -v node >/dev/null 2>&1 || missing+=(nodejs)

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
