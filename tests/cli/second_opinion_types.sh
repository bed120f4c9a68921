#!/usr/bin/env bash
# orvik-cli --second-opinion over fragments of the types that libmagic names
# through freedesktop.org's MIME database, and of the cases where Orvik
# overrules it: each answer against second_opinion_types.txt, which holds
# for Linux and Windows alike.
#
#   second_opinion_types.sh ORVIK-CLI     (orvik-cli.exe runs under Wine)
#
# Made by the tools that make such files where they are at hand (ImageMagick,
# LAME, MinGW-w64), else written byte by byte from the format's header.
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
table=$here/second_opinion_types.txt

tmp=$(mktemp -d /tmp/orvik-second-opinion-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
src=$tmp/src
mkdir -p "$src" "$tmp/tools"
cd "$tmp/tools"

convert -size 32x16 gradient:red-blue heic:"$src/heic.CHK"
convert -size 32x16 gradient:red-blue avif:"$src/avif.CHK"
convert -size 32x16 gradient:red-blue pcx:"$src/pcx.CHK"
# An MP3 without an ID3 tag (the chain knows MP3 only by its tag): LAME
# writes none unless asked. A tenth of a second of silence, raw 16-bit mono.
head -c 8820 /dev/zero >silence.raw
lame --silent -r -s 44.1 --bitwidth 16 -m m silence.raw "$src/mp3.CHK" 2>/dev/null
# A QuickTime movie's first atoms: ftyp 'qt  ', wide, and the media data.
{ printf '\x00\x00\x00\x14ftypqt  \x00\x00\x02\x00qt  \x00\x00\x00\x08wide\x00\x00\x10\x00mdat'
  head -c 4080 /dev/zero; } >"$src/mov.CHK"
# AIFF: FORM, COMM (mono, 16 bits, 8000 Hz), SSND.
{ printf 'FORM\x00\x00\x00\x4eAIFFCOMM\x00\x00\x00\x12\x00\x01\x00\x00\x00\x10\x00\x10'
  printf '\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00SSND\x00\x00\x00\x28'
  head -c 40 /dev/zero; } >"$src/aiff.CHK"
# ASF: the header object's GUID, its size and its count of objects.
printf '\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c\x1e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02' \
  >"$src/asf.CHK"
# FLV: signature, version 1, audio and video, header size, first tag size 0.
printf 'FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00' >"$src/flv.CHK"
cat >"$src/eml.CHK" <<'MAIL'
Return-Path: <ann@example.org>
Received: from mail.example.org by mx.example.net; Sat, 12 Dec 2026 10:00:00 +0000
From: Ann <ann@example.org>
To: Bob <bob@example.net>
Subject: Lunch
Date: Sat, 12 Dec 2026 10:00:00 +0000
Message-ID: <1@example.org>

Noon at the usual place?
MAIL
cat >"$src/ps.CHK" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 72
%%Pages: 1
%%EndComments
newpath 10 10 moveto 62 62 lineto stroke
showpage
%%EOF
PS
# A library and a program as MinGW-w64 links them: both begin with a DOS stub.
printf 'int answer(void) { return 42; }\n' >lib.c
x86_64-w64-mingw32-gcc -shared -o lib.dll lib.c
printf 'int main(void) { return 0; }\n' >prog.c
x86_64-w64-mingw32-gcc -o prog.exe prog.c
cp lib.dll "$src/dll.CHK"
cp prog.exe "$src/exe.CHK"
# A real table, a comma inside quotes; and prose whose first ten lines have
# one comma each, which libmagic calls CSV.
printf 'date,item,amount\n2026-12-01,"Coffee, large",3.50\n2026-12-02,Bread,2.10\n2026-12-03,Milk,1.20\n' \
  >"$src/table.CHK"
{ for i in $(seq 12); do echo "Day $i of the trip, and the weather held."; done
  echo "We left early, ate well, and slept on the train."
  echo "Home at last."; } >"$src/prose.CHK"
# The same pseudo-random bytes every time.
python3 -c 'import sys; x = 12345
out = bytearray()
for _ in range(4096):
    x = (x * 1103515245 + 12345) % 2**32
    out.append(x >> 24)
sys.stdout.buffer.write(out)' >"$src/noise.CHK"

if [[ "$cli" == *.exe ]]; then
  "$here/../../scripts/wine-run" "$cli" --json --second-opinion identify "Z:${src//\//\\}" \
    >"$tmp/out.json" 2>"$tmp/err" </dev/null || { cat "$tmp/err"; exit 1; }
else
  "$cli" --json --second-opinion identify "$src" >"$tmp/out.json" 2>"$tmp/err" || { cat "$tmp/err"; exit 1; }
fi

python3 - "$table" "$tmp/out.json" <<'CHECK'
import json, sys
table, output = sys.argv[1], sys.argv[2]
expected = {}
for line in open(table, encoding="utf-8"):
    if line.strip() and not line.startswith("#"):
        name, chain, ext = line.split()
        expected[name] = ("" if chain == "-" else chain, "" if ext == "-" else ext)
got = {}
for line in open(output, encoding="utf-8"):
    o = json.loads(line)
    if "name" in o:
        got[o["name"]] = (o["rule_ext"] or "", o["ext"] or "", o.get("magic_ext") or "")
passed = failed = 0
for name, (chain, ext) in sorted(expected.items()):
    rule, chosen, magic = got.get(name, ("?", "?", "?"))
    if (rule, chosen) == (chain, ext):
        passed += 1
        continue
    print(f"{name}: chain {rule or '-'}, chosen {chosen or '-'} (libmagic {magic or '-'}); "
          f"expected chain {chain or '-'}, chosen {ext or '-'}")
    failed += 1
for name in sorted(set(got) - set(expected)):
    print(f"{name}: not in the table")
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
CHECK
