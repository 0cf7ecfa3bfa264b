#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
#   scripts/deps.sh [EXTRA_PACKAGE...]   (extra packages for one script, e.g. imagemagick)
set -euo pipefail
source "$(dirname "$0")/packages.sh"

packages=("${build_packages[@]}" "$@")
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "== All needed packages are installed"
  exit 0
fi
echo "== Installing missing packages: ${missing[*]}"
if ! command -v apt-get >/dev/null; then
  echo "deps.sh: missing packages ${missing[*]}, and no apt-get here: install them with this system's package manager" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null; then
  SUDO=(sudo)
else
  echo "deps.sh: missing packages ${missing[*]}: install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists, and old lists may name versions that are gone.
"${SUDO[@]}" apt-get update -qq || true
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "deps.sh: apt-get could not install ${missing[*]}: run 'apt-get update && apt-get install ${missing[*]}' as root and read its message" >&2
  exit 1
fi
still=()
for p in "${missing[@]}"; do installed "$p" || still+=("$p"); done
if [ ${#still[@]} -ne 0 ]; then
  echo "deps.sh: still missing after apt-get: ${still[*]}: install them as root with: apt-get install ${still[*]}" >&2
  exit 1
fi
echo "== Installed: ${missing[*]}"
