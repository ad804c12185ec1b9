#!/usr/bin/env bash
# htcli image-source against the project's test icon theme and MIME database (tests/data/icons), never the
# machine's: XDG_DATA_DIRS names only that folder, and the user's data folder and home are empty scratch folders.
# Every test icon is one colour per name and size, so the first pixel tells which file was taken.
# "headless" runs without a display; "display" on one (where GTK starts fully and reads the desktop's theme name).
# Usage: htcli_image_source_test.sh HTCLI ICONS_DATA_DIR headless|display
set -euo pipefail
htcli=$1
data=$2
mode=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$dir/home"
export HOME="$dir/home" XDG_DATA_HOME="$dir/home/data" XDG_DATA_DIRS="$data"
[ "$mode" = headless ] && unset DISPLAY

# The first pixel of a PNG as RRGGBBAA: whatever a row's filter, the first pixel of the first row is stored as is.
first_pixel() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
print(zlib.decompress(idat)[1:5].hex())
PY
}

# expect URL "yes W H KIND" PIXEL
expect_image() {
  local out
  out=$("$htcli" image-source "$1" "$dir/out.png") || fail "$1: exit $?"
  [ "$out" = "$2" ] || fail "$1: '$out', expected '$2'"
  [ "$(first_pixel "$dir/out.png")" = "$3" ] || fail "$1: first pixel $(first_pixel "$dir/out.png"), expected $3"
}

expect_none() {
  local out status=0
  out=$("$htcli" image-source "$1" "$dir/none.png") || status=$?
  [ "$status" = 1 ] || fail "$1: exit $status, expected 1"
  [ "$out" = "no" ] || fail "$1: '$out', expected 'no'"
  [ ! -e "$dir/none.png" ] || fail "$1: wrote a file"
}

# File types, from a bare extension or a file name that need not exist; each size from its own file.
expect_image "_shellsmallicons/.pdf" "yes 16 16 png" c00010ff
expect_image "_shelllargeicons/.pdf" "yes 32 32 png" a00020ff
expect_image "_ShellSmallIcons/Quarterly Report.PDF" "yes 16 16 png" c00010ff
expect_image "_shelllargeicons/notes.txt" "yes 32 32 png" 2020a0ff
# A type without an icon in the theme, and names that could reach files.
expect_none "_shellsmallicons/.zzz"
expect_none "_shelllargeicons/../../../etc/passwd"
expect_none "_shellsmallicons/$data/icons/hicolor/16x16/mimetypes/application-pdf.png"
expect_none "_shellsmallicons/$(head -c 5000 /dev/zero | tr '\0' a).pdf"

# Dialog icons at 32 px; any other name is the computer.
expect_image "_dialogicons/shield" "yes 32 32 png" 00a060ff
expect_image "_dialogicons/hand" "yes 32 32 png" f00030ff
expect_image "_dialogicons/asterisk" "yes 32 32 png" 0030f0ff
expect_image "_dialogicons/exclamation" "yes 32 32 png" f0c000ff
expect_image "_dialogicons/no such icon" "yes 32 32 png" 606060ff
expect_image "_dialogicons/$(head -c 100000 /dev/zero | tr '\0' x)" "yes 32 32 png" 606060ff

# A name the theme lacks: GTK's own missing-image icon, still 32 x 32.
cp -r "$data" "$dir/theme"
rm "$dir/theme/icons/hicolor/32x32/status/security-high.png"
out=$(XDG_DATA_DIRS="$dir/theme" "$htcli" image-source "_dialogicons/shield" "$dir/missing.png") ||
  fail "shield without its icon: exit $?"
[ "$out" = "yes 32 32 png" ] || fail "shield without its icon: '$out'"
cmp -s "$dir/missing.png" "$dir/out.png" && fail "shield without its icon gave the computer"
[ "$(first_pixel "$dir/missing.png")" != 00a060ff ] || fail "shield without its icon gave the shield"

# The program has no forms.
expect_none "_forms/ChatForm/Logo"
expect_none "_forms/ChatForm/Icons/0"
# Without OUT only the answer is printed.
[ "$("$htcli" image-source "_dialogicons/question")" = "yes 32 32 png" ] || fail "question without OUT"
echo ok
