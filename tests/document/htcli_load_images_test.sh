#!/usr/bin/env bash
# htcli load-images from the shell: readable pictures end loaded (2), empty, missing, raising and out-of-folder
# names failed (3), never loading (1); with --cancel-after only loaded (2) and dropped (0) remain.
# Usage: htcli_load_images_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$dir/doc/sub"
printf '<p>pictures</p>' >"$dir/doc/page.html"
printf '\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x0c\0\0\0\x05' >"$dir/doc/a.png"
printf 'GIF89a\x06\0\x02\0' >"$dir/doc/b.gif"
printf 'BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x03\0\0\0\x09\0\0\0' >"$dir/doc/sub/c.bmp"
printf '<svg xmlns="http://www.w3.org/2000/svg"></svg>' >"$dir/doc/d.svg"
: >"$dir/doc/empty.png"
cp "$dir/doc/a.png" "$dir/outside.png"

"$htcli" load-images "$dir/doc/page.html" a.png b.gif sub/c.bmp d.svg empty.png missing.png sub ../outside.png \
  "$dir/outside.png" "$dir/doc/a.png" http://127.0.0.1:9/x.png >"$dir/out"
expected=$'a.png\t2\t4\t12\t5\nb.gif\t2\t5\t6\t2\nsub/c.bmp\t2\t2\t3\t9\nd.svg\t2\t6\t300\t150
empty.png\t3\t0\t0\t0\nmissing.png\t3\t0\t0\t0\nsub\t3\t0\t0\t0\n../outside.png\t3\t0\t0\t0
'"$dir/outside.png"$'\t3\t0\t0\t0\n'"$dir/doc/a.png"$'\t2\t4\t12\t5\nhttp://127.0.0.1:9/x.png\t3\t0\t0\t0'
[ "$(cat "$dir/out")" = "$expected" ] || fail "states and sizes: $(cat "$dir/out")"

# Freed after the first picture: every other one was dropped or had loaded, none is left loading or failed.
"$htcli" load-images "$dir/doc/page.html" --cancel-after 1 a.png b.gif sub/c.bmp a.png d.svg >"$dir/out"
grep -qv '^[02]$' <<<"$(cut -f2 "$dir/out")" && fail "a state other than 0 and 2 after --cancel-after: $(cat "$dir/out")"
[ "$(cut -f2 "$dir/out" | grep -c '^2$')" -ge 1 ] || fail "nothing loaded before the cancel: $(cat "$dir/out")"
[ "$(wc -l <"$dir/out")" -eq 5 ] || fail "one line per URL"
if "$htcli" load-images 2>/dev/null; then fail "no file"; fi
exit 0
