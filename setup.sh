#!/usr/bin/env bash
# Installs the Debian packages the project needs; apt-get runs only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libexpat1-dev liblua5.1-0-dev libboost-dev
  libsdl2-dev
  libpng-dev libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  nettle-dev libgmp-dev
  clang-14 libclang-rt-14-dev lld
  libopenal-dev libsndfile1-dev libvorbis-dev libogg-dev
  libenet-dev
  libcurl4-openssl-dev openssl
  libssl-dev ca-certificates
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  xvfb x11-apps xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
