#!/usr/bin/env bash
# orvik-cli.exe under Wine, given its folders in the spellings Windows users
# type: "\\?\" and "\\.\" paths, a trailing dot or blank, "/" for "\",
# "." and "..", relative paths. Each spelling must give what the plain
# Z:\ form gives: the same log, exit status and files, and JSON whose paths
# are the folder as Windows resolves it ("\\?\" and "\\.\" kept), with "\"
# only.
#
#   path_spellings.sh ORVIK-CLI.EXE
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../../scripts/wine-run

tmp=$(mktemp -d /tmp/orvik-cli-spellings-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
case_dir=$tmp/case

fresh() {  # the fragments in $case_dir/src, an empty $case_dir/out
  rm -rf "$case_dir"
  mkdir -p "$case_dir/src" "$case_dir/out"
  local d=$case_dir/src
  printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00jpeg body' >"$d/FILE0000.CHK"
  printf 'plain text, nothing known\n' >"$d/FILE0001.CHK"
  printf '%%PDF-1.4 body' >"$d/file0002.chk"
  printf 'PK\x03\x04zip body' >"$d/Ärger 😀.CHK"
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }
names() { (cd "$1" && ls -A | LC_ALL=C sort | tr '\n' '|'); }
# Each file of a folder with its bytes, to compare two runs' results.
contents() {
  local f
  while IFS= read -r -d '' f; do
    printf '%s:%s|' "$f" "$(od -An -tx1 <"$1/$f" | tr -d ' \n')"
  done < <(cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%P\0' | LC_ALL=C sort -z)
}

# orvik-cli.exe ARGS... from $case_dir, as a user's current folder; sets
# $out (stdout) and $rc.
cli() {
  rc=0
  out=$(cd "$case_dir" && "$wine_run" "$exe" "$@" 2>"$tmp/err" </dev/null) || rc=$?
  out=${out//$'\r'/}
}

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

plain_src=$(winpath "$case_dir/src")
plain_out=$(winpath "$case_dir/out")
# JSON doubles each backslash.
json() { printf '%s' "${1//\\/\\\\}"; }

# Name | source as typed | output as typed | the source folder as the JSON must name it
cases=(
  "plain|$plain_src|$plain_out|$plain_src"
  "verbatim|\\\\?\\$plain_src|\\\\?\\$plain_out|\\\\?\\$plain_src"
  "device|\\\\.\\$plain_src|\\\\.\\$plain_out|\\\\.\\$plain_src"
  "trailing dot|$plain_src.|$plain_out.|$plain_src"
  "trailing blanks|$plain_src  |$plain_out . |$plain_src"
  "forward slashes|${plain_src//\\//}/|${plain_out//\\//}|$plain_src"
  "dot and dot-dot|$plain_src\\.\\sub\\..|$plain_out\\..\\out\\.\\|$plain_src"
  "relative|src|.\\out.|$plain_src"
)

declare -A want
for row in "${cases[@]}"; do
  IFS='|' read -r name src dst shown <<<"$row"
  for command in identify copy move; do
    for format in json text; do
      fresh
      args=(--lang en)
      [[ $format == json ]] && args+=(--json)
      args+=("$command" "$src")
      [[ $command != identify ]] && args+=("$dst")
      cli "${args[@]}"
      # The folder as shown, made the same for every spelling.
      result=${out//"$(json "$shown")"/<SRC>}
      [[ $format == text ]] && result=${out//"$shown"/<SRC>}
      result+=$'\n'"exit $rc"$'\n'"src: $(contents "$case_dir/src")"$'\n'"out: $(contents "$case_dir/out")"
      key="$command $format"
      if [[ $name == plain ]]; then
        want[$key]=$result
        # The plain run itself: every fragment identified, found by path.
        if [[ $format == json && $(grep -c '"path":"<SRC>\\\\' <<<"$result") != 4 ]]; then
          fail "plain $key: the paths are not <SRC>\\name"
          echo "$out"
        fi
      elif [[ "$result" != "${want[$key]}" ]]; then
        fail "$name: $key differs from the plain spelling"
        diff <(printf '%s\n' "${want[$key]}") <(printf '%s\n' "$result") || true
        cat "$tmp/err"
      fi
      if [[ $format == json && "$out" == *'"path":"'*'/'* ]]; then
        fail "$name: $key: a path with \"/\""
      fi
    done
  done
  echo "checked: $name"
done

# Several sources, each into a subfolder named after its folder as Windows
# resolves it: "b." and "b/" are b.
rm -rf "$case_dir"
mkdir -p "$case_dir/out"
for d in a b c; do
  mkdir -p "$case_dir/$d"
  printf '%%PDF-1.4 %s' "$d" >"$case_dir/$d/FILE0000.CHK"
done
cli --lang en --json copy "\\\\?\\$(winpath "$case_dir/a")" "$(winpath "$case_dir/b")." \
  "${plain_src//\\//}/../c/" "\\\\?\\$plain_out"
[[ $rc == 0 ]] || fail "several sources: exit $rc"
for d in a b c; do
  [[ "$(cat "$case_dir/out/$d/FILE0000.CHK.pdf" 2>/dev/null)" == "%PDF-1.4 $d" ]] ||
    fail "several sources: out\\$d\\FILE0000.CHK.pdf missing or wrong"
done
[[ "$(names "$case_dir/out")" == "a|b|c|" ]] || fail "several sources: subfolders $(names "$case_dir/out")"
echo "checked: several sources"

# A folder that cannot be listed is named as Windows resolves it.
rm -rf "$case_dir"
mkdir -p "$case_dir"
missing=$(winpath "$case_dir/missing")
cli --lang en identify "${missing//\\//}/"
[[ "$out" == *" !! Cannot read directory: $missing\\ (not found)"* ]] ||
  fail "missing folder, log: $out"
cli --lang en --json identify "$missing. "
[[ "$out" == *'{"failure":{"what":"list-folder","folder":"'"$(json "$missing")"'","error":"not found","code":"not-found"}}'* ]] ||
  fail "missing folder, JSON: $out"
echo "checked: a missing folder"
exit $status
