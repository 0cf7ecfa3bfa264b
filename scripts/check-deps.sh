#!/usr/bin/env bash
# Checks that everything a configured build found, and every program the scripts run, comes
# from a package that deps.sh installs or from one of their hard dependencies. A package that
# is here only by chance (a recommendation, a hand install) passes CI on this machine and fails
# on a fresh one; this finds it on any machine.
#   scripts/check-deps.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
build=${1:?usage: scripts/check-deps.sh BUILD_DIR}
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "check-deps.sh: $cache not found: configure $build first" >&2; exit 1; }

if ! command -v dpkg-query >/dev/null || ! command -v apt-cache >/dev/null; then
  echo "== Skipping the package check: this system has no dpkg and apt"
  exit 0
fi

closure() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${build_packages[@]}" 2>/dev/null |
    sed -n 's/^\([^ <][^ :]*\).*/\1/p' | sort -u
}
allowed=$(closure)
if ! grep -qx cmake <<<"$allowed"; then
  # apt-cache knows nothing without package lists; fetch them where we may.
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq >/dev/null 2>&1 || true; allowed=$(closure); fi
  if ! grep -qx cmake <<<"$allowed"; then
    echo "== Skipping the package check: apt has no package lists (run 'apt-get update' as root)"
    exit 0
  fi
fi

# The package that owns a file, without its architecture; empty when no package does.
owner() { dpkg-query -S "$1" 2>/dev/null | head -n 1 | sed 's/[:,].*//'; }

bad=0
check() { # WHAT FILE
  local pkg
  pkg=$(owner "$2")
  if [ -z "$pkg" ]; then
    echo "check-deps.sh: $1 ($2) belongs to no Debian package: install it from one named in scripts/packages.sh" >&2
    bad=1
  elif ! grep -qx "$pkg" <<<"$allowed"; then
    echo "check-deps.sh: $1 comes from $pkg, which scripts/packages.sh neither names nor depends on: add $pkg there" >&2
    bad=1
  fi
}

# Every CMake package the configuration found, by its config file.
while IFS= read -r dir; do
  name=$(basename "$dir")
  lower=$(tr 'A-Z' 'a-z' <<<"$name")
  config=
  for f in "$dir/${name}Config.cmake" "$dir/${lower}-config.cmake"; do [ -f "$f" ] && config=$f && break; done
  [ -n "$config" ] && check "CMake package in $dir" "$(readlink -f "$config")"
done < <(sed -n 's/^[A-Za-z0-9_]*_DIR:PATH=\(\/.*\)$/\1/p' "$cache" | grep -v "^$(pwd)" | sort -u)

# Every program the build, the tests and the README's commands run.
for prog in cmake c++ make pkg-config git clang++ clang-format xvfb-run xauth Xvfb help2man \
  dpkg-shlibdeps lintian man desktop-file-validate appstreamcli doxygen qemu-x86_64; do
  path=$(command -v "$prog" || true)
  if [ -z "$path" ]; then
    echo "check-deps.sh: the program $prog is missing: run scripts/deps.sh" >&2
    bad=1
  else
    check "the program $prog" "$(readlink -f "$path")"
  fi
done

[ "$bad" -eq 0 ] && echo "== Every package the build and the scripts use is installed by scripts/deps.sh"
exit "$bad"
