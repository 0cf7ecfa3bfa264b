#!/usr/bin/env bash
# Makes the Debian packages quenlor and libquenlor-dev from a built folder, checks them with
# lintian, installs both with apt-get, uses them from the PATH as a user would (the programs,
# the man page, the library with find_package and with pkg-config) and removes them again, also
# when a step fails, checking that no file of theirs stays behind.
#   scripts/package.sh BUILD_DIR   (configured and built with the programs, e.g. build/dev)
# The packages stay in BUILD_DIR/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package.sh: $*" >&2; exit 1; }
build=${1:?usage: scripts/package.sh BUILD_DIR}
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build folder"
build=$(cd "$build" && pwd)
grep -q '^QUENLOR_BUILD_PROGRAMS:BOOL=ON' "$build/CMakeCache.txt" ||
  fail "$build builds the library alone: the packages need the programs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
packages=(quenlor libquenlor-dev)
bash scripts/deps.sh >/dev/null # lintian, dpkg-shlibdeps and the validators

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null; then
  SUDO=(sudo)
else
  fail "installing the packages needs root: run it as root"
fi
export DEBIAN_FRONTEND=noninteractive
apt=("${SUDO[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=300)

# The packages must run on any amd64 processor.
if grep -q -e '-march=native' -e '-mtune=native' "$build/compile_commands.json"; then
  fail "$build compiles with -march=native or -mtune=native: its binaries would not run on every amd64 processor"
fi

# The changelog's newest version is the one being packaged.
newest=$(sed -n 's/^## \[\([0-9.]*\)\].*/\1/p' CHANGELOG.md | head -n 1)
[ "$newest" = "$version" ] || fail "CHANGELOG.md's newest version is $newest, the project's is $version: add $version to it"

echo "== Making the packages from $build"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; fail "cpack failed"; }
debs=()
for p in "${packages[@]}"; do
  deb=$build/packages/${p}_${version}_amd64.deb
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$build/packages")"
  debs+=("$deb")
done

echo "== Checking them with lintian (errors fail)"
# lintian warns that it runs as root; that warning is not about the packages.
lintian --fail-on error "${debs[@]}" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian found errors (above)"

# Everything the packages hold, to find it gone again at the end.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for deb in "${debs[@]}"; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.*[^/]\)$|/\1|p'
done >"$tmp/files"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${packages[@]}"; do
  ! installed "$p" || fail "$p is installed already: remove it first (apt-get remove $p), this check would remove it"
done
while read -r f; do
  [ ! -e "$f" ] || fail "$f exists already and is not the packages': the install would replace it"
done <"$tmp/files"

remove() {
  local status=$?
  set +e
  echo "== Removing the packages"
  "${apt[@]}" purge "${packages[@]}" >"$tmp/apt.log" 2>&1 || cat "$tmp/apt.log" >&2
  local left=0 p f
  for p in "${packages[@]}"; do
    if installed "$p"; then echo "package.sh: $p is still installed" >&2; left=1; fi
  done
  while read -r f; do
    if [ -e "$f" ]; then echo "package.sh: $f is still there after the removal" >&2; left=1; fi
  done <"$tmp/files"
  rm -rf "$tmp"
  [ "$left" -eq 0 ] && echo "== Both packages are removed, and no file of theirs is left"
  [ "$status" -ne 0 ] && exit "$status"
  exit "$left"
}
trap remove EXIT

echo "== Installing them with apt-get"
"${apt[@]}" install "${debs[@]}" >"$tmp/apt.log" 2>&1 ||
  fail "apt-get could not install the packages: $(cat "$tmp/apt.log")"

echo "== Using them from the PATH"
# Only the system's own folders, so that nothing of the build tree is found.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH
[ "$(command -v quenlor-run)" = /usr/bin/quenlor-run ] || fail "quenlor-run is not found in /usr/bin"
[ "$(quenlor-run --version)" = "quenlor-run $version" ] ||
  fail "quenlor-run --version says '$(quenlor-run --version)', not 'quenlor-run $version'"
[ "$(quenlor-test --version)" = "quenlor-test $version" ] ||
  fail "quenlor-test --version says '$(quenlor-test --version)'"
# A run of 1000 ticks that does not stop early: the installed, stripped program gives what the
# build folder's gives.
args=(--seed 1001 --ticks 1000 --perfect-only --randomize-every 1)
run=$(cd "$tmp" && quenlor-run "${args[@]}") || fail "quenlor-run ${args[*]} failed"
[[ $run == *'"ticks":1000,'* ]] || fail "quenlor-run ${args[*]} printed: $run"
[ "$run" = "$("$build/quenlor-run" "${args[@]}")" ] ||
  fail "the installed quenlor-run gives another run than $build/quenlor-run: $run"
echo "$run"

man -w quenlor-run >/dev/null || fail "man -w quenlor-run finds no page"
man -w quenlor-test >/dev/null || fail "man -w quenlor-test finds no page"
page=$(MANWIDTH=80 man quenlor-run 2>/dev/null)
for section in "EXIT STATUS" --seed --study --version; do
  grep -q -e "$section" <<<"$page" || fail "man quenlor-run has no $section"
done
echo "man -w quenlor-run: $(man -w quenlor-run)"

desktop-file-validate /usr/share/applications/quenlor-test.desktop ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net /usr/share/metainfo/org.quenlor.QuenlorTest.metainfo.xml >/dev/null ||
  fail "the metainfo does not validate: $(appstreamcli validate --no-net /usr/share/metainfo/*.xml)"
[ -f /usr/share/icons/hicolor/scalable/apps/quenlor-test.svg ] || fail "the icon is not installed"
bash -c 'source /usr/share/bash-completion/completions/quenlor-run && complete -p quenlor-run' \
  >/dev/null || fail "the bash completion does not load"
echo "desktop entry, metainfo, icon and completion are in place"

echo "== Building examples/xor against the installed library, without any prefix"
cmake -S examples/xor -B "$tmp/xor" -DCMAKE_BUILD_TYPE=Release >/dev/null
found=$(sed -n 's/^Quenlor_DIR:PATH=//p' "$tmp/xor/CMakeCache.txt")
[[ $found == /usr/lib/* ]] || fail "find_package(Quenlor) found $found, not the package's"
cmake --build "$tmp/xor" >/dev/null
expected="seed 1: XOR solved in generation 48 by network 63"
out=$("$tmp/xor/quenlor-xor" | head -n 1)
[ "$out" = "$expected" ] || fail "the example built with find_package printed '$out', not '$expected'"
[ "$(pkg-config --modversion quenlor)" = "$version" ] || fail "pkg-config finds no quenlor $version"
# shellcheck disable=SC2046 # the flags are words
c++ -std=c++20 -O2 examples/xor/xor.cpp $(pkg-config --cflags --libs quenlor) -o "$tmp/xor-pc"
out=$("$tmp/xor-pc" | head -n 1)
[ "$out" = "$expected" ] || fail "the example built with pkg-config printed '$out', not '$expected'"
echo "$out (find_package and pkg-config)"
echo "== The packages install, work from the PATH and build the example"
