#!/usr/bin/env bash
# Installs what building, testing and the demo need on a fresh Debian 12.
set -euo pipefail
pkgs=(build-essential cmake ninja-build clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
      libbenchmark-dev libcurl4-openssl-dev python3-pyftpdlib zlib1g-dev libdeflate-dev libzstd-dev
      liblzma-dev xz-utils zstd gzip attr libsodium-dev regina-rexx tmux
      bubblewrap libfltk1.3-dev xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-dejavu-extra)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
