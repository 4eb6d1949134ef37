#!/usr/bin/env bash
# Installs the Debian packages the tool set needs to build and test, when they are missing (run
# it by itself, or let the other scripts source it), and holds the build helpers they share.
set -euo pipefail

ORVANE_PACKAGES=(cmake g++ ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev netpbm imagemagick clang libclang-rt-14-dev
  libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libx11-dev xvfb xfonts-base xdotool)

orvane_install_packages() {
  local missing=()
  for p in "${ORVANE_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
}

orvane_jobs() { nproc 2>/dev/null || echo 2; }

# orvane_build <build dir> [cmake options...]
orvane_build() {
  local dir=$1
  shift
  cmake -S "$ORVANE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(orvane_jobs)"
}

# orvane_build_tests <build dir> [cmake options...]: tests are switched on whatever the build
# folder was configured with before (run_sample.sh, a build by hand).
orvane_build_tests() {
  local dir=$1
  shift
  orvane_build "$dir" "$@" -DORVANE_TESTS=ON
}

# orvane_run_tests <build dir> [ctest options...]: every test of the build folder (or those the
# options choose); a folder without tests is a failure, not a pass. The tools are installed by now, so a test that finds one missing fails
# and names it instead of skipping its check (ORVANE_REQUIRE_TOOLS). Two tests a core: the
# programs' end-to-end tests spend most of their time waiting for the timer's ticks.
orvane_run_tests() {
  local dir=$1
  shift
  ORVANE_REQUIRE_TOOLS=1 ctest --test-dir "$dir" -j "$((2 * $(orvane_jobs)))" --output-on-failure --no-tests=error "$@"
}

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Run by itself (not sourced by the other scripts), it installs what is missing.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  orvane_install_packages "$@"
fi
