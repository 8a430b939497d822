#!/usr/bin/env bash
# Peak memory of `tessel strip` on one 16384 x 16384 RGBA frame (a PNG of about
# 1 MB, every pixel at alpha 200): the strip with alpha (1 GB) and the
# flattened one (0.8 GB), each beside its file's size.
#
#   bench/strip_memory.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/big.png" <<'PY'
import struct, sys, zlib
w = h = 16384
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
z = zlib.compressobj(9)
row = b'\x00' + bytes([30, 120, 200, 200]) * w
data = b''.join(z.compress(row) for _ in range(h)) + z.flush()
with open(sys.argv[1], 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', data) + chunk(b'IEND', b''))
PY
echo "input: $(stat -c %s "$work/big.png") bytes of PNG"
for mode in alpha flat; do
  args=()
  [ "$mode" = flat ] && args=(--flat)
  peak=$(/usr/bin/time -f %M "$build/bin/tessel" strip "${args[@]}" "$work/out.bmp" "$work/big.png" 2>&1 >/dev/null | tail -1)
  size=$(stat -c %s "$work/out.bmp")
  echo "$mode: strip $size bytes, peak resident $((peak * 1024)) bytes ($(python3 -c "print(f'{$peak * 1024 / $size:.2f}')") x the strip)"
  rm -f "$work/out.bmp"
done
