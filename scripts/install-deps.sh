#!/usr/bin/env bash
# Installs every Debian package that building, running and testing QUOX needs.
# Quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libncurses-dev libsdl2-dev libcups2-dev
  libgtest-dev libgmock-dev googletest
  clang libclang-rt-14-dev
  python3 python3-pyte tmux less
  cups cups-client cups-daemon cups-bsd
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
