#!/usr/bin/env bash
# Installs with apt-get whatever the build needs and is missing. Works as root or via sudo.
set -euo pipefail

packages=(build-essential cmake g++ make pkg-config googletest libgtest-dev libgmock-dev
          libbenchmark-dev cc65 libpng-dev clang libclang-rt-14-dev libsdl2-dev libimgui-dev
          xvfb xauth xdotool libx11-dev evilwm openbox wmctrl xfonts-base)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "deps.sh: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
