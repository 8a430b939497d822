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

# The Qt widget, when the build has it: its files, then the guide's program
# (taken from the installed guide) through pkg-config and through
# find_package(Tessel COMPONENTS Qt), and the editor example.
if [ -e "$build/bin/libtessel-qt6.so.1" ]; then
  for f in lib/libtessel-qt6.so lib/libtessel-qt6.so.1 include/tessel/qt/TesselWidget.h lib/pkgconfig/tessel-qt6.pc \
           lib/cmake/Tessel/TesselQt.cmake lib/cmake/Tessel/TesselQtTargets.cmake \
           share/tessel/examples/qt/editor.cpp share/tessel/examples/qt/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "missing $f"
  done
  objdump -p "$prefix/lib/libtessel-qt6.so.1" | grep -q "SONAME *libtessel-qt6.so.1" || fail "the Qt widget's soname"
  export QT_QPA_PLATFORM=offscreen
  qt=$work/qt
  mkdir -p "$qt"
  sed -n '/^## Inside a Qt application/,/^## /p' "$prefix/share/doc/tessel/embedding.md" |
    sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' >"$qt/hello_qt.cpp"
  grep -q "tessel::TesselWidget" "$qt/hello_qt.cpp" || fail "the guide has no Qt program"
  # Shown and left running: still alive after a second, nothing reported.
  run_hello() {
    local status=0
    timeout 1 "$1" "$art" 2>"$qt/stderr" || status=$?
    [ "$status" = 124 ] || fail "$1 ended with status $status: $(cat "$qt/stderr")"
    ! grep -q "hello_qt:" "$qt/stderr" || fail "$1: $(cat "$qt/stderr")"
  }
  c++ -std=c++20 "$qt/hello_qt.cpp" $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessel-qt6) \
    -o "$qt/hello-pc"
  run_hello "$qt/hello-pc"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(HelloQt LANGUAGES CXX)' 'set(CMAKE_CXX_STANDARD 20)' \
    'find_package(Tessel 1 REQUIRED COMPONENTS Qt)' 'add_executable(hello_qt hello_qt.cpp)' \
    'target_link_libraries(hello_qt PRIVATE Tessel::Qt)' >"$qt/CMakeLists.txt"
  cmake -S "$qt" -B "$qt/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$qt/build" >/dev/null
  run_hello "$qt/build/hello_qt"
  cmake -S "$prefix/share/tessel/examples/qt" -B "$work/qt-editor" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/qt-editor" >/dev/null
  "$work/qt-editor/qt_editor" "$art" --grab "$qt/editor.png" 2>/dev/null
  [ -s "$qt/editor.png" ] || fail "the installed editor example drew no picture"
fi

# The GTK widget, when GTK 4 is there: its files, the program of the
# embedding guide built through pkg-config and the viewer through
# find_package(Tessel COMPONENTS Gtk); the guide's program then runs on an X
# display of its own and ends when its Quit button is clicked.
if pkg-config --exists gtk4; then
  for f in lib/libtessel-gtk4.so lib/libtessel-gtk4.so.1 include/tessel/gtk/tessel-gtk.h lib/pkgconfig/tessel-gtk4.pc \
           lib/cmake/Tessel/TesselGtk.cmake lib/cmake/Tessel/TesselGtkTargets.cmake \
           share/tessel/examples/gtk/viewer.c share/tessel/examples/gtk/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "missing $f"
  done
  objdump -p "$prefix/lib/libtessel-gtk4.so.1" | grep -q "SONAME *libtessel-gtk4.so.1" || fail "the GTK widget's soname"
  sed -n '/^\/\* hello.c:/,/^```$/p' "$prefix/share/doc/tessel/embedding.md" | sed '$d' >"$work/hello.c"
  [ -s "$work/hello.c" ] || fail "the embedding guide has no GTK program"
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  cc -Wall "$work/hello.c" $(pkg-config --cflags --libs tessel-gtk4) -o "$work/hello" || fail "the guide's GTK program does not build"
  cmake -S "$prefix/share/tessel/examples/gtk" -B "$work/gtk-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/gtk-build" >/dev/null || fail "the GTK viewer does not build against the installed tree"
  unset PKG_CONFIG_PATH
  # Every wait polls its condition, however slowly a busy machine runs.
  poll() { local until=$((SECONDS + 30)); while ! "$@"; do [ $SECONDS -lt $until ] || return 1; sleep 0.05; done; }
  Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  poll test -s "$work/display" || fail "no Xvfb for the GTK program"
  export DISPLAY=:$(cat "$work/display")
  reachable() { xdotool getdisplaygeometry >/dev/null 2>&1; }
  poll reachable || fail "Xvfb named display $DISPLAY, which no client reaches"
  # Lines as they come, so that a press is seen while the program runs.
  stdbuf -oL "$work/hello" "$art" >"$work/hello.out" 2>&1 &
  hello=$!
  shown() { xdotool search --onlyvisible --name '^Hello$' >/dev/null 2>&1; }
  poll shown || fail "the guide's GTK program showed no window: $(cat "$work/hello.out")"
  # A click counts once the toolbar is drawn: Next is clicked until it is heard.
  next_heard() { xdotool mousemove 90 20 click 1 >/dev/null 2>&1; grep -q '^Next pressed$' "$work/hello.out"; }
  poll next_heard || fail "the guide's GTK program heard no Next: $(cat "$work/hello.out")"
  ended() { ! kill -0 $hello 2>/dev/null; }
  quit_heard() { xdotool mousemove 154 18 click 1 >/dev/null 2>&1; ended; }
  if ! poll quit_heard; then kill $hello; fail "the guide's GTK program did not end on Quit"; fi
  wait $hello || fail "the guide's GTK program failed: $(cat "$work/hello.out")"
  grep -q '^Next pressed$' "$work/hello.out" || fail "the guide's GTK program heard no Next: $(cat "$work/hello.out")"
fi
echo "check-install: the installed tree works"
