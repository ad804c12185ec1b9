#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing, without recommended
# packages (an aspell-en brought in that way would serve English ahead of hunspell in enchant's default ordering).
set -euo pipefail
packages=(
  cmake ninja-build ccache pkg-config g++ clang libclang-rt-14-dev python3
  zlib1g-dev libcurl4-openssl-dev openssl ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libxml2-utils libgumbo-dev libpugixml-dev nlohmann-json3-dev libcairo2-dev liblitehtml-dev
  python3-tinycss2 python3-fonttools libpixman-1-dev libgdk-pixbuf-2.0-dev libmimalloc-dev libgif-dev python3-pil liblua5.4-dev lua5.4
  libgtk-3-dev xvfb xauth xdotool x11-utils poppler-utils desktop-file-utils
  libpango1.0-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev webp-pixbuf-loader
  fonts-liberation2 fonts-dejavu-core fonts-noto-color-emoji fonts-droid-fallback
  libenchant-2-dev hunspell hunspell-en-us python3-enchant
  librsvg2-dev librsvg2-bin
  nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
