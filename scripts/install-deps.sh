#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quillwork needs, when missing.
# Safe to run again: packages already installed are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache bison
  zlib1g-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libjpeg62-turbo-dev libpng-dev libgif-dev libarchive-dev libarchive-tools libssl-dev
  fonts-liberation2
  clang libclang-rt-dev
  pasmo libz80ex-dev
  zmakebas fuse-emulator-utils libdsk-utils cpmtools hyperfine time
  librsvg2-bin scdoc file dpkg-dev
  desktop-file-utils appstream shared-mime-info lintian man-db zsh
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
