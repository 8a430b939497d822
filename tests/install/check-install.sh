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
version=$(sed -n 's/^#define TESSEL_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/tessel/tessel.hpp")
[ "$(readlink "$prefix/lib/libtessel-platform.so.1")" = "libtessel-platform.so.$version" ] || fail "the platform's soname link"
[ "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion tessel)" = "$version" ] || fail "pkg-config's version is not the header's"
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

# Through pkg-config: in the compiler's own mode and as strict C++17, the
# floor of the toolkits' users.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig c++ "$prefix/share/tessel/examples/embed/player.cpp" \
  $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessel) -o "$work/player-pc"
check_player "$work/player-pc"
c++ -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only "$prefix/share/tessel/examples/embed/player.cpp" \
  $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags tessel) || fail "the embedding example is not C++17"
grep -q "cxx_std_17" "$prefix/lib/cmake/Tessel/TesselTargets.cmake" || fail "Tessel::tessel does not ask for C++17"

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

# Each Qt widget the build has (Qt 6: component Qt, also Qt6; Qt 5:
# component Qt5): its files, then the guide's program (taken from the
# installed guide) and the editor example, each through pkg-config (the
# guide's program also as strict C++17) and through find_package(Tessel
# COMPONENTS ...).
export QT_QPA_PLATFORM=offscreen
qt_checked=0
for qt in "6 Qt" "5 Qt5"; do
  set -- $qt
  major=$1 component=$2
  [ -e "$build/bin/libtessel-qt$major.so.1" ] || continue
  qt_checked=1
  for f in lib/libtessel-qt$major.so lib/libtessel-qt$major.so.1 include/tessel/qt/TesselWidget.h \
           lib/pkgconfig/tessel-qt$major.pc lib/cmake/Tessel/Tessel$component.cmake \
           lib/cmake/Tessel/Tessel${component}Targets.cmake \
           share/tessel/examples/qt/editor.cpp share/tessel/examples/qt/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "missing $f"
  done
  objdump -p "$prefix/lib/libtessel-qt$major.so.1" | grep -q "SONAME *libtessel-qt$major.so.1" ||
    fail "the Qt $major widget's soname"
  qt=$work/qt$major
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
  flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tessel-qt$major)
  c++ -std=c++17 -Wall -Wextra -pedantic "$qt/hello_qt.cpp" $flags -o "$qt/hello-pc"
  run_hello "$qt/hello-pc"
  c++ "$qt/hello_qt.cpp" $flags -o "$qt/hello-default"
  run_hello "$qt/hello-default"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(HelloQt LANGUAGES CXX)' 'set(CMAKE_CXX_STANDARD 17)' \
    "find_package(Tessel 1 REQUIRED COMPONENTS $component)" 'add_executable(hello_qt hello_qt.cpp)' \
    "target_link_libraries(hello_qt PRIVATE Tessel::$component)" >"$qt/CMakeLists.txt"
  cmake -S "$qt" -B "$qt/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$qt/build" >/dev/null
  run_hello "$qt/build/hello_qt"
  # The editor, through find_package with the Qt it asks for, and through pkg-config.
  cmake -S "$prefix/share/tessel/examples/qt" -B "$qt/editor" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DTESSEL_QT=$major >/dev/null
  cmake --build "$qt/editor" >/dev/null
  "$qt/editor/qt_editor" "$art" --grab "$qt/editor.png" 2>/dev/null
  [ -s "$qt/editor.png" ] || fail "the installed Qt $major editor example drew no picture"
  c++ "$prefix/share/tessel/examples/qt/editor.cpp" $flags -o "$qt/editor-pc"
  "$qt/editor-pc" "$art" --grab "$qt/editor-pc.png" 2>/dev/null
  [ -s "$qt/editor-pc.png" ] || fail "the Qt $major editor built through pkg-config drew no picture"
  ldd "$qt/editor-pc" | grep -q "libQt${major}Widgets" || fail "the Qt $major editor is not a Qt $major program"
