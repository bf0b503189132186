#!/usr/bin/env bash
# The figures of one resampling from source to chart, in one run: the
# chart's PSNR on both paths and kapmake against gdalwarp -multi
# (resample.sh), the whole chain against a plain serial loop (chain.sh),
# and sheetfetch against the same gdalwarp commands under xargs -P
# (sheetfetch.sh).  Each script's full report is kept in a scratch folder
# and its closing figures are printed here; a script that fails stops the
# run with its report on standard error.
#
# usage: bench/resampling.sh [BUILD-FOLDER]   (default build/test)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
reports=$(mktemp -d "${TMPDIR:-/tmp}/resampling.XXXXXX")
trap 'rm -rf "$reports"' EXIT

# Runs bench script NAME with ARGS, keeping its report; prints the report
# from its first line that matches FIRST on.
report() {
  local name=$1 first=$2
  shift 2
  echo "== bench/$name"
  if ! bash "$root/bench/$name" "$@" >"$reports/$name.out" 2>&1; then
    cat "$reports/$name.out" >&2
    echo "resampling.sh: bench/$name failed" >&2
    exit 1
  fi
  sed -n "/$first/,\$p" "$reports/$name.out"
  echo
}

report resample.sh '^Sheet ' "$build"
report chain.sh ' sheets; processor time' "$build"
report sheetfetch.sh ' sheets of ' "$build/sheetfetch/sheetfetch" \
  "$build/gridplan/gridplan"
