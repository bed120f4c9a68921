#!/usr/bin/env bash
# What --second-opinion costs orvik-cli.exe under Wine: copy runs over one
# folder of small fragments, with and without the option, alternating, and
# the ratio of their medians (wall clock, measured in this same run), with
# the cost per fragment asked that the difference gives.
#
#   bench/second_opinion_wine.sh [BUILD-WIN] [FRAGMENTS] [ROUNDS]
#
# The fragments are bench_folder's mix (the same kinds and shares, 0 to 4096
# bytes each): headers the chain names, random bytes and plain text. A run
# with an empty folder is timed too: Wine's start, which both runs pay. The
# folders go to $TMPDIR (default /tmp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-win}")
count=${2:-20000}
rounds=${3:-3}
exe=$build/src/cli/orvik-cli.exe
run=$here/../scripts/wine-run

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench-wine-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp/src" "$count" <<'MAKE'
import os, random, sys
src, count = sys.argv[1], int(sys.argv[2])
os.makedirs(src)
rng = random.Random(20240601)
# weight, header, banner somewhere after it, text (else random bytes)
kinds = [
    (14, b"\xff\xd8\xff\xe0\x00\x10JFIF\x00", b"", False),
    (8, b"%PDF-1.4\n", b"", False),
    (6, b"\x89PNG\r\n\x1a\n", b"", False),
    (5, b"PK\x03\x04\x14\x00", b"", False),
    (4, b"GIF89a", b"", False),
    (3, b"ID3\x03\x00", b"", False),
    (4, b"RIFF\x24\x10\x00\x00", b"AVI LIST", False),
    (3, b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", b"Microsoft Word", False),
    (3, b"MZ\x90", b"This program cannot be run in DOS mode", False),
    (2, b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", b"", False),
    (28, b"", b"", False),
    (20, b"", b"", True),
]
letters = b" etaoinsrhldcumfpgwybvk\n"
for i in range(count):
    size = rng.randrange(4097)
    pick = rng.randrange(100)
    for weight, header, banner, text in kinds:
        if pick < weight:
            break
        pick -= weight
    if text:
        data = bytearray(rng.choice(letters) for _ in range(size))
    else:
        data = bytearray(rng.randbytes(size))
    data[:len(header)] = header[:size]
    if banner and size >= len(header) + len(banner):
        at = len(header) + rng.randrange(size - len(header) - len(banner) + 1)
        data[at:at + len(banner)] = banner
    with open(os.path.join(src, f"FILE{i:06d}.CHK"), "wb") as f:
        f.write(data[:size])
MAKE
mkdir "$tmp/empty"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
seconds() {  # OUT-NAME [options...]: one copy run's wall seconds
  local out=$tmp/out-$1
  shift
  rm -rf "$out"
  mkdir "$out"
  local start end
  start=$(date +%s.%N)
  "$run" "$exe" copy --quiet "$@" "$(winpath "$out")" </dev/null >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

seconds warm "$(winpath "$tmp/empty")" >/dev/null  # Wine's server up, the program cached
plain=() second=() empty=()
for ((r = 0; r < rounds; ++r)); do
  plain+=("$(seconds plain "$(winpath "$tmp/src")")")
  second+=("$(seconds second --second-opinion "$(winpath "$tmp/src")")")
  empty+=("$(seconds empty "$(winpath "$tmp/empty")")")
done
asked=$(( count - $(ls "$tmp/out-plain" | wc -l) + $(ls "$tmp/out-plain" | grep -cE '\.(zip|exe)$') ))
p=$(median "${plain[@]}")
s=$(median "${second[@]}")
e=$(median "${empty[@]}")
printf 'orvik-cli.exe under Wine, %d fragments, median of %d rounds (wall)\n' "$count" "$rounds"
printf '  empty folder (Wine start): %.2f s\n' "$e"
printf '  copy:                      %.2f s\n' "$p"
printf '  copy --second-opinion:     %.2f s (%d fragments asked, %d identified)\n' "$s" "$asked" \
  "$(ls "$tmp/out-second" | wc -l)"
awk -v s="$s" -v p="$p" -v e="$e" -v n="$asked" 'BEGIN {
  printf "second opinion per fragment asked: %.0f us\n", (s - p) / n * 1e6
  printf "cli --second-opinion/cli ratio: %.2f\n", s / p
  printf "the same without the Wine start: %.2f\n", (s - e) / (p - e)
}'
