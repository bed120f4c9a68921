#!/usr/bin/env bash
# orvik-cli.exe under Wine, given Z:\ paths, against the same run on Linux:
# the same log lines, exit status, output files and what stays behind.
#
#   same_as_linux.sh ORVIK-CLI.EXE [LINUX-ORVIK-CLI]
#
# The fragments are a mixed folder: identified by the header and by a deep
# scan, unknown, empty, a subfolder, lower case, non-ASCII and long names, and
# one whose output name is taken. The Linux program, where it is built, runs
# the same command; the log is also held against the lines written out below,
# so the test means something without it.
set -euo pipefail
exe=$1
linux=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run

tmp=$(mktemp -d /tmp/orvik-cli-same-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

make_fragments() {  # FOLDER
  local d=$1
  mkdir -p "$d"
  printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00jpeg body' >"$d/FILE0000.CHK"
  printf 'plain text, nothing known\n' >"$d/FILE0001.CHK"
  printf '%%PDF-1.4 body' >"$d/FILE0002.CHK"
  printf '\x89PNG\r\n\x1a\n png body' >"$d/file0003.chk"
  : >"$d/FILE0004.CHK"
  { printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'; head -c 5000 /dev/zero; printf 'Microsoft Excel'; } >"$d/FILE0005.CHK"
  printf 'PK\x03\x04zip body' >"$d/Ärger 😀.CHK"
  printf '%%PDF-1.7 long' >"$d/$(printf 'L%.0s' {1..200}).CHK"
  mkdir "$d/SUB.CHK"
  printf 'GIF89a' >"$d/notes.txt"
}

# The Linux run first (or the fixture alone), then the Windows run on a copy.
long=$(printf 'L%.0s' {1..200})
for side in linux windows; do
  make_fragments "$tmp/$side/src"
  mkdir -p "$tmp/$side/out"
  printf 'already here' >"$tmp/$side/out/FILE0002.CHK.pdf"
done

winpath() { printf 'Z:%s' "${1//\//\\}"; }

rc_windows=0
"$wine_run" "$exe" move --lang en "$(winpath "$tmp/windows/src")" "$(winpath "$tmp/windows/out")" \
  >"$tmp/windows.log" 2>"$tmp/windows.err" </dev/null || rc_windows=$?

expected="Working...
--------------------------
9 .CHK Files found in dir!
 --> FILE0000.CHK identified as .jpg
 --> FILE0002.CHK identified as .pdf
 !! Move failed: FILE0002.CHK (file exists)
 --> FILE0005.CHK identified as .xls
 --> ${long}.CHK identified as .pdf
 --> file0003.chk identified as .png
 --> Ärger 😀.CHK identified as .zip
--------------------------
Statistic
CHK-Files9
therefor identified: 6
Quota: 66.67 %
--------------------------
End :)
I hope, i could help you!"

status=0
if [[ "$(cat "$tmp/windows.log")" != "$expected" ]]; then
  echo "orvik-cli.exe's log differs from the expected one:"
  diff <(printf '%s\n' "$expected") "$tmp/windows.log" || true
  cat "$tmp/windows.err"
  status=1
fi
if ((rc_windows != 1)); then
  echo "orvik-cli.exe ended with $rc_windows, not 1 (a move failed)"
  status=1
fi

if [[ -n "$linux" && -x "$linux" ]]; then
  rc_linux=0
  LC_ALL=C.UTF-8 "$linux" move --lang en "$tmp/linux/src" "$tmp/linux/out" \
    >"$tmp/linux.log" 2>"$tmp/linux.err" </dev/null || rc_linux=$?
  if ! cmp -s "$tmp/linux.log" "$tmp/windows.log"; then
    echo "the logs of Linux and Windows differ:"
    diff "$tmp/linux.log" "$tmp/windows.log" || true
    status=1
  fi
  if ((rc_linux != rc_windows)); then
    echo "exit status: Linux $rc_linux, Windows $rc_windows"
    status=1
  fi
  # Byte for byte, names included: what was moved and what stayed.
  if ! diff -r "$tmp/linux" "$tmp/windows"; then
    echo "the folders after the runs differ"
    status=1
  fi
  echo "compared with $linux"
else
  echo "no Linux orvik-cli at '${linux}': compared with the expected lines only"
fi

# What the Windows run left, whatever the Linux side: the unknown, the empty,
# the folder and the fragment whose output name was taken, and the outputs.
left=$(cd "$tmp/windows/src" && ls -A | LC_ALL=C sort | tr '\n' '|')
want_left="FILE0001.CHK|FILE0002.CHK|FILE0004.CHK|SUB.CHK|notes.txt|"
if [[ "$left" != "$want_left" ]]; then
  echo "left in the source: $left, expected $want_left"
  status=1
fi
outs=$(cd "$tmp/windows/out" && ls -A | LC_ALL=C sort | tr '\n' '|')
want_outs="FILE0000.CHK.jpg|FILE0002.CHK.pdf|FILE0005.CHK.xls|${long}.CHK.pdf|file0003.chk.png|Ärger 😀.CHK.zip|"
if [[ "$outs" != "$want_outs" ]]; then
  echo "in the output: $outs, expected $want_outs"
  status=1
fi
[[ "$(cat "$tmp/windows/out/FILE0002.CHK.pdf")" == "already here" ]] || { echo "an output was replaced"; status=1; }
cmp -s "$tmp/windows/out/FILE0005.CHK.xls" <({ printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'; head -c 5000 /dev/zero; printf 'Microsoft Excel'; }) ||
  { echo "FILE0005.CHK.xls differs from its fragment"; status=1; }
exit $status
