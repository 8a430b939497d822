#!/usr/bin/env bash
# Takes docs/pictures/gtk-viewer.png: the GTK image viewer running on an X
# display of its own, the pointer resting on Zoom in until its tooltip shows.
# usage: docs/pictures/gtk-viewer.sh [BUILD_DIR]   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tessel-gtk-picture-XXXXXX)
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $viewer $xvfb 2>/dev/null; rm -rf "$work"' EXIT
viewer=
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
"$build/bin/tessel_gtk_viewer" "$build/examples-art" "$build/examples-art/landscape.bmp" &
viewer=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'Viewer' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5
xdotool mousemove 62 20   # Zoom in
sleep 2.2
id=$(xdotool search --onlyvisible --name 'Viewer' | head -1)
eval "$(xdotool getwindowgeometry --shell "$id")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/shot.png"
# The pointer is not in the picture; the tooltip is.
mv "$work/shot.png" "$here/gtk-viewer.png"
echo "wrote $here/gtk-viewer.png"
