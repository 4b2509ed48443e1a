#!/usr/bin/env bash
# Installs, through apt-get, whatever the build, the tests and the demo need
# and is missing, and fetches the sources of the image libraries the Windows
# build compiles. Does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev libcli11-dev nlohmann-json3-dev
  libtiff-dev libpng-dev libjpeg62-turbo-dev libexiv2-dev
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
  wine64 xvfb x11-utils xauth time
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
  else
    SUDO=
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi

"$(dirname "$0")/fetch-windows-image-sources.sh"
