#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing,
# then configures and builds into build/. Run as root (or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build ccache qt6-base-dev libsqlite3-dev sqlite3
          unixodbc unixodbc-dev odbc-postgresql odbc-mariadb libgtest-dev
          xvfb xauth postgresql mariadb-server)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
# The compiler cache (when installed) shares its results between checkouts in
# different folders: paths below the checkout's parent folder are hashed as
# relative ones.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Sources compiled with the precompiled headers are cached too.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
# Release: the tests and the program need no debug information, and without
# it the build is a good deal shorter.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release}
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
