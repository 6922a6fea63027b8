#!/usr/bin/env bash
# Tests what an integrator gets, from an existing build: runs the commands of docs/integrating.md
# ("Building a host against it") as they stand, which install into a prefix outside the system's
# library path and build and start the host program tests/install/host_app against it (CMake,
# then pkg-config with a run path, then pkg-config with LD_LIBRARY_PATH); checks the installed
# tree and runs the installed zorhost without --plugin; builds the Debian packages with cpack,
# runs lintian over them (any error or warning fails), checks their dependencies and that they
# install together (simulated), unpacks them into a clean root and runs its zorhost demo there.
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
unset ZORHOST_PLUGIN LD_LIBRARY_PATH PKG_CONFIG_PATH
start=$SECONDS

[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build folder"
# Configured again, so that a build made before help2man was installed builds the manual page.
cmake "$build" >/dev/null
# The install folders below the prefix, as the build chose them.
cached() { sed -n "s/^$1:PATH=//p" "$build/CMakeCache.txt"; }
libdir="$(cached CMAKE_INSTALL_LIBDIR)"
bindir="$(cached CMAKE_INSTALL_BINDIR)"
datadir="$(cached CMAKE_INSTALL_DATAROOTDIR)"
multiarch="$(g++ -print-multiarch)"
[ "$libdir" = "lib/$multiarch" ] ||
  fail "the build installs libraries into $libdir, not lib/$multiarch (a build folder configured" \
    "before that default: configure it with -DCMAKE_INSTALL_LIBDIR=lib/$multiarch)"
cmake --build "$build" --target zorhost zortriggers zorhost_manpage >/dev/null

# The documented commands, each fenced block in a shell of its own, run in a copy of the source
# folder's layout (its build and tests) with a home of their own.
echo "install-test: the commands of docs/integrating.md, \"Building a host against it\""
mkdir -p "$work/src" "$work/home"
ln -s "$build" "$work/src/build"
ln -s "$source/tests" "$work/src/tests"
# blocks LANGUAGE: the section's blocks fenced as LANGUAGE, each into $work/LANGUAGE-N.
blocks() {
  awk -v language="$1" -v out="$work/$1-" '
    /^## / { inside = ($0 == "## Building a host against it") }
    inside && !block && $0 == "```" language { block = 1; ++count; next }
    block && $0 == "```" { block = 0; next }
    block { print > (out count) }
  ' docs/integrating.md
}
blocks sh
blocks cmake
if [ ! -f "$work/sh-1" ] || [ ! -f "$work/cmake-1" ]; then
  fail "docs/integrating.md shows no commands or CMake lines to run"
fi
for ((block = 1; ; ++block)); do
  script="$work/sh-$block"
  [ -f "$script" ] || break
  echo "install-test:   $(head -1 "$script")"
  if ! (cd "$work/src" && HOME="$work/home" bash -euo pipefail "$script") >"$script.log" 2>&1; then
    cat "$script.log" >&2
    fail "the documented commands above failed"
  fi
done
# The CMake lines shown are those of the host that the commands built.
while IFS= read -r line; do
  grep -Fxq -- "$line" tests/install/host_app/CMakeLists.txt ||
    fail "docs/integrating.md shows a CMake line that tests/install/host_app has not: $line"
done <"$work/cmake-1"

prefix="$work/home/zortriggers"
[ -z "$(find "$prefix" -path '*/src/*')" ] || fail "internal src/ files were installed"
for library in pax ulm vel zorshare; do
  soname="$(readelf -d "$prefix/$libdir/lib$library.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  [ "$soname" = "lib$library.so.0" ] || fail "lib$library.so has soname '$soname'"
done
readelf -d "$prefix/$bindir/zorhost" "$prefix/$libdir"/*.so* "$prefix/$libdir"/zortriggers/plugins/*.so |
  grep -E 'R(UN)?PATH' | grep -q "$build" && fail "an installed file's run path names the build tree"
[ -f "$prefix/$datadir/man/man1/zorhost.1.gz" ] || fail "zorhost's manual page was not installed"
# The Debian packages' own files come only with a package's component, not with a plain install.
[ ! -e "$prefix/$datadir/doc/libpax0" ] || fail "a plain install put a Debian package's files in place"

# Every installed header compiles from the installed tree alone (no internal header leaks in).
(cd "$prefix/include" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include <\1>|') >"$work/headers.cpp"
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++17 -fPIC -fsyntax-only \
  $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags zortriggers) "$work/headers.cpp" ||
  fail "the installed headers do not compile on their own"

echo "install-test: the installed zorhost finds the installed plug-in"
(cd "$work" && "$prefix/$bindir/zorhost" triggers) >"$work/triggers.txt"
[ "$(wc -l <"$work/triggers.txt")" -eq 38 ] || fail "the installed zorhost lists $(wc -l <"$work/triggers.txt") triggers"

echo "install-test: cpack -G DEB, lintian over every package"
if ! (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/package/*.deb)
packages="$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')"
[ "$packages" = "libpax0 libulm0 libvel0 libzorshare0 zorhost zortriggers zortriggers-dev " ] ||
  fail "cpack made the packages $packages"
# The changelog names the packages' version in its newest entry (a new version needs an entry
# in cmake/debian/changelog.in; lintian does not compare them).
version="$(dpkg-deb -f "${debs[0]}" Version)"
dpkg-deb --fsys-tarfile "$work/package/zortriggers_${version}_"*.deb |
  tar -xO ./usr/share/doc/zortriggers/changelog.gz | gzip -dc | head -1 | grep -q "^zortriggers ($version) " ||
  fail "cmake/debian/changelog.in has no entry for version $version at its top"
# Once over all of them: lintian takes seconds to start. What it still says is information
# only (lintian -I): no symbols files (the libraries' interfaces change before 1.0, and the
# shlibs bound them), no -z now and a .comment section (the project's own build flags).
lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings on the packages"; }

# Each package depends on what it needs of the others and of the system (by name; dpkg-shlibdeps
# gives the versions).
depends() { dpkg-deb -f "$work/package/$1"_*.deb Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//'; }
while read -r package needed; do
  for name in $needed; do
    depends "$package" | grep -qx "$name" ||
      fail "$package does not depend on $name: $(dpkg-deb -f "$work/package/$package"_*.deb Depends)"
  done
done <<'EOF'
libpax0 libc6 libstdc++6 libqt5core5a
libulm0 libpax0
libvel0 libulm0 libpax0
libzorshare0 libvel0 libulm0 libpax0
zortriggers libzorshare0 libvel0 libulm0 libpax0 libqt5core5a
zorhost zortriggers libzorshare0 libedit2 libqt5core5a
zortriggers-dev zortriggers libzorshare0 libvel0 libulm0 libpax0 qtbase5-dev
EOF

# And together they install on this system: every dependency is met by another of them or by
# the system's packages (apt only simulates).
apt-get install --simulate "${debs[@]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "the packages cannot be installed together"; }

echo "install-test: the packages unpacked into a clean root"
root="$work/root"
for deb in "${debs[@]}"; do dpkg -x "$deb" "$root"; done
[ -e "$root/usr/lib/$multiarch/libvel.so.0" ] || fail "the packages' libraries are not in /usr/lib/$multiarch"
# Together the packages hold what a plain install does, and only Debian's own files beside it.
installed() { (cd "$1" && find . ! -type d | grep -Ev '^\./share/doc/[^/]+/(copyright|changelog\.gz)$' | sort); }
diff <(installed "$prefix") <(installed "$root/usr") >"$work/files.diff" ||
  { cat "$work/files.diff" >&2; fail "the packages and the plain install differ in the files above"; }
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

echo "install-test: passed in $((SECONDS - start)) s (${packages% })"
