#!/usr/bin/env bash
# Fetches Debian's sources of libjpeg-turbo, libpng, libtiff, expat and
# exiv2, with Debian's patches applied, for the Windows build to compile with
# mingw-w64 (Debian has no Windows builds of them; it has one of zlib). Signed source
# indexes of the same suite the Linux build's packages come from, kept in a
# folder of their own: the system's apt settings are not touched.
# Does nothing when the sources are already there.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=${1:-build/windows-sources}
packages=(libjpeg-turbo libpng1.6 tiff expat exiv2)

have_all=1
for p in "${packages[@]}"; do
  [ -f "$dest/$p.dir" ] && [ -d "$dest/$(cat "$dest/$p.dir")" ] || have_all=0
done
[ $have_all -eq 1 ] && exit 0

mkdir -p "$dest/apt/lists/partial" "$dest/apt/archives/partial" "$dest/apt/sources"
. /etc/os-release
cat >"$dest/apt/sources/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME:-bookworm}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$PWD/$dest/apt/sources"
  -o "Dir::State::Lists=$PWD/$dest/apt/lists"
  -o "Dir::Cache::Archives=$PWD/$dest/apt/archives"
  -o "APT::Sandbox::User=root"
  -q
)
echo "Fetching the sources of ${packages[*]} for the Windows build"
apt-get "${apt_options[@]}" update >/dev/null
(
  cd "$dest"
  for p in "${packages[@]}"; do
    rm -rf "$p".dir "$p"-[0-9]*
    apt-get "${apt_options[@]}" source "$p" >/dev/null
    found=$(find . -maxdepth 1 -type d -name "$p-[0-9]*" -printf '%f\n' | head -n 1)
    if [ -z "$found" ]; then
      echo "fetch-windows-image-sources.sh: no source folder for $p" >&2
      exit 1
    fi
    echo "$found" >"$p.dir"
  done
)
