#!/usr/bin/env bash
# Tests what an integrator gets, from an existing build: installs it into a temporary prefix,
# builds the host program tests/install/host_app against it (find_package, then pkg-config) and
# runs it; runs the installed zorhost without --plugin; builds the Debian package with cpack,
# unpacks it into a clean root and runs its zorhost demo there.
# Usage: scripts/install-test.sh [BUILD_DIR] (default build, a build without ZOR_SANITIZE; what
# the install needs is built first if out of date).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --install
build="$(realpath "${1:-build}")"
source="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install-test: $*" >&2; exit 1; }
# Nothing below may find the plug-in or the libraries through the environment or the build tree.
unset ZORHOST_PLUGIN LD_LIBRARY_PATH
start=$SECONDS

[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build folder"
# The install folders below the prefix, as the build chose them (lib may be lib/<multiarch>).
cached() { sed -n "s/^$1:PATH=//p" "$build/CMakeCache.txt"; }
libdir="$(cached CMAKE_INSTALL_LIBDIR)"
bindir="$(cached CMAKE_INSTALL_BINDIR)"
datadir="$(cached CMAKE_INSTALL_DATAROOTDIR)"
cmake --build "$build" --target zorhost zortriggers >/dev/null

echo "install-test: cmake --install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -z "$(find "$prefix" -path '*/src/*')" ] || fail "internal src/ files were installed"
for library in pax ulm vel zorshare; do
  soname="$(readelf -d "$prefix/$libdir/lib$library.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  [ "$soname" = "lib$library.so.0" ] || fail "lib$library.so has soname '$soname'"
done
readelf -d "$prefix/$bindir/zorhost" "$prefix/$libdir"/*.so* "$prefix/$libdir"/zortriggers/plugins/*.so |
  grep -E 'R(UN)?PATH' | grep -q "$build" && fail "an installed file's run path names the build tree"

echo "install-test: a host program built with find_package(ZorTriggers)"
cmake -S tests/install/host_app -B "$work/host_app" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host_app" >/dev/null
"$work/host_app/host_app"

echo "install-test: the same program built with pkg-config"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
plugin="$(pkg-config --variable=plugin zortriggers)"
[ "$plugin" = "$prefix/$libdir/zortriggers/plugins/libzortriggers.so" ] || fail "pkg-config's plugin is $plugin"
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++17 -o "$work/host_app_pc" tests/install/host_app/main.cpp -DZOR_PLUGIN="\"$plugin\"" \
  $(pkg-config --cflags --libs zortriggers) -ldl -Wl,-rpath,"$prefix/$libdir"
"$work/host_app_pc"

# Every installed header compiles from the installed tree alone (no internal header leaks in).
(cd "$prefix/include" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include <\1>|') >"$work/headers.cpp"
# shellcheck disable=SC2046
g++ -std=c++17 -fsyntax-only $(pkg-config --cflags zortriggers) "$work/headers.cpp" ||
  fail "the installed headers do not compile on their own"

echo "install-test: the installed zorhost finds the installed plug-in"
(cd "$work" && "$prefix/$bindir/zorhost" triggers) >"$work/triggers.txt"
[ "$(wc -l <"$work/triggers.txt")" -eq 38 ] || fail "the installed zorhost lists $(wc -l <"$work/triggers.txt") triggers"

echo "install-test: cpack -G DEB, unpacked into a clean root"
if ! (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
deb="$(ls "$work"/package/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt5core5a libstdc++6 libc6; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
root="$work/root"
dpkg -x "$deb" "$root"
ldd "$root/usr/$bindir/zorhost" | grep -E 'lib(pax|ulm|vel|zorshare)\.so' | grep -vq "$root" &&
  fail "the package's zorhost loads host libraries from outside the package"
(cd "$work" && "$root/usr/$bindir/zorhost" demo) >"$work/demo.txt"
grep -q '^edit 1: ok' "$work/demo.txt" || fail "the package's zorhost demo printed no edit lines"
# The demo's own sample as the package installed it (the demo prefers the source tree it was
# built from when that is still there).
examples="$root/usr/$datadir/zorhost/examples"
(cd "$work" && "$root/usr/$bindir/zorhost" run "$examples/sample-project.json" "$examples/sample-edits.json") |
  cmp -s - <(cd "$work" && "$root/usr/$bindir/zorhost" run "$source/examples/sample-project.json" \
    "$source/examples/sample-edits.json") || fail "the package's examples differ in outcome from the source's"

echo "install-test: passed in $((SECONDS - start)) s ($(basename "$deb"))"
