#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and uses it as a user would: the
# files are where they belong, the program runs from there without environment
# variables, registers the installed module, and the embedding example builds
# against it through pkg-config and through find_package(Tessel), then runs.
# usage: check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tessel-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tessel lib/libtessel.so lib/libtessel.so.1 lib/libtessel-platform.so.1 lib/tessel/TESSEL.OCX \
         include/tessel/tessel.hpp lib/pkgconfig/tessel.pc lib/cmake/Tessel/TesselConfig.cmake \
         lib/cmake/Tessel/TesselTargets.cmake share/tessel/examples/player.lua share/tessel/examples/embed/player.cpp \
         share/doc/tessel/README.md; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/lib/libtessel-platform.so.1")" = libtessel-platform.so.1.0.0 ] || fail "the platform's soname link"
objdump -p "$prefix/lib/libtessel-platform.so.1" | grep -q "SONAME *libtessel-platform.so.1" || fail "the platform's soname"

# Nothing from the build tree may be needed: it is hidden for the run.
export TESSEL_REGISTRY=$work/registry.reg
unset LD_LIBRARY_PATH
art=$work/art
mkdir -p "$art"
"$prefix/bin/tessel" run --headless "$prefix/share/tessel/examples/make_art.lua" "$art" >/dev/null
"$prefix/bin/tessel" run --headless --png "$work/lua.png" "$prefix/share/tessel/examples/player.lua" "$art" >/dev/null
[ -s "$work/lua.png" ] || fail "the installed program wrote no picture"
"$prefix/bin/tessel" register | grep -q "registered $prefix/lib/tessel/TESSEL.OCX" || fail "register names the installed module"
grep -q "$prefix/lib/tessel/TESSEL.OCX" "$TESSEL_REGISTRY" || fail "the registry names the installed module"

check_player() {
  local out
  out=$("$1" "$art")
  grep -q 'ButtonPress "Play"' <<<"$out" || fail "$1: no ButtonPress for Play: $out"
  grep -q 'ButtonPress "Repeat"' <<<"$out" || fail "$1: no ButtonPress for Repeat"
  grep -q 'Play shows 0x466E1E' <<<"$out" || fail "$1: Play does not show its on look: $out"
  grep -q 'Repeat on: 1' <<<"$out" || fail "$1: Repeat is not on"
}

# Through pkg-config.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig c++ -std=c++20 "$prefix/share/tessel/examples/embed/player.cpp" \
  $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessel) -o "$work/player-pc"
check_player "$work/player-pc"

# Through find_package(Tessel).
cmake -S "$prefix/share/tessel/examples/embed" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
check_player "$work/cmake-build/embed_player"
# A surface host: the SDL2 overlay example, a C program with its own loop,
# built through pkg-config and run on SDL's offscreen driver.
if pkg-config --exists sdl2; then
  [ -e "$prefix/share/tessel/examples/sdl/overlay.c" ] || fail "missing share/tessel/examples/sdl/overlay.c"
  cc "$prefix/share/tessel/examples/sdl/overlay.c" \
    $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessel sdl2) -o "$work/overlay"
  SDL_VIDEODRIVER=offscreen "$work/overlay" "$art" --frames 1 --screenshot "$work/overlay.bmp" \
    || fail "the overlay example failed"
  [ "$(head -c 2 "$work/overlay.bmp")" = BM ] || fail "the overlay example wrote no screenshot"
fi
echo "check-install: the installed tree works"
