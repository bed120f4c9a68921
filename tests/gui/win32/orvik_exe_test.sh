#!/usr/bin/env bash
# orvik.exe driven as a user would: the folders typed, Copy (or Move after a
# switch to English) picked, Go clicked. The log it shows and the files it
# leaves are those the Linux window shows and leaves over the same fragments.
#   orvik_exe_test.sh DRIVE_ORVIK.EXE ORVIK.EXE
set -euo pipefail
driver=$1
orvik=$2
here=$(cd "$(dirname "$0")" && pwd)
# The regional settings of the session: a full stop before the decimals.
export LC_ALL=C.UTF-8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fragments() {  # the fragments of the window tests (tests/gui/win32/harness.cpp)
  rm -rf "$tmp/Quelle ä" "$tmp/Ziel ö"
  mkdir -p "$tmp/Quelle ä" "$tmp/Ziel ö"
  local s="$tmp/Quelle ä"
  { printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'; head -c 300 /dev/zero | tr '\0' x; } >"$s/A.CHK"
  printf '%%PDF-1.4\n%%\xe2\xe3\xcf\xd3\n1 0 obj\n' >"$s/B.CHK"
  printf 'hello, nothing to recognise here\n' >"$s/C.CHK"
  { printf 'RIFF\x24\x10\x00\x00AVI LIST'; head -c 600 /dev/zero; } >"$s/D.CHK"
  printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00' >"$s/Foto_ä.CHK"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
names() { (cd "$1" && ls -A | LC_ALL=C sort | tr '\n' ' '); }
fail=0
check() {  # what, expected, got
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"; diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true; fail=1
  else
    echo "ok: $1"
  fi
}

fragments
log=$("$here/../../../scripts/wine-run-gui" "$driver" run "$orvik" \
      "$(windows_path "$tmp/Quelle ä")" "$(windows_path "$tmp/Ziel ö")" copy | tr -d '\r')
check "German log, copy" "$(cat "$here/expected_copy_de.txt")" "$log"
check "copies" "A.CHK.jpg B.CHK.pdf D.CHK.avi Foto_ä.CHK.jpg " "$(names "$tmp/Ziel ö")"
check "fragments stay" "A.CHK B.CHK C.CHK D.CHK Foto_ä.CHK " "$(names "$tmp/Quelle ä")"

fragments
log=$("$here/../../../scripts/wine-run-gui" "$driver" run "$orvik" \
      "$(windows_path "$tmp/Quelle ä")" "$(windows_path "$tmp/Ziel ö")" move en | tr -d '\r')
check "English log, move" "$(cat "$here/expected_move_en.txt")" "$log"
check "moved" "A.CHK.jpg B.CHK.pdf D.CHK.avi Foto_ä.CHK.jpg " "$(names "$tmp/Ziel ö")"
check "unidentified stays" "C.CHK " "$(names "$tmp/Quelle ä")"

# Enter in the source field runs Go, through the program's own message loop.
fragments
log=$("$here/../../../scripts/wine-run-gui" "$driver" enter "$orvik" \
      "$(windows_path "$tmp/Quelle ä")" "$(windows_path "$tmp/Ziel ö")" | tr -d '\r')
check "Enter in the source field, German log" "$(cat "$here/expected_copy_de.txt")" "$log"
check "copies after Enter" "A.CHK.jpg B.CHK.pdf D.CHK.avi Foto_ä.CHK.jpg " "$(names "$tmp/Ziel ö")"

# Started with a folder (Windows does so for a folder dropped onto the
# program or its shortcut), or a fragment in it: the source field names the
# folder, every character of its name intact.
for given in "Quelle ä" "Quelle ä/Foto_ä.CHK"; do
  got=$("$here/../../../scripts/wine-run-gui" "$driver" start "$orvik" "$(windows_path "$tmp/$given")" | tr -d '\r')
  check "started with $given" "$(windows_path "$tmp/Quelle ä")" "$got"
done
# Options/Recognise more file types, turned on from the menu: C.CHK, plain
# text, is named by libmagic too, and the program still has the option when
# it is started again (it keeps it in the registry).
fragments
got=$("$here/../../../scripts/wine-run-gui" "$driver" more "$orvik" \
      "$(windows_path "$tmp/Quelle ä")" "$(windows_path "$tmp/Ziel ö")" | tr -d '\r')
expected=$(sed -e 's/^ --> B.CHK als .pdf identifiziert$/&\n --> C.CHK als .txt identifiziert (zweite Meinung)/' \
               -e 's/^davon identifiziert: 4$/davon identifiziert: 5/' -e 's/^Quote: 80.00 %$/Quote: 100.00 %/' \
               "$here/expected_copy_de.txt")
check "German log, copy, more file types" "$expected
checked" "$got"
check "copies, C.CHK too" "A.CHK.jpg B.CHK.pdf C.CHK.txt D.CHK.avi Foto_ä.CHK.jpg " "$(names "$tmp/Ziel ö")"
exit "$fail"
