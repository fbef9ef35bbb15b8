#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when any is missing.
# Sourced by play.sh and test.sh.
set -euo pipefail

OSTWICK_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0 libegl-dev libegl-mesa0
  libgtk-3-dev libstb-dev libmeshoptimizer-dev libfreetype-dev
  libopenal-dev libode-dev
  lld
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  xvfb xauth
  # Chinese glyphs for the localised edition's set-up dialogs
  fonts-wqy-microhei
)

ostwick_install_deps() {
  local missing=()
  for pkg in "${OSTWICK_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The compiler cache lives with the user, not the checkout, so that a second clone on the same
# machine starts warm; paths below the checkout are hashed relative to it for the same reason.
ostwick_compiler_cache() {
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ostwick-ccache}"
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
}