done
# Tessel::Qt6 names the Qt 6 widget as Tessel::Qt does.
if [ -e "$build/bin/libtessel-qt6.so.1" ]; then
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(HelloQt6 LANGUAGES CXX)' \
    'find_package(Tessel 1 REQUIRED COMPONENTS Qt6)' 'add_executable(hello_qt hello_qt.cpp)' \
    'target_link_libraries(hello_qt PRIVATE Tessel::Qt6)' >"$work/qt6/CMakeLists.txt"
  cmake -S "$work/qt6" -B "$work/qt6/build-alias" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/qt6/build-alias" >/dev/null || fail "Tessel::Qt6 does not build"
fi
[ "$qt_checked" = 1 ] || ! pkg-config --exists Qt6Widgets || fail "Qt 6 is installed but no Qt widget was built"

# The GTK widgets, each when its GTK is there: the library's files, the
# program of the embedding guide (one source for both) built through
# pkg-config and through find_package(Tessel COMPONENTS GtkN), and the viewer
# through find_package and pkg-config; the guide's program then runs on an X
# display of its own and ends when its Quit button is clicked.
# usage: check_gtk MAJOR GTK_PKG
check_gtk() {
  local major=$1 gtk=$2 gtkdir=$work/gtk$1
  for f in lib/libtessel-gtk$major.so lib/libtessel-gtk$major.so.1 include/tessel/gtk/tessel-gtk.h \
           lib/pkgconfig/tessel-gtk$major.pc lib/cmake/Tessel/TesselGtk$major.cmake \
           share/tessel/examples/gtk/viewer.c share/tessel/examples/gtk/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "missing $f"
  done
  objdump -p "$prefix/lib/libtessel-gtk$major.so.1" | grep -q "SONAME *libtessel-gtk$major.so.1" || fail "the GTK $major widget's soname"
  mkdir -p "$gtkdir"
  sed -n '/^\/\* hello.c:/,/^```$/p' "$prefix/share/doc/tessel/embedding.md" | sed '$d' >"$gtkdir/hello.c"
  [ -s "$gtkdir/hello.c" ] || fail "the embedding guide has no GTK program"
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  pkg-config --print-requires tessel-gtk$major | grep -q "^$gtk" || fail "tessel-gtk$major does not require $gtk"
  cc -Wall "$gtkdir/hello.c" $(pkg-config --cflags --libs tessel-gtk$major) -o "$gtkdir/hello-pc" ||
    fail "the guide's GTK program does not build for GTK $major through pkg-config"
  cc -Wall "$prefix/share/tessel/examples/gtk/viewer.c" $(pkg-config --cflags --libs tessel-gtk$major) -lm \
    -o "$gtkdir/viewer-pc" || fail "the GTK viewer does not build for GTK $major through pkg-config"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(Hello LANGUAGES C)' \
    "find_package(Tessel 1 REQUIRED COMPONENTS Gtk$major)" 'add_executable(hello hello.c)' \
    "target_link_libraries(hello PRIVATE Tessel::Gtk$major)" >"$gtkdir/CMakeLists.txt"
  cmake -S "$gtkdir" -B "$gtkdir/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$gtkdir/build" >/dev/null || fail "the guide's GTK program does not build for GTK $major through CMake"
  cmake -S "$prefix/share/tessel/examples/gtk" -B "$gtkdir/viewer-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DVIEWER_GTK=$major >/dev/null
  cmake --build "$gtkdir/viewer-build" >/dev/null || fail "the GTK viewer does not build for GTK $major through CMake"
  ldd "$gtkdir/viewer-build/tessel_gtk_viewer" | grep -q "libtessel-gtk$major.so.1" ||
    fail "the viewer built for GTK $major does not use libtessel-gtk$major"
  unset PKG_CONFIG_PATH
  for hello in "$gtkdir/hello-pc" "$gtkdir/build/hello"; do
    # Lines as they come, so that a press is seen while the program runs.
    stdbuf -oL "$hello" "$art" >"$gtkdir/hello.out" 2>&1 &
    local pid=$!
    shown() { xdotool search --onlyvisible --name '^Hello$' >/dev/null 2>&1; }
    poll shown || fail "$hello showed no window: $(cat "$gtkdir/hello.out")"
    # A click counts once the toolbar is drawn: Next is clicked until it is heard.
    next_heard() { xdotool mousemove 90 20 click 1 >/dev/null 2>&1; grep -q '^Next pressed$' "$gtkdir/hello.out"; }
    poll next_heard || fail "$hello heard no Next: $(cat "$gtkdir/hello.out")"
    ended() { ! kill -0 $pid 2>/dev/null; }
    quit_heard() { xdotool mousemove 154 18 click 1 >/dev/null 2>&1; ended; }
    if ! poll quit_heard; then kill $pid; fail "$hello did not end on Quit"; fi
    wait $pid || fail "$hello failed: $(cat "$gtkdir/hello.out")"
  done
}
if pkg-config --exists gtk4 || pkg-config --exists gtk+-3.0; then
  Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  # Every wait polls its condition, however slowly a busy machine runs.
  poll() { local until=$((SECONDS + 30)); while ! "$@"; do [ $SECONDS -lt $until ] || return 1; sleep 0.05; done; }
  poll test -s "$work/display" || fail "no Xvfb for the GTK programs"
  export DISPLAY=:$(cat "$work/display")
  reachable() { xdotool getdisplaygeometry >/dev/null 2>&1; }
  poll reachable || fail "Xvfb named display $DISPLAY, which no client reaches"
  if pkg-config --exists gtk4; then
    check_gtk 4 gtk4
    [ -e "$prefix/lib/cmake/Tessel/TesselGtk.cmake" ] || fail "missing lib/cmake/Tessel/TesselGtk.cmake"
  fi
  if pkg-config --exists gtk+-3.0; then check_gtk 3 gtk+-3.0; fi
fi
# The Python package: Debian's python3 finds it under this prefix once its
# site folder is read (as /usr/local's is), and it finds the installed
# libtessel beside it, with no environment variable.
python=/usr/bin/python3
if [ -x "$python" ]; then
  pyver=$("$python" -c 'import sys; print("python%d.%d" % sys.version_info[:2])')
  [ -e "$prefix/lib/python3/dist-packages/tessel/__init__.py" ] || fail "missing lib/python3/dist-packages/tessel"
  [ -e "$prefix/lib/$pyver/dist-packages/tessel.pth" ] || fail "missing lib/$pyver/dist-packages/tessel.pth"
  found=$(env -u PYTHONPATH -u TESSEL_LIBRARY -u TESSEL_BUILD_DIR "$python" -c "
import site; site.addsitedir('$prefix/lib/$pyver/dist-packages')
import tessel; print(tessel.library_path())") || fail "Debian's python3 does not find the installed package"
  [ "$found" = "$prefix/lib/libtessel.so.1" ] || fail "the installed package loaded $found"
  # pip into a fresh virtual environment, from the sources, offline: the
  # build backend from Debian's wheels; the library through pkg-config.
  if "$python" -c 'import ensurepip' 2>/dev/null && [ -d /usr/share/python-wheels ]; then
    "$python" -m venv "$work/venv" || fail "no virtual environment"
    "$work/venv/bin/pip" install -q --no-index --find-links /usr/share/python-wheels wheel ||
      fail "the virtual environment takes no wheel package"
    cp -r "$source/bindings/python" "$work/package"
    rm -rf "$work/package/build" "$work/package/tessel.egg-info"
    "$work/venv/bin/pip" install -q --no-build-isolation --no-index "$work/package" >"$work/pip.out" 2>&1 ||
      fail "pip install failed: $(cat "$work/pip.out")"
    out=$(cd "$work" && env -u PYTHONPATH -u TESSEL_LIBRARY -u TESSEL_BUILD_DIR \
          PKG_CONFIG_PATH="$prefix/lib/pkgconfig" "$work/venv/bin/python" -c "
import tessel
assert tessel.__file__.startswith('$work/venv/'), tessel.__file__
with tessel.Host(headless=True, quiet=True) as host:
    c = host.control(width=50, height=20)
    print(tessel.__version__ == tessel.version(), tessel.library_path(), c.GetControlWidth())") ||
      fail "the package pip installed does not run"
    [ "$out" = "True $prefix/lib/libtessel.so.1 50" ] || fail "the package pip installed says: $out"
  fi
fi
echo "check-install: the installed tree works"
